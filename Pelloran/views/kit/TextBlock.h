#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtWidgets/QWidget>

#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace Pelloran {

// Plain text that wraps onto as many lines as its width needs, never cut off
// and never read as markup (device names and labels pass through unchanged),
// with extra space between its lines. Given a most number of lines, the last
// one it shows ends with "…" when the text goes on.
class TextBlock : public QWidget {
public:
    TextBlock(const QString& text, const QFont& font, const QColor& color, double lineSpacing = 0,
              QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    const QColor& color() const { return color_; }
    void setColor(const QColor& color);
    // At most this many lines (0: as many as the text needs).
    void setMaximumLines(int lines);
    // The lines as drawn at a width, the last one elided where the text goes on.
    QStringList shownLines(double width) const;

    // The height the text takes when wrapped to the width.
    double heightForWidthF(double width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double layOut(double width, QPainter* painter, QStringList* shown = nullptr) const;
    // The width of the longest of its lines unwrapped.
    double naturalWidth() const;

    QString text_;
    QFont askedFont_; // as given; font_ is it in the text's one weight
    QFont font_;
    QColor color_;
    double lineSpacing_;
    bool breaksAnywhere_ = false; // the text may wrap between any two letters
    int maximumLines_ = 0;
    // The width last given; none before the first layout. A layout that holds
    // the block at its hinted size (an aligned cell) then gets the height the
    // lines need at the width it really has.
    int laidOutWidth_ = -1;
    mutable std::optional<std::pair<Qt::LayoutDirection, double>> natural_; // naturalWidth() in that direction
    // The last heights measured, by width and direction: a layout settling
    // asks for the same few many times over, and each is a whole layout of the text.
    struct Measured {
        double width;
        Qt::LayoutDirection direction;
        double height;
    };
    mutable std::vector<Measured> heights_;
};

} // namespace Pelloran
