/*
 * Builds the top of a shared drive document and its grid of key figures as trees of document
 * views. The builders measure no page and draw nothing themselves: they fix texts, sizes and gaps
 * as multiples of the style's body size, and the returned views work out heights and paint once a
 * width is known. The hero stacks its parts in reading order and sets the score and the signal
 * meter in one baseline row; the grid pairs its figures into rows of two equal columns.
 */
#include "Pelloran/views/share/DocHero.h"

#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/MeterGeometry.h"
#include "Pelloran/views/kit/Tier.h"
#include "Pelloran/views/share/DocParts.h"
#include "Pelloran/views/share/ShareSections.h"
#include "Pelloran/rules/sharemodel/ReportPlan.h"
#include "Support/PieceLine.h"

#include <QtCore/QLocale>
#include <QtGui/QPainter>

#include <algorithm>

namespace Pelloran {

namespace {

// A key figure: its label, a space of at least 4 and its value, on one
// baseline. The value takes its own width up to half the cell (more when the
// label leaves more room), wrapping within it; the label keeps the rest, so
// a long value never squeezes the label to a few letters a line.
class KeyStatCell : public DocView {
public:
    KeyStatCell(DocViewPtr label, DocViewPtr value) : label_(std::move(label)), value_(std::move(value)) {}
    // Height, painting and baseline each rebuild the row from the width alone, so the three agree
    // as long as the cell is painted at the width it was measured at.
    double height(double width) const override { return row(width).height(width); }
    void paint(QPainter& painter, const QRectF& rect) const override { row(rect.width()).paint(painter, rect); }
    double firstBaseline(double width) const override { return row(width).firstBaseline(width); }

    // The value's width in a cell of `width`.
    static double valueWidth(double width, double labelNatural, double valueNatural)
    {
        // With a width of 212 the room is 200. A label of 60 and a value of 170 give the value
        // max(100, 140) = 140, and the label keeps its 60. A label of 150 leaves the value only
        // the half, 100, and both wrap.
        const double room = std::max(width - spacing, 0.0);
        return std::min(valueNatural, std::max(room / 2, room - labelNatural));
    }

private:
    static constexpr double spacing = 12; // 8 between the parts and a space of at least 4

    BaselineRow row(double width) const
    {
        const double value = valueWidth(width, label_->naturalWidth(), value_->naturalWidth());
        // The label takes all the value leaves, so the value's box ends at the cell's trailing
        // edge even when both texts are short. The clamp keeps a cell narrower than the spacing
        // from getting a negative width.
        const double label = std::max(width - spacing - value, 0.0);
        return BaselineRow({{label_, BaselineRow::Cell::Width::fixed, label},
                            {value_, BaselineRow::Cell::Width::fixed, value, Qt::AlignRight}},
                           spacing);
    }

    DocViewPtr label_;
    DocViewPtr value_;
};

} // namespace

std::string documentHeadline(const DriveSummary& drive)
{
    if (drive.tier == Tier::limited) return drive.title;
    // A read-only state that is not known counts as writable here.
    return DriveSummary::pageTitle(drive.tier, false, drive.readOnly.value_or(false));
}

DocViewPtr makeSignalMeter(Tier tier, const QColor& signal, const Palette& palette, double scale)
{
    const auto bars = MeterGeometry::bars(scale, {});
    // Five bars of 3 and four gaps of 2, 23 at scale 1. The label is placed from this sum, not
    // from the bars' own positions, so the two must agree.
    const double barsWidth = (5 * 3 + 4 * 2) * scale;
    TextPiece labelPiece = textPiece(name(tier), 11 * scale, FontWeight::semibold, palette.ink, true);
    labelPiece.upper = true;
    labelPiece.tracking = 1.7 * scale;
    labelPiece.oneLine = true;
    auto label = textView(labelPiece);
    const double barsHeight = bars[0].y + bars[0].height;
    // A one-line text shrinks when its box is too narrow; the huge width gives its height at full
    // size.
    const double labelHeight = label->height(1e6);
    const double height = std::max(barsHeight, labelHeight);
    const int lit = MeterGeometry::litBars(tier);
    const QColor unlit = palette.inkFaint;
    // The paint function outlives this call, so it captures by value. A fixed view reports its
    // height as its baseline, so in a baseline row the meter's bottom edge stands on the text's
    // baseline.
    return std::make_shared<FixedView>(
        height,
        [bars, barsWidth, label, height, labelHeight, signal, unlit, lit, scale](QPainter& painter, const QRectF& rect) {
            // The bars lead the label (at its right in a right-to-left
            // language) and rise to the right in every language, as on screen.
            const double barsLeft = placedOnPage(painter, rect, QRectF(rect.left(), rect.top(), barsWidth, height)).left();
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            const double bottom = rect.top() + height;
            const double top = bottom - (bars[0].y + bars[0].height);
            for (std::size_t index = 0; index < bars.size(); ++index) {
                // With 3 lit bars, indexes 0 to 2 take the signal colour and the rest stay faint.
                painter.setBrush(static_cast<int>(index) < lit ? signal : unlit);
                painter.drawRect(QRectF(barsLeft + bars[index].x, top + bars[index].y, bars[index].width, bars[index].height));
            }
            painter.restore();
            label->paint(painter, placedOnPage(painter, rect,
                                               QRectF(rect.left() + barsWidth + 10 * scale, bottom - labelHeight,
                                                      label->naturalWidth() + 1, labelHeight)));
        },
        barsWidth + 10 * scale + label->naturalWidth());
}

DocViewPtr makeDocHero(const DriveSummary& drive, const DocStyle& style, std::optional<std::string> serial,
                       std::optional<Support::Date> checked)
{
    const Palette palette(style.scheme);
    const double b = style.body;
    auto stack = std::make_shared<VStack>();
    TextPiece namePiece = textPiece(drive.name, b * 2, FontWeight::light, palette.ink);
    namePiece.tracking = b * -0.04;
    // A name of a few hundred characters (a volume's label) would push the
    // summary past its page: it is cut with an ellipsis after three lines.
    namePiece.maxLines = heroNameLines;
    stack->add(textView(namePiece));
    stack->add(textView(textPiece(ReportPlan::driveLine(drive), b, FontWeight::regular, palette.ink2)), 2);
    // The path reads left to right in every language, a right-to-left one too.
    const std::string device =
        Support::PieceLine::joined({"/dev/" + drive.bsdName, serial ? formatted("Serial %@", {*serial}) : std::string()});
    stack->add(textView(textPiece(device, b * 0.87, FontWeight::regular, palette.ink3, true)), 3);

    // Without a score the meter is the row's only cell and fills its width.
    std::vector<BaselineRow::Cell> scoreCells;
    if (drive.score) {
        TextPiece scorePiece = textPiece(DriveKit::LocalFormat::count(*drive.score), b * 4.2,
                                  style.print ? FontWeight::light : FontWeight::ultraLight, palette.ink);
        scorePiece.tracking = b * -0.15;
        scoreCells.push_back({textView(scorePiece), BaselineRow::Cell::Width::natural});
    }
    // The meter's label is 11 times the scale, so b / 11 sets the tier's name at body size.
    scoreCells.push_back({makeSignalMeter(drive.tier, signal(drive.tier, style.scheme).color(), palette, b / 11),
                          BaselineRow::Cell::Width::fill});
    stack->add(std::make_shared<BaselineRow>(std::move(scoreCells), b), b * 1.1);

    // Under a score, the space below the large figure's baseline already parts the row from the
    // headline. Without one the row has no such figure, so a gap is added: 8.4 points at a body of
    // 10.5.
    stack->add(textView(textPiece(documentHeadline(drive), b * 1.55, FontWeight::light, palette.ink)), drive.score ? 0 : b * 0.8);
    TextPiece linePiece = textPiece(drive.tier == Tier::limited ? ReportPlan::noScoreReason(drive) : drive.line, b,
                             FontWeight::regular, palette.ink2);
    linePiece.lineSpacing = b * 0.2;
    stack->add(textView(linePiece), b * 0.4);
    if (checked) stack->add(DocParts::label(ShareSections::checkedText(*checked), style), b * 0.9);
    return stack;
}

DocViewPtr makeKeyStatsGrid(const std::vector<std::pair<std::string, std::string>>& stats, const DocStyle& style,
                            std::optional<QColor> labelColor)
{
    const Palette palette(style.scheme);
    const double b = style.body;
    const QColor rule = style.print ? srgb(18, 15, 28, 0.2) : withOpacity(palette.hairline, 0.6);
    // The return type is spelled out so that a cell and the empty stack below can meet in one
    // conditional expression.
    const auto cell = [&](const std::pair<std::string, std::string>& stat) -> DocViewPtr {
        TextPiece valuePiece = textPiece(stat.second, b, FontWeight::medium, palette.ink);
        // The alignment is set on the text itself, which is where the text view reads it; it means
        // the trailing edge, the left in a right-to-left language.
        valuePiece.align = Qt::AlignRight;
        return std::make_shared<KeyStatCell>(
            textView(textPiece(stat.first, b, FontWeight::regular, labelColor.value_or(palette.ink2))), textView(valuePiece));
    };
    auto grid = std::make_shared<VStack>();
    for (std::size_t index = 0; index < stats.size(); index += 2) {
        std::vector<BaselineRow::Cell> columns{{cell(stats[index]), BaselineRow::Cell::Width::fill}};
        // An odd count ends with an empty stack of no height, which still claims its share of the
        // row: of five figures the fifth keeps to the first column.
        columns.push_back({index + 1 < stats.size() ? cell(stats[index + 1]) : std::make_shared<VStack>(),
                           BaselineRow::Cell::Width::fill});
        // Cells align at their tops, while each still aligns its own label and value on a
        // baseline.
        auto rowView = std::make_shared<BaselineRow>(std::move(columns), b * 1.8, true);
        grid->add(DocParts::ruled(std::make_shared<Padded>(rowView, b * 0.5, 0, b * 0.5, 0), rule));
    }
    return grid;
}

} // namespace Pelloran
