#include "Pelloran/views/share/DocLayout.h"

#include "Pelloran/rules/catalog/LetterTracking.h"
#include "Pelloran/views/kit/LanguageLook.h"
#include "Pelloran/views/kit/LineBreaks.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/MirrorText.h"

#include <QtCore/QLocale>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
#include <QtWidgets/QStyle>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>

namespace Pelloran {

namespace {

double dpiOf(const QPaintDevice* device) { return device ? std::max(device->logicalDpiY(), 1) : 72.0; }

// Documents are laid out as the screen's pages are, in the running
// language's direction: every paragraph reads in it, whatever its first
// letter, and a text without right-to-left letters (a model, a path) or a
// figure with its unit is placed into it as a run of its own.
Qt::LayoutDirection paragraphDirection() { return QGuiApplication::layoutDirection(); }

QString shownText(const TextPiece& piece)
{
    return Mirror::inParagraph(paragraphDirection(), piece.upper ? LanguageLook::capitals(piece.text) : piece.text);
}

// The alignment on the page: the leading edge (Qt::AlignLeft) is the right in
// a right-to-left language, the trailing one (Qt::AlignRight) the left.
Qt::Alignment pageAlignment(Qt::Alignment align)
{
    return QStyle::visualAlignment(paragraphDirection(), align) & Qt::AlignHorizontal_Mask;
}

struct Laid {
    std::unique_ptr<QTextLayout> layout;
    double height = 0;
    double firstBaseline = 0;
};

constexpr double wrapTolerance = 0.75;

Laid lay(const TextPiece& piece, double width, const QPaintDevice* device, double scale = 1.0)
{
    TextPiece sized = piece;
    sized.size *= scale;
    Laid laid;
    laid.layout = std::make_unique<QTextLayout>(shownText(piece), docFont(sized, device), const_cast<QPaintDevice*>(device));
    // One line is laid out left-aligned on an unbounded line; its caller places it.
    QTextOption option = Mirror::paragraph(paragraphDirection(), piece.oneLine ? QTextOption::NoWrap
                                                                                : QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(piece.oneLine ? Qt::AlignLeft | Qt::AlignAbsolute : pageAlignment(piece.align) | Qt::AlignAbsolute);
    laid.layout->setTextOption(option);
    // Lines are laid out in points of the 72-dpi world: a device of another
    // density gets the same positions scaled. A little room over the width: a
    // device of another density rounds advances its own way, and a text laid
    // at its natural width must not break there.
    const double toDevice = dpiOf(device) / 72.0;
    const double lineWidth = (std::max(width, 1.0) + wrapTolerance) * toDevice;
    std::optional<LineBreaks> breaks;
    if (!piece.oneLine) {
        breaks.emplace(laid.layout->text(), laid.layout->font(), option, lineWidth, const_cast<QPaintDevice*>(device));
    }
    laid.layout->beginLayout();
    double y = 0;
    bool first = true;
    for (int index = 0;; ++index) {
        QTextLine line = laid.layout->createLine();
        if (!line.isValid()) break;
        line.setLineWidth(breaks ? breaks->widthOf(index) : 1e6);
        if (!first) y += piece.lineSpacing * toDevice;
        line.setPosition(QPointF(0, y));
        if (first) laid.firstBaseline = line.ascent() / toDevice;
        y += line.height();
        first = false;
    }
    laid.layout->endLayout();
    laid.height = y / toDevice;
    return laid;
}

// What measuring a text on the 72-dpi device gave: a pure function of the
// text's look and the width, asked again and again while rows align their
// baselines and pages are packed, so it is kept (a bounded table, main thread).
struct Measured {
    double height = 0;
    double firstBaseline = 0;
};

Measured measured(const TextPiece& piece, double width, double scale)
{
    static std::unordered_map<std::string, Measured> table;
    std::string key = piece.text.toStdString();
    key += fmt::format("|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}", piece.size, static_cast<int>(piece.weight), piece.mono, piece.lineSpacing,
                       static_cast<int>(piece.align), piece.upper, piece.tracking, piece.oneLine, width * 1000 + scale,
                       static_cast<int>(paragraphDirection()));
    if (const auto found = table.find(key); found != table.end()) return found->second;
    if (table.size() > 20'000) table.clear();
    Laid laid = lay(piece, width, measuringDevice(), scale);
    const Measured result{laid.height, laid.firstBaseline};
    table.emplace(std::move(key), result);
    return result;
}

double naturalWidthOf(const TextPiece& piece, double scale = 1.0)
{
    static std::unordered_map<std::string, double> table;
    std::string key = piece.text.toStdString();
    key += fmt::format("|{}|{}|{}|{}|{}|{}|{}", piece.size * scale, static_cast<int>(piece.weight), piece.mono, piece.upper,
                       piece.tracking, piece.lineSpacing, static_cast<int>(paragraphDirection()));
    if (const auto found = table.find(key); found != table.end()) return found->second;
    if (table.size() > 20'000) table.clear();
    Laid laid = lay(piece, 1e6, measuringDevice(), scale);
    double widest = 0;
    for (int index = 0; index < laid.layout->lineCount(); ++index) {
        widest = std::max(widest, laid.layout->lineAt(index).naturalTextWidth());
    }
    table.emplace(std::move(key), widest);
    return widest;
}

// The scale a one-line text is drawn at: 1, or less down to 0.75 to fit.
double oneLineScale(const TextPiece& piece, double width)
{
    const double natural = naturalWidthOf(piece);
    if (natural <= width || natural <= 0) return 1.0;
    return std::max(0.75, width / natural);
}

} // namespace

const DocStyle& DocStyle::paper()
{
    static const DocStyle style{ColorScheme::light, true, 10.5};
    return style;
}

const QPaintDevice* measuringDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(2835); // 72 dpi
        image.setDotsPerMeterY(2835);
        return image;
    }();
    return &device;
}

QFont docFont(const TextPiece& piece, const QPaintDevice* device)
{
    // A light figure of a script the sans family lacks (Arabic digits) is set
    // in one weight with it, as every view's text is (Fonts::oneWeight).
    const QFont asked = piece.mono ? Fonts::monospaced(piece.size, piece.weight) : Fonts::system(piece.size, piece.weight);
    QFont font = Fonts::oneWeight(asked, piece.text);
    const double dpi = dpiOf(device);
    // A point size is the same length on every device; the layout is drawn
    // scaled back to points, so a size of s is s points everywhere.
    font.setPointSizeF(std::max(piece.size, 0.5));
    if (piece.tracking != 0) Fonts::setTracking(font, piece.tracking * dpi / 72.0);
    return font;
}

TextPiece textPiece(const std::string& text, double size, FontWeight weight, const QColor& color, bool mono)
{
    TextPiece result;
    result.text = QString::fromStdString(text);
    result.size = size;
    result.weight = weight;
    result.color = color;
    result.mono = mono;
    return result;
}

TextView::TextView(TextPiece piece) : piece_(std::move(piece)) {}

std::shared_ptr<TextView> textView(TextPiece piece) { return std::make_shared<TextView>(std::move(piece)); }

TextPiece TextView::bounded(double width) const
{
    if (piece_.maxLines <= 0 || piece_.oneLine) return piece_;
    // Laid out on the measuring device, as heights are: the cut falls at the
    // same place on every device.
    const Laid laid = lay(piece_, width, measuringDevice());
    if (laid.layout->lineCount() <= piece_.maxLines) return piece_;
    const QString text = shownText(piece_);
    const int lastStart = laid.layout->lineAt(piece_.maxLines - 1).textStart();
    const QFontMetricsF metrics(docFont(piece_, measuringDevice()), measuringDevice());
    TextPiece cut = piece_;
    cut.text = text.left(lastStart) + metrics.elidedText(text.mid(lastStart).simplified(), Qt::ElideRight, std::max(width, 1.0));
    cut.upper = false;
    cut.maxLines = 0;
    return cut;
}

double TextView::height(double width) const
{
    if (piece_.text.isEmpty()) return 0;
    const TextPiece piece = bounded(width);
    const double scale = piece.oneLine ? oneLineScale(piece, width) : 1.0;
    return measured(piece, width, scale).height;
}

double TextView::firstBaseline(double width) const
{
    if (piece_.text.isEmpty()) return 0;
    const TextPiece piece = bounded(width);
    const double scale = piece.oneLine ? oneLineScale(piece, width) : 1.0;
    return measured(piece, width, scale).firstBaseline;
}

double TextView::naturalWidth() const { return piece_.text.isEmpty() ? 0 : std::ceil(naturalWidthOf(piece_)) + 1; }

void TextView::paint(QPainter& painter, const QRectF& rect) const
{
    if (piece_.text.isEmpty()) return;
    const QPaintDevice* device = painter.device();
    const double toDevice = dpiOf(device) / 72.0;
    double scale = 1.0;
    TextPiece shown = bounded(rect.width());
    if (piece_.oneLine) {
        scale = oneLineScale(piece_, rect.width());
        if (naturalWidthOf(piece_, scale) > rect.width() + 0.5) {
            TextPiece sized = piece_;
            sized.size *= scale;
            const QFontMetricsF metrics(docFont(sized, measuringDevice()), measuringDevice());
            shown.text = metrics.elidedText(shownText(piece_), Qt::ElideRight, rect.width());
            shown.upper = false;
        }
    }
    Laid laid = lay(shown, rect.width(), device, scale);
    painter.save();
    painter.translate(rect.topLeft());
    painter.scale(1.0 / toDevice, 1.0 / toDevice);
    painter.setPen(piece_.color);
    const Qt::Alignment align = pageAlignment(piece_.align);
    if (piece_.oneLine) {
        const double natural = laid.layout->lineCount() ? laid.layout->lineAt(0).naturalTextWidth() : 0;
        const double room = rect.width() * toDevice - natural;
        laid.layout->draw(&painter, QPointF(align & Qt::AlignRight ? room : align & Qt::AlignHCenter ? room / 2 : 0, 0));
    } else {
        // Lines are laid a little wider than the box (wrapTolerance): a line
        // set at its right edge is moved back into it.
        const double over = wrapTolerance * toDevice;
        laid.layout->draw(&painter, QPointF(align & Qt::AlignRight ? -over : align & Qt::AlignHCenter ? -over / 2 : 0, 0));
    }
    painter.restore();
}

double VStack::height(double width) const
{
    double total = 0;
    for (const auto& item : items_) total += item.top + item.view->height(width);
    return total;
}

double VStack::firstBaseline(double width) const
{
    if (items_.empty()) return 0;
    return items_.front().top + items_.front().view->firstBaseline(width);
}

void VStack::paint(QPainter& painter, const QRectF& rect) const
{
    double y = rect.top();
    for (const auto& item : items_) {
        y += item.top;
        const double h = item.view->height(rect.width());
        item.view->paint(painter, QRectF(rect.left(), y, rect.width(), h));
        y += h;
    }
}

QRectF placedOnPage(const QPainter& painter, const QRectF& within, const QRectF& logical)
{
    if (painter.layoutDirection() != Qt::RightToLeft) return logical;
    return QRectF(within.left() + within.right() - logical.right(), logical.top(), logical.width(), logical.height());
}

void Padded::paint(QPainter& painter, const QRectF& rect) const
{
    const double width = rect.width() - left_ - right_;
    view_->paint(painter, QRectF(rect.left() + left_, rect.top() + top_, width, view_->height(width)));
}

std::vector<double> BaselineRow::widths(double width) const
{
    std::vector<double> out(cells_.size(), 0);
    double left = width - spacing_ * static_cast<double>(cells_.empty() ? 0 : cells_.size() - 1);
    int fills = 0;
    for (std::size_t index = 0; index < cells_.size(); ++index) {
        const Cell& cell = cells_[index];
        if (cell.kind == Cell::Width::fixed) out[index] = cell.width;
        else if (cell.kind == Cell::Width::natural) out[index] = std::min(cell.view->naturalWidth(), std::max(left, 0.0));
        else ++fills;
        if (cell.kind != Cell::Width::fill) left -= out[index];
    }
    for (std::size_t index = 0; index < cells_.size(); ++index) {
        if (cells_[index].kind == Cell::Width::fill) out[index] = std::max(left, 0.0) / fills;
    }
    return out;
}

double BaselineRow::firstBaseline(double width) const
{
    const auto sizes = widths(width);
    double baseline = 0;
    for (std::size_t index = 0; index < cells_.size(); ++index) {
        baseline = std::max(baseline, alignTops_ ? 0 : cells_[index].view->firstBaseline(sizes[index]));
    }
    return alignTops_ && !cells_.empty() ? cells_.front().view->firstBaseline(sizes.front()) : baseline;
}

double BaselineRow::height(double width) const
{
    const auto sizes = widths(width);
    const double baseline = alignTops_ ? 0 : firstBaseline(width);
    double bottom = 0;
    for (std::size_t index = 0; index < cells_.size(); ++index) {
        const double offset = alignTops_ ? 0 : baseline - cells_[index].view->firstBaseline(sizes[index]);
        bottom = std::max(bottom, offset + cells_[index].view->height(sizes[index]));
    }
    return bottom;
}

void BaselineRow::paint(QPainter& painter, const QRectF& rect) const
{
    const auto sizes = widths(rect.width());
    const double baseline = alignTops_ ? 0 : firstBaseline(rect.width());
    const bool rightToLeft = painter.layoutDirection() == Qt::RightToLeft;
    double x = rightToLeft ? rect.right() : rect.left();
    for (std::size_t index = 0; index < cells_.size(); ++index) {
        const double w = sizes[index];
        const double offset = alignTops_ ? 0 : baseline - cells_[index].view->firstBaseline(w);
        const double left = rightToLeft ? x - w : x;
        cells_[index].view->paint(painter, QRectF(left, rect.top() + offset, w, cells_[index].view->height(w)));
        x = rightToLeft ? x - w - spacing_ : x + w + spacing_;
    }
}

} // namespace Pelloran
