#pragma once

#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/views/kit/Fonts.h"

#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPaintDevice;
class QPainter;

namespace Pelloran {

// How a document part is drawn: for the screen or for paper, in which
// colour scheme, at which base size (every size inside is `body` times a factor).
struct DocStyle {
    ColorScheme scheme = ColorScheme::light;
    bool print = false;
    double body = 13;

    // The one print style: light, print, 10.5.
    static const DocStyle& paper();
};

// One piece of a document: it knows its height at a width and draws itself
// into a rectangle of that width and height. Heights are measured on a
// 72-dpi device, where a point is a pixel; drawing on any device gives the
// same layout, so pagination and printing agree.
class DocView {
public:
    virtual ~DocView() = default;
    virtual double height(double width) const = 0;
    virtual void paint(QPainter& painter, const QRectF& rect) const = 0;
    // The width it takes on one line, for views placed at their natural size.
    virtual double naturalWidth() const { return 0; }
    // The first text baseline below the top, for rows aligned on it.
    virtual double firstBaseline(double width) const { return height(width); }
};

using DocViewPtr = std::shared_ptr<const DocView>;

// A run of text in one font.
struct TextPiece {
    QString text;
    double size = 13;                       // points
    FontWeight weight = FontWeight::regular;
    bool mono = false;
    QColor color;
    double lineSpacing = 0;                 // extra space between lines
    Qt::Alignment align = Qt::AlignLeft;
    bool upper = false;
    double tracking = 0;                    // applied only where the language allows it
    bool oneLine = false;                   // never wraps: shrinks to 75 % then elides
    int maxLines = 0;                       // wraps onto at most this many lines, the last elided; 0: no limit
};

// A text in the system face (or the monospaced one), left-aligned, wrapping.
TextPiece textPiece(const std::string& text, double size, FontWeight weight, const QColor& color, bool mono = false);

// The font of a text for a device: sizes are points on every device.
QFont docFont(const TextPiece& piece, const QPaintDevice* device);
// The 72-dpi device heights are measured on.
const QPaintDevice* measuringDevice();

// Text views: wrapping (or one line) at the given width.
class TextView : public DocView {
public:
    explicit TextView(TextPiece piece);
    double height(double width) const override;
    void paint(QPainter& painter, const QRectF& rect) const override;
    double naturalWidth() const override;
    double firstBaseline(double width) const override;
    const TextPiece& piece() const { return piece_; }

private:
    // The text as laid out at a width: cut after `maxLines` lines with an ellipsis when it runs longer.
    TextPiece bounded(double width) const;

    TextPiece piece_;
};

std::shared_ptr<TextView> textView(TextPiece piece);

// Children one under the other, each with its own space above.
class VStack : public DocView {
public:
    struct Item {
        DocViewPtr view;
        double top = 0;
    };
    VStack() = default;
    explicit VStack(std::vector<Item> items) : items_(std::move(items)) {}
    void add(DocViewPtr view, double top = 0) { items_.push_back({std::move(view), top}); }
    double height(double width) const override;
    void paint(QPainter& painter, const QRectF& rect) const override;
    double firstBaseline(double width) const override;
    bool empty() const { return items_.empty(); }

private:
    std::vector<Item> items_;
};

// A view with padding around it.
class Padded : public DocView {
public:
    Padded(DocViewPtr view, double top, double left, double bottom, double right)
        : view_(std::move(view)), top_(top), left_(left), bottom_(bottom), right_(right)
    {
    }
    double height(double width) const override { return top_ + view_->height(width - left_ - right_) + bottom_; }
    void paint(QPainter& painter, const QRectF& rect) const override;
    double firstBaseline(double width) const override { return top_ + view_->firstBaseline(width - left_ - right_); }

private:
    DocViewPtr view_;
    double top_, left_, bottom_, right_;
};

// A row of cells side by side aligned on their first baselines: each cell a
// fixed width, its natural width, or a share of what is left.
class BaselineRow : public DocView {
public:
    struct Cell {
        DocViewPtr view;
        enum class Width { fixed, natural, fill } kind = Width::fill;
        double width = 0; // for fixed
        Qt::Alignment align = Qt::AlignLeft;
    };
    BaselineRow(std::vector<Cell> cells, double spacing, bool alignTops = false)
        : cells_(std::move(cells)), spacing_(spacing), alignTops_(alignTops)
    {
    }
    double height(double width) const override;
    void paint(QPainter& painter, const QRectF& rect) const override;
    double firstBaseline(double width) const override;

private:
    std::vector<double> widths(double width) const;
    std::vector<Cell> cells_;
    double spacing_;
    bool alignTops_;
};

// Where a part laid out from the left edge of `within` stands on the page:
// the same place measured from the right edge in a right-to-left language
// (the painter's layout direction), as rows of cells are placed, so a
// view that places its parts itself (a logo before its words, a symbol
// before its label) mirrors with the page. Its own drawing is not mirrored.
QRectF placedOnPage(const QPainter& painter, const QRectF& within, const QRectF& logical);

// Draws a paint function in a fixed height.
class FixedView : public DocView {
public:
    using Paint = std::function<void(QPainter&, const QRectF&)>;
    FixedView(double height, Paint paint, double naturalWidth = 0)
        : height_(height), paint_(std::move(paint)), natural_(naturalWidth)
    {
    }
    double height(double) const override { return height_; }
    void paint(QPainter& painter, const QRectF& rect) const override { paint_(painter, rect); }
    double naturalWidth() const override { return natural_; }

private:
    double height_;
    Paint paint_;
    double natural_;
};

} // namespace Pelloran
