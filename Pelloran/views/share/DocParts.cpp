/*
 * Builds the pieces of a shared document as view objects: the caller gets a view back, and
 * measuring and painting happen later through that view. The builders turn strings into text
 * pieces, arrange them in baseline rows and stacks, add padding, and often finish by passing the
 * result to ruled, which paints a line over it. Sizes are multiples of the style's body size, so a
 * document scales as a whole. Drawing functions that run later hold their child views by shared
 * pointer and their measures by value, so nothing they use depends on the builder still running.
 */
#include "Pelloran/views/share/DocParts.h"

#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/FalconLogo.h"
#include "Pelloran/views/kit/Tier.h"
#include "Pelloran/rules/sharemodel/ShareDates.h"
#include "Support/PieceLine.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>

namespace Pelloran::DocParts {

namespace {

// The product line of every footer; not translated.
constexpr const char* productLine = "Pelloran · pelloran.app";

// Wraps a view with painting below and above it. The measurements come straight from the inner
// view, so a decoration takes no room of its own: whatever it draws must fit in the rectangle the
// inner view already has.
class Overlay : public DocView {
public:
    using Paint = std::function<void(QPainter&, const QRectF&)>;
    Overlay(DocViewPtr inner, Paint under, Paint over) : inner_(std::move(inner)), under_(std::move(under)), over_(std::move(over)) {}
    double height(double width) const override { return inner_->height(width); }
    double firstBaseline(double width) const override { return inner_->firstBaseline(width); }
    double naturalWidth() const override { return inner_->naturalWidth(); }
    void paint(QPainter& painter, const QRectF& rect) const override
    {
        // Either function may be empty, and calling an empty std::function throws, so both are
        // tested. ruled passes no under function.
        if (under_) under_(painter, rect);
        inner_->paint(painter, rect);
        if (over_) over_(painter, rect);
    }

private:
    DocViewPtr inner_;
    Paint under_;
    Paint over_;
};


QColor signalColor(Tier tier, ColorScheme scheme) { return signal(tier, scheme).color(); }

// Gives a tier only to the three statuses that deserve a coloured triangle. An empty result tells
// indicatorRow to draw no glyph and to set the status word in the quieter style.
std::optional<Tier> glyphTier(DriveInsight::Indicator::Status status)
{
    using Status = DriveInsight::Indicator::Status;
    switch (status) {
    case Status::watch: return Tier::watch;
    case Status::warning: return Tier::warning;
    case Status::failing: return Tier::failing;
    default: return std::nullopt;
    }
}

// A glyph in a colour, as text at its natural width.
DocViewPtr glyph(double size, const QColor& color)
{
    auto glyphPiece = textPiece("\u25B2", size, FontWeight::regular, color);
    return textView(glyphPiece);
}

} // namespace

QString qs(const std::string& text) { return QString::fromStdString(text); }

Palette paletteOf(const DocStyle& style) { return Palette(style.scheme); }

QColor ruleColor(const DocStyle& style) { return style.print ? srgb(18, 15, 28, 0.2) : paletteOf(style).hairline; }

// The line lies inside the view's rectangle and adds no height, which is why the callers here pad
// their content before passing it in. For a rectangle from 0 to 30 the bottom rule covers 29 to
// 30, and the top rule 0 to 1.
DocViewPtr ruled(DocViewPtr view, const QColor& color, bool top)
{
    return std::make_shared<Overlay>(std::move(view), nullptr, [color, top](QPainter& painter, const QRectF& rect) {
        painter.fillRect(QRectF(rect.left(), top ? rect.top() : rect.bottom() - 1, rect.width(), 1), color);
    });
}

void paintLogo(QPainter& painter, const QRectF& rect)
{
    // The painter is shared with whatever is drawn next, so the hint, pen and brush set here have
    // to be undone by the restore below.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The gradient spans this rectangle, not the page, so the logo has the same colours wherever
    // it is placed.
    painter.setBrush(Brand::gradient(rect.topLeft(), rect.topRight()));
    painter.drawPath(FalconLogo::fittedPath(rect));
    painter.restore();
}

// Sets the name as two touching pieces of different weight, to the right of the logo. The measures
// all follow from size: at 20 the logo is 30 wide and 20 high, the gap is 8 and the tracking is
// -0.52.
DocViewPtr wordmark(double size, const QColor& color)
{
    TextPiece firstTracked = textPiece("Pel", size, FontWeight::semibold, color);
    TextPiece restPiece = textPiece("loran", size, FontWeight::light, color);
    firstTracked.tracking = size * -0.026;
    restPiece.tracking = size * -0.026;
    auto a = textView(firstTracked);
    auto b = textView(restPiece);
    const double logoWidth = size * 1.5;
    const double gap = size * 0.4;
    // Measured at a width no line will reach, so this is the height of the text without wrapping.
    const double textHeight = a->height(1e6);
    // The taller of logo and text sets the height, and the other is centred in it. With size 20
    // and a text height of 24, the logo starts 2 below the top and the text at the top.
    const double height = std::max(size, textHeight);
    const double natural = logoWidth + gap + a->naturalWidth() + b->naturalWidth();
    return std::make_shared<FixedView>(
        height,
        [a, b, logoWidth, gap, size, height, textHeight](QPainter& painter, const QRectF& rect) {
            paintLogo(painter, QRectF(rect.left(), rect.top() + (height - size) / 2, logoWidth, size));
            const double x = rect.left() + logoWidth + gap;
            const double top = rect.top() + (height - textHeight) / 2;
            // The extra unit is only spare room for laying out the piece. The second piece starts
            // at the first one's natural width without it, so no gap opens inside the name.
            a->paint(painter, QRectF(x, top, a->naturalWidth() + 1, textHeight));
            b->paint(painter, QRectF(x + a->naturalWidth(), top, b->naturalWidth() + 1, textHeight));
        },
        natural);
}

// Without a colour the palette's ink3 is used. At a body size of 10 the text is 7.6 high with a
// tracking of 0.988. The result must stay a bare TextView, because header casts it back to one to
// reach its text piece.
DocViewPtr label(const std::string& text, const DocStyle& style, std::optional<QColor> color)
{
    const double size = style.body * 0.76;
    TextPiece labelPiece = textPiece(text, size, FontWeight::medium, color.value_or(paletteOf(style).ink3), true);
    labelPiece.upper = true;
    labelPiece.tracking = size * 0.13;
    return textView(labelPiece);
}

DocViewPtr header(const std::string& kind, const std::string& trailing, const DocStyle& style)
{
    const Palette palette = paletteOf(style);
    // Takes the finished label apart to reuse its size, face and tracking, then changes only line
    // handling and alignment. The cast is unchecked and relies on label returning a TextView, not
    // a wrapper around one.
    TextPiece trailingPiece = std::static_pointer_cast<const TextView>(label(trailing, style))->piece();
    trailingPiece.oneLine = true;
    trailingPiece.align = Qt::AlignRight;
    // The wordmark and the kind keep their natural widths. The trailing text gets what is left and
    // is aligned right within it, which puts it at the far edge.
    std::vector<BaselineRow::Cell> cells{
        {wordmark(style.body * 1.15, palette.ink), BaselineRow::Cell::Width::natural},
        {label(kind, style), BaselineRow::Cell::Width::natural},
        {textView(trailingPiece), BaselineRow::Cell::Width::fill},
    };
    return std::make_shared<BaselineRow>(std::move(cells), 10);
}

std::string pageText(std::int64_t page, std::int64_t of) { return formatted("Page %lld of %lld", {page, of}); }

DocViewPtr footer(const DocStyle& style, const AppVersion& version, Support::Date generated, std::optional<std::string> page)
{
    const Palette palette = paletteOf(style);
    const double f = style.body * 0.87;
    const std::string facts = Support::PieceLine::joined(
        {formatted("Made %@", {ShareDates::abbreviatedDate(generated)}), formatted("Version %@", {version.text()}), page.value_or("")});
    auto product = textView(textPiece(productLine, f, FontWeight::medium, palette.ink2));
    TextPiece factsPiece = textPiece(facts, f * 0.95, FontWeight::regular, palette.ink3);
    factsPiece.oneLine = true;
    factsPiece.align = Qt::AlignRight;
    auto factsView = textView(factsPiece);
    // Tall enough for the logo, which is f high, and for both texts on one line. The drawing
    // function centres each of the three in this height.
    const double rowHeight = std::max({f, product->height(1e6), factsView->height(1e6)});
    auto rowView = std::make_shared<FixedView>(rowHeight, [product, factsView, f, rowHeight](QPainter& painter, const QRectF& rect) {
        // Laid out from the leading edge: the logo and the product line there,
        // the facts at the trailing end (mirrored in a right-to-left language).
        const double logoWidth = f * 1.5;
        // Positions are worked out from the left edge and then go through placedOnPage. A part
        // added to this row has to take the same way, or it would stay put when the others are
        // mirrored.
        paintLogo(painter, placedOnPage(painter, rect, QRectF(rect.left(), rect.top() + (rowHeight - f) / 2, logoWidth, f)));
        const double productX = rect.left() + logoWidth + 8;
        const double productWidth = product->naturalWidth() + 1;
        product->paint(painter, placedOnPage(painter, rect,
                                             QRectF(productX, rect.top() + (rowHeight - product->height(1e6)) / 2, productWidth,
                                                    product->height(1e6))));
        const double factsX = productX + productWidth + 12;
        // On a narrow page the product line may leave nothing for the facts. With a right edge of
        // 300 and factsX at 310 the difference is -10, and the facts are laid out at width 1
        // instead of a negative one.
        const double factsWidth = std::max(rect.right() - factsX, 1.0);
        const double factsHeight = factsView->height(factsWidth);
        factsView->paint(painter, placedOnPage(painter, rect,
                                               QRectF(factsX, rect.top() + (rowHeight - factsHeight) / 2, factsWidth, factsHeight)));
    });
    // The padding sits inside the ruled view, so it separates the top rule from the row: 8 units
    // at a body size of 10.
    return ruled(std::make_shared<Padded>(rowView, style.body * 0.8, 0, 0, 0), ruleColor(style), true);
}

DocViewPtr heading(const std::string& title, const DocStyle& style)
{
    auto titleView = textView(textPiece(title, style.body * 1.2, FontWeight::semibold, paletteOf(style).ink));
    // The half body of padding keeps the rule, drawn within the view's own height, off the title.
    return ruled(std::make_shared<Padded>(titleView, 0, 0, style.body * 0.5, 0), ruleColor(style));
}

// The label column has a fixed width, 9 body sizes unless the caller gives one, so the values of
// successive rows start at the same place: 90 at a body size of 10. The mono flag affects the
// value only.
DocViewPtr row(const std::string& labelText, const std::string& value, const DocStyle& style,
               std::optional<double> labelWidth, bool mono)
{
    const Palette palette = paletteOf(style);
    std::vector<BaselineRow::Cell> cells{
        {textView(textPiece(labelText, style.body * 0.87, FontWeight::regular, palette.ink3)), BaselineRow::Cell::Width::fixed,
         labelWidth.value_or(style.body * 9)},
        {textView(textPiece(value, style.body, FontWeight::regular, palette.ink, mono)), BaselineRow::Cell::Width::fill},
    };
    const double band = style.body * 0.45;
    return ruled(std::make_shared<Padded>(std::make_shared<BaselineRow>(std::move(cells), 12), band, 0, band, 0),
                 withOpacity(ruleColor(style), 0.6));
}

DocViewPtr text(const std::string& content, const DocStyle& style, bool secondary)
{
    const Palette palette = paletteOf(style);
    TextPiece paragraph = textPiece(content, style.body, FontWeight::regular, secondary ? palette.ink2 : palette.ink);
    paragraph.lineSpacing = style.body * 0.25;
    return textView(paragraph);
}

// Lays out three columns: the label with its optional note, the value, and the status. The last
// has a fixed width of 6.2 body sizes, so statuses line up from row to row whatever the values
// are.
DocViewPtr indicatorRow(const DriveInsight::Indicator& indicator, const DocStyle& style, bool showsNote)
{
    const Palette palette = paletteOf(style);
    const double b = style.body;
    auto left = std::make_shared<VStack>();
    left->add(textView(textPiece(indicator.label, b, FontWeight::regular, palette.ink)));
    if (showsNote && !indicator.note.empty()) {
        left->add(textView(textPiece(indicator.note, b * 0.87 * 0.95, FontWeight::regular, palette.ink3)), 2);
    }
    TextPiece valuePiece = textPiece(indicator.value, b * 0.87, FontWeight::regular, palette.ink2, true);
    valuePiece.align = Qt::AlignRight;
    // Counted in UTF-16 units after conversion, not in UTF-8 bytes, so accented letters do not
    // count double. A value of 22 units keeps its natural width; one of 23 gets a fixed column of
    // 11 body sizes, which limits how much it takes from the label.
    const bool longValue = QString::fromStdString(indicator.value).size() > 22;
    auto value = textView(valuePiece);

    // Decides three things together: whether there is a glyph, whether the word is bold, and
    // whether it has the full ink colour.
    const auto tier = glyphTier(indicator.status);
    TextPiece wordPiece = textPiece(indicatorStatusLabel(indicator.status), b * 0.76, tier ? FontWeight::bold : FontWeight::medium,
                             tier ? palette.ink : palette.ink3, true);
    wordPiece.upper = true;
    wordPiece.tracking = b * 0.76 * 0.08;
    std::vector<BaselineRow::Cell> statusCells;
    if (tier) statusCells.push_back({glyph(b * 0.76 * 0.9, signalColor(*tier, style.scheme)), BaselineRow::Cell::Width::natural});
    statusCells.push_back({textView(wordPiece), BaselineRow::Cell::Width::fill});
    auto status = std::make_shared<BaselineRow>(std::move(statusCells), 3);

    std::vector<BaselineRow::Cell> cells{
        {left, BaselineRow::Cell::Width::fill},
        longValue ? BaselineRow::Cell{value, BaselineRow::Cell::Width::fixed, b * 11, Qt::AlignRight}
                  : BaselineRow::Cell{value, BaselineRow::Cell::Width::natural, 0, Qt::AlignRight},
        {status, BaselineRow::Cell::Width::fixed, b * 6.2},
    };
    const double band = b * 0.42;
    return ruled(std::make_shared<Padded>(std::make_shared<BaselineRow>(std::move(cells), 12), band, 0, band, 0),
                 withOpacity(ruleColor(style), 0.6));
}

// Shows four figures side by side, worst status first, each under its label, and below them a
// sentence on temperature if the insight has one.
DocViewPtr counts(const DriveInsight& insight, const DocStyle& style)
{
    using Status = DriveInsight::Indicator::Status;
    const Palette palette = paletteOf(style);
    const double b = style.body;
    struct CountCell {
        const char* key;
        Status status;
        std::optional<Tier> tier;
    };
    const CountCell countCells[] = {{"tier.failing", Status::failing, Tier::failing},
                              {"Warnings", Status::warning, Tier::warning},
                              {"tier.watch", Status::watch, Tier::watch},
                              {"report.counts.ok", Status::ok, std::nullopt}};
    std::vector<BaselineRow::Cell> cells;
    for (const CountCell& countCell : countCells) {
        const std::int64_t count = insight.count(countCell.status);
        auto cell = std::make_shared<VStack>();
        // The namespace must be spelled out: inside DocParts a plain text would find the paragraph
        // builder of that name, not the catalog lookup.
        cell->add(label(Pelloran::text(countCell.key), style));
        std::vector<BaselineRow::Cell> figure{
            {textView(textPiece(DriveKit::LocalFormat::count(count), b * 1.9, FontWeight::light, palette.ink)),
             BaselineRow::Cell::Width::natural}};
        // The triangle marks something to look at, so a count of 0 stands alone, and the ok column
        // never has one since its tier is empty.
        if (count >= 1 && countCell.tier) {
            figure.push_back({glyph(b * 0.76, signalColor(*countCell.tier, style.scheme)), BaselineRow::Cell::Width::natural});
        }
        cell->add(std::make_shared<BaselineRow>(std::move(figure), 4), 4);
        cells.push_back({cell, BaselineRow::Cell::Width::fill});
    }
    auto stack = std::make_shared<VStack>();
    stack->add(std::make_shared<BaselineRow>(std::move(cells), 0, true), b * 0.5);
    // A missing value leaves the sentence out, while a recorded 0 still prints as 0 min. The
    // critical minutes are mentioned from 1 up: 12 and 3 give both numbers, 12 and 0 only the 12.
    if (insight.warningTempMinutes) {
        std::string line;
        if (insight.criticalTempMinutes && *insight.criticalTempMinutes >= 1) {
            line = formatted("Time above the drive’s warning temperature: %lld min, %lld min above the critical one.",
                             {*insight.warningTempMinutes, *insight.criticalTempMinutes});
        } else {
            line = formatted("Time above the drive’s warning temperature: %lld min.", {*insight.warningTempMinutes});
        }
        TextPiece linePiece = textPiece(line, b * 0.87, FontWeight::regular, palette.ink2);
        stack->add(textView(linePiece), b * 0.6);
    }
    return stack;
}

} // namespace Pelloran::DocParts
