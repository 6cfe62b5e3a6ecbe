/*
 * Builds the cards the Health data tabs are made of: two columns of drive facts, problem counts,
 * rated indicator rows and a numbered log. Plain text goes into laid-out blocks, while the
 * problems body, the rows and the log's header paint themselves. Those painted widgets place
 * everything from the leading edge and let the mirrored painter turn it round for the other
 * reading direction. Each works out its height from the same widths, gaps and text styles that its
 * painting uses, so a change to one side must be made on the other, or text is cut or leaves a
 * gap.
 */
#include "Pelloran/views/healthpage/HealthPanels.h"

#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/healthpage/InformationValue.h"
#include "Pelloran/views/kit/PaintedText.h"
#include "Pelloran/views/healthpage/ReadoutView.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/LineBreaks.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/MirrorText.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/views/kit/Tier.h"
#include "Pelloran/rules/model/DriveInsight.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <cmath>

namespace Pelloran {

namespace {

using PaintedText::qs;

using Status = DriveInsight::Indicator::Status;

// Rounds up, since widget sizes are whole pixels and rounding down would cut the last fraction of
// a text: 41.2 becomes 42.
int ceiled(double value) { return static_cast<int>(std::ceil(value)); }

// ---- Drive information.

QWidget* informationColumn(const std::vector<DriveSummary::Field>& rows, const Palette& palette, QWidget* parent)
{
    auto* column = new QWidget(parent);
    // The two columns share the card's width evenly, whatever their values ask for.
    column->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* grid = new QGridLayout(column);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    // Keeps the rows at the top when the other column is taller, instead of spreading them over
    // the height.
    grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    const QFont valueFont = Fonts::system(12.5, FontWeight::regular);
    int row = 0;
    for (const auto& field : rows) {
        auto* label = new TextBlock(qs(field.label), Fonts::system(12, FontWeight::regular), palette.ink3, 0, column);
        label->setObjectName("label");
        // The bounds keep the values starting at a similar place in both columns; a label longer
        // than 150 has to wrap.
        label->setMinimumWidth(96);
        label->setMaximumWidth(150);
        auto* value = new InformationValue(qs(field.value), valueFont, palette.ink, column);
        // Not aligned across its cell: a layout works out an aligned block's
        // height at its hinted width, and a narrower cell would cut its lines.
        grid->addWidget(label, row, 0, Qt::AlignTop);
        grid->addWidget(value, row, 1, Qt::AlignTop);
        ++row;
    }
    // The values take all the width the labels leave.
    grid->setColumnStretch(1, 1);
    return column;
}

// ---- Problems.

constexpr double countCellWidth = 104;
// Between a column's caption and the next column.
constexpr double columnGap = 16;

QFont countFont() { return Fonts::system(26, FontWeight::light); }
QFont minutesFont() { return Fonts::system(15, FontWeight::medium); }
PaintedText::Style problemsCaption(const QColor& color) { return {PaintedText::captionFont(), color, 0, 0}; }

// The width of a caption's longest word: the narrowest it can wrap to.
double longestWord(const QString& caption, const QFont& font)
{
    double widest = 0;
    // Only spaces part words, so a caption without any counts as one word, and an empty caption
    // gives 0.
    for (const QString& word : caption.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        widest = std::max(widest, PaintedText::naturalWidth(word, font));
    }
    return widest;
}

// ---- Indicators.

constexpr double valueBox = 170;
constexpr double barBox = 80;
constexpr double percentBox = 38;
// Together with the value, light and percentage boxes this is fixed in every row, so the columns
// line up from row to row; the label takes what is left.
constexpr double statusBox = 70;
constexpr double indicatorGap = 16;
constexpr double indicatorPadding = 8;

PaintedText::Style indicatorLabel(const Palette& palette) { return {Fonts::system(12.5, FontWeight::regular), palette.ink, 0, 0}; }
PaintedText::Style indicatorNote(const Palette& palette) { return {Fonts::system(11, FontWeight::regular), palette.ink3, 0, 2}; }
QFont indicatorValueFont() { return Fonts::monospaced(12, FontWeight::regular); }
QFont statusFont() { return PaintedText::tracked(Fonts::monospaced(10.5, FontWeight::medium), 1); }

// An info indicator has no tier and is drawn in neutral ink by the callers.
std::optional<Tier> statusTier(Status status)
{
    switch (status) {
    case Status::info: return std::nullopt;
    case Status::ok: return Tier::healthy;
    case Status::watch: return Tier::watch;
    case Status::warning: return Tier::warning;
    case Status::failing: return Tier::failing;
    }
    // Reached only by a value outside the enumeration, which is treated like info.
    return std::nullopt;
}

// ---- Health log.

constexpr double numberBox = 34;
constexpr double logPadding = 9;
constexpr double logValueGap = 12;

QFont logHeaderFont() { return PaintedText::tracked(Fonts::monospaced(10, FontWeight::medium), 1.2); }
QFont logNumberFont() { return Fonts::monospaced(11, FontWeight::regular); }
PaintedText::Style logLabel(const Palette& palette) { return {Fonts::system(12.5, FontWeight::regular), palette.ink, 0, 0}; }
PaintedText::Style logNote(const Palette& palette) { return {Fonts::system(11.5, FontWeight::regular), palette.ink3, 0, 0}; }
PaintedText::Style logValue(const Palette& palette) { return {Fonts::monospaced(11.5, FontWeight::regular), palette.ink2, 0, 0}; }

// The log's header: "#", "Field" and, at the far end, "Value", over a hairline.
class LogHeader : public QWidget {
public:
    explicit LogHeader(const Palette& palette, QWidget* parent) : QWidget(parent), palette_(palette)
    {
        setObjectName("logHeader");
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        field_ = PaintedText::caption(text("Field"));
        value_ = PaintedText::caption(text("Value"));
    }
    // The line of words, 10 of room under it and 1 for the hairline, which paintEvent draws in the
    // last pixel row.
    QSize sizeHint() const override { return {200, ceiled(drawn().height() + 10 + 1)}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QFont font = logHeaderFont();
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(palette_.ink3);
        // The columns run from the leading edge; their words read the right way.
        Mirror::mirrorShapes(painter, *this);
        const double baseline = drawn().ascent;
        Mirror::drawText(painter, QPointF(0, baseline), QStringLiteral("#"));
        Mirror::drawText(painter, QPointF(numberBox, baseline), field_);
        // The word's own width is taken off, so that it ends at the far edge, where the rows end
        // their values.
        Mirror::drawText(painter, QPointF(width() - metrics.horizontalAdvance(value_), baseline), value_);
        painter.fillRect(QRectF(0, height() - 1, width(), 1), palette_.hairline);
    }

private:
    // The header's line as its words are drawn: Hangul's face stands taller than the font.
    Fonts::Line drawn() const { return Fonts::line(logHeaderFont(), QStringLiteral("#") + field_ + value_); }

    Palette palette_;
    QString field_;
    QString value_;
};

} // namespace

// ---- HealthPanel.

HealthPanel::HealthPanel(const QString& title, QWidget* content, ColorScheme scheme, QWidget* parent)
    : CardSurface(Palette(scheme), 16, parent), content_(content)
{
    const Palette palette(scheme);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 18, 20, 18);
    stack->setSpacing(12);
    auto* heading = new TextBlock(title, Fonts::system(13, FontWeight::semibold), palette.ink, 0, this);
    heading->setObjectName("title");
    stack->addWidget(heading);
    // The factories make their bodies without a parent; from here the panel owns the content and
    // deletes it with itself.
    content_->setParent(this);
    stack->addWidget(content_);
}

HealthPanel* makeDriveInformationPanel(const DriveSummary& drive, ColorScheme scheme, QWidget* parent)
{
    const Palette palette(scheme);
    auto* body = new QWidget;
    auto* columns = new QHBoxLayout(body);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(28);
    // The model decides which facts go left and which right; here each half only becomes a grid.
    const auto [left, right] = HealthDataModel::informationColumns(drive.insight.general);
    auto* leftColumn = informationColumn(left, palette, body);
    leftColumn->setObjectName("left");
    auto* rightColumn = informationColumn(right, palette, body);
    rightColumn->setObjectName("right");
    // Equal stretch, together with the columns' ignored width hints, halves the room. With a card
    // body of 728, the gap of 28 leaves 350 for each.
    columns->addWidget(leftColumn, 1, Qt::AlignTop);
    columns->addWidget(rightColumn, 1, Qt::AlignTop);
    auto* panel = new HealthPanel(qs(text("Drive information")), body, scheme, parent);
    panel->setObjectName("driveInformation");
    return panel;
}

// ---- Problems.

ProblemsBody::ProblemsBody(const DriveInsight& insight, ColorScheme scheme, QWidget* parent)
    : QWidget(parent), content_(HealthDataModel::problems(insight)), scheme_(scheme), palette_(scheme)
{
    setObjectName("problems");
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag a layout never calls heightForWidth(), and captions that wrap in a narrow
    // window would be cut.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The figures are painted, not held in labels, so a screen reader gets them only through this
    // one sentence.
    QString spoken;
    for (const auto& cell : content_.cells) spoken += qs(cell.label + " " + cell.countText + ". ");
    if (content_.minutes) spoken += qs(text("Time above warning temperature") + " " + *content_.minutes);
    setAccessibleName(spoken);
}

QColor ProblemsBody::countColor(std::size_t cell) const
{
    // The index must be that of a count cell, as at() throws beyond them; the minutes column has
    // its own colour method.
    const auto& shown = content_.cells.at(cell);
    return shown.signalled ? signal(shown.tier, scheme_).color() : palette_.ink;
}

QColor ProblemsBody::minutesColor() const
{
    // The watch tier's amber, whatever the drive's own tier.
    return content_.minutesWarn ? signal(Tier::watch, scheme_).color() : palette_.ink;
}

// Count columns come first and the minutes, if there are any, last; paintEvent tells them apart by
// that order. The positions start at the leading edge and have no gaps between them, as the gap is
// part of each count column's width.
std::vector<ProblemsBody::Column> ProblemsBody::columns(double width) const
{
    const QFont caption = PaintedText::captionFont();
    std::vector<Column> shown;
    for (const auto& cell : content_.cells) shown.push_back({0, 0, PaintedText::caption(cell.label), qs(cell.countText)});
    // Each count column at its narrowest and with its caption on one line.
    std::vector<double> narrowest;
    std::vector<double> oneLine;
    for (const Column& column : shown) {
        // The figure can be what sets the width: one 110 wide needs 126 with its gap, more than
        // the usual 104.
        const double figure = Fonts::tabularWidth(countFont(), column.figure) + columnGap;
        narrowest.push_back(std::max({countCellWidth, longestWord(column.caption, caption) + columnGap, figure}));
        // Never below the narrowest width, so a short caption doesn't shrink its column under its
        // figure.
        oneLine.push_back(std::max(narrowest.back(), PaintedText::naturalWidth(column.caption, caption) + columnGap));
    }
    std::optional<Column> minutes;
    double minutesNarrowest = 0;
    if (content_.minutes) {
        minutes = Column{0, 0, PaintedText::caption(text("Time above warning temperature")), qs(*content_.minutes)};
        minutesNarrowest = std::max(longestWord(minutes->caption, caption), Fonts::tabularWidth(minutesFont(), minutes->figure));
    }
    double total = minutesNarrowest;
    for (const double each : oneLine) total += each;
    // All count columns switch together. Take three of them, 104 at the narrowest and 166 on one
    // line, and minutes needing 120: 3 * 166 + 120 = 618 fits a width of 640. At 600 it doesn't,
    // so each goes to 104 and the minutes get 600 - 312 = 288.
    const std::vector<double>& widths = total <= width ? oneLine : narrowest;
    double x = 0;
    for (std::size_t index = 0; index < shown.size(); ++index) {
        shown[index].x = x;
        shown[index].width = widths[index];
        x += widths[index];
    }
    if (minutes) {
        minutes->x = x;
        // Takes the rest of the row, but not less than its longest word or its figure, so in too
        // small a width the columns reach past the edge. minimumSizeHint() relies on this.
        minutes->width = std::max(minutesNarrowest, width - x);
        shown.push_back(*minutes);
    }
    return shown;
}

namespace {

// The figures' line: the counts and the minutes on one baseline.
double figuresHeight()
{
    const QFontMetricsF count(countFont());
    const QFontMetricsF minutes(minutesFont());
    // Ascents and descents are compared apart because the two fonts share a baseline; the taller
    // font's height alone could miss a deeper descent of the other.
    return std::max(count.ascent(), minutes.ascent()) + std::max(count.descent(), minutes.descent());
}

// The width a column's caption wraps in: the column's, less the gap before the next one.
double captionRoom(const std::vector<ProblemsBody::Column>& columns, std::size_t index)
{
    // The last column has no neighbour and uses its full width. The lower limit of 1 keeps the
    // wrapping width above zero.
    return std::max(1.0, columns[index].width - (index + 1 < columns.size() ? columnGap : 0));
}

} // namespace

double ProblemsBody::captionsHeight(double width) const
{
    const auto style = problemsCaption(palette_.ink3);
    // Starts from one line, so the body keeps its height even when there is no column to measure.
    double tallest = QFontMetricsF(style.font).height();
    const auto shown = columns(width);
    for (std::size_t index = 0; index < shown.size(); ++index) {
        tallest = std::max(tallest, PaintedText::height(shown[index].caption, style, captionRoom(shown, index)));
    }
    return tallest;
}

int ProblemsBody::heightForWidth(int width) const
{
    // The 4 between captions and figures appears again in paintEvent, twice; the three have to
    // stay equal.
    return ceiled(captionsHeight(width) + 4 + figuresHeight());
}

QSize ProblemsBody::sizeHint() const
{
    // Four count columns at their usual width and 200 for the minutes: 4 * 104 + 200 = 616.
    const int width = ceiled(countCellWidth * 4 + 200);
    return {width, heightForWidth(width)};
}

QSize ProblemsBody::minimumSizeHint() const
{
    // The narrowest the columns go, each caption wrapped to its longest word.
    const auto shown = columns(0);
    // A width of 0 forces the narrowest layout, and the end of its last column is the least the
    // body can do with. Without columns it is 0.
    const int width = shown.empty() ? 0 : ceiled(shown.back().x + shown.back().width);
    return {width, heightForWidth(width)};
}

void ProblemsBody::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The columns run from the leading edge; their words read the right way.
    Mirror::mirrorShapes(painter, *this);
    const auto captionStyle = problemsCaption(palette_.ink3);
    // Captions on one top line, figures on one baseline under the tallest caption; the whole centred in the body's height.
    const double captions = captionsHeight(width());
    // When the body is lower than its content, the limit of 0 keeps the captions at the top edge
    // instead of pushing them out above it.
    const double top = std::max(0.0, (height() - (captions + 4 + figuresHeight())) / 2);
    const double baseline =
        top + captions + 4 + std::max(QFontMetricsF(countFont()).ascent(), QFontMetricsF(minutesFont()).ascent());
    const auto shown = columns(width());
    for (std::size_t index = 0; index < shown.size(); ++index) {
        const Column& column = shown[index];
        // Also guards countColor(), which must not be called with the index of the minutes column.
        const bool isCount = index < content_.cells.size();
        PaintedText::paint(painter, column.caption, captionStyle, QPointF(column.x, top), captionRoom(shown, index));
        painter.setFont(isCount ? countFont() : minutesFont());
        painter.setPen(isCount ? countColor(index) : minutesColor());
        Fonts::drawTabular(painter, QPointF(column.x, baseline), column.figure);
    }
}

HealthPanel* makeProblemsPanel(const DriveInsight& insight, ColorScheme scheme, QWidget* parent)
{
    auto* panel = new HealthPanel(qs(text("Problems")), new ProblemsBody(insight, scheme), scheme, parent);
    panel->setObjectName("problemsPanel");
    return panel;
}

// ---- Indicators.

IndicatorRowView::IndicatorRowView(DriveInsight::Indicator indicator, ColorScheme scheme, QWidget* parent)
    : QWidget(parent), indicator_(std::move(indicator)), scheme_(scheme), palette_(scheme)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The row can be found by its indicator's id.
    setObjectName(qs(indicator_.id()));
    setAccessibleName(qs(indicator_.label + ", " + indicator_.value + ", " + indicatorStatusLabel(indicator_.status)));
}

QColor IndicatorRowView::statusColor() const
{
    const auto tier = statusTier(indicator_.status);
    return tier ? signal(*tier, scheme_).color() : palette_.ink3;
}

// Info and ok give no colour, which leaves the level lights to their own colours; the other states
// pass the status word's colour on to the lights.
std::optional<QColor> IndicatorRowView::hotColor() const
{
    if (indicator_.status == Status::info || indicator_.status == Status::ok) return std::nullopt;
    return statusColor();
}

double IndicatorRowView::labelWidth(double width) const
{
    // The other boxes and their four gaps take 358 + 64 = 422, so a row of 700 leaves 278 for the
    // label. Below a width of 462 the label stays at 40 and the last columns run over the edge.
    return std::max(40.0, width - valueBox - barBox - percentBox - statusBox - 4 * indicatorGap);
}

int IndicatorRowView::heightForWidth(int width) const
{
    const double room = labelWidth(width);
    double block = PaintedText::height(qs(indicator_.label), indicatorLabel(palette_), room);
    if (!indicator_.note.empty()) block += 2 + PaintedText::height(qs(indicator_.note), indicatorNote(palette_), room);
    // The tallest part sets the height. The 10 stands for the level lights, which paintEvent
    // starts 5 above the middle.
    const double content = std::max({block, QFontMetricsF(indicatorValueFont()).height(), 10.0});
    return ceiled(indicatorPadding + content + indicatorPadding);
}

QSize IndicatorRowView::sizeHint() const { return {700, heightForWidth(700)}; }
// The height is taken at the largest width a widget can have, where wrapping is least; taken at
// 500, it would stop a wide row from being as low as its text allows.
QSize IndicatorRowView::minimumSizeHint() const { return {500, heightForWidth(QWIDGETSIZE_MAX)}; }

void IndicatorRowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double room = labelWidth(width());
    // The last pixel row belongs to the hairline and is left out, so the contents are centred in
    // the space above it.
    const double middle = (height() - 1) / 2.0;
    // The columns run from the leading edge; their words read the right way.
    Mirror::mirrorShapes(painter, *this);

    // Label and note, centred as one block.
    double block = PaintedText::height(qs(indicator_.label), indicatorLabel(palette_), room);
    const double noteHeight = indicator_.note.empty() ? 0 : PaintedText::height(qs(indicator_.note), indicatorNote(palette_), room);
    if (!indicator_.note.empty()) block += 2 + noteHeight;
    // The block is measured before anything is drawn because its top depends on the note as well;
    // the painted label's height then gives the note's place.
    double y = middle - block / 2;
    y += PaintedText::paint(painter, qs(indicator_.label), indicatorLabel(palette_), QPointF(0, y), room);
    if (!indicator_.note.empty()) PaintedText::paint(painter, qs(indicator_.note), indicatorNote(palette_), QPointF(0, y + 2), room);

    // The value at the end of its box, shrinking to 80 % before it is cut.
    double x = room + indicatorGap;
    const QString valueText = qs(indicator_.value);
    // Set smaller as a caption that keeps to a width is (Fonts::fittedTo), down to 80 % of its size.
    const QFont full = indicatorValueFont();
    QFont value = Fonts::fittedTo(full, valueText, valueBox);
    // The fitted font may come out smaller than allowed. With a full size of 12 the limit is 9.6:
    // a fitted 10.5 is kept, while a fitted 8 is replaced by 9.6 and the text is then cut.
    if (value.pointSizeF() < full.pointSizeF() * 0.8) {
        value = full;
        value.setPointSizeF(full.pointSizeF() * 0.8);
    }
    const QFontMetricsF valueMetrics(value);
    // Measured with the final font, so a text that fits after shrinking stays whole.
    const QString shownValue = Mirror::elided(valueMetrics, valueText, valueBox);
    painter.setFont(value);
    painter.setPen(palette_.ink2);
    Mirror::drawText(painter,
                     QPointF(x + valueBox - valueMetrics.horizontalAdvance(shownValue),
                             middle - valueMetrics.height() / 2 + valueMetrics.ascent()),
                     shownValue);
    // In a row of 700 the boxes start at 294 for the value, 480 for the lights, 576 for the
    // percentage and 630 for the status, which ends at 700.
    x += valueBox + indicatorGap;

    // The level lights and the percentage, only with a health figure.
    if (indicator_.health) {
        paintLEDs(painter, QPointF(x, middle - 5), static_cast<double>(*indicator_.health) / 100.0, palette_, hotColor());
    }
    // Moves on even without a health figure, so the status words stay in one column whether or not
    // a row has lights.
    x += barBox + indicatorGap;
    if (indicator_.health) {
        const QFont percentFont = Fonts::system(11.5, FontWeight::regular);
        const QFontMetricsF metrics(percentFont);
        const QString percent = qs(DriveKit::LocalFormat::percent(*indicator_.health));
        painter.setFont(percentFont);
        painter.setPen(palette_.ink3);
        // Measured as tabular digits because it is drawn that way; the plain advance could put the
        // percentages' ends out of line.
        const double width = Fonts::tabularWidth(percentFont, percent);
        Fonts::drawTabular(painter, QPointF(x + percentBox - width, middle - metrics.height() / 2 + metrics.ascent()), percent);
    }
    x += percentBox + indicatorGap;

    // The status word stands whole in its column: a word wider than the
    // column is set smaller, as every caption that keeps to a width is.
    const QString statusWord = PaintedText::caption(indicatorStatusLabel(indicator_.status));
    const QFont status = Fonts::fittedTo(statusFont(), statusWord, statusBox);
    const QFontMetricsF statusMetrics(status);
    painter.setFont(status);
    painter.setPen(statusColor());
    Mirror::drawText(painter, QPointF(x, middle - statusMetrics.height() / 2 + statusMetrics.ascent()), statusWord);

    painter.fillRect(QRectF(0, height() - 1, width(), 1), palette_.hairline);
}

HealthPanel* makeIndicatorsPanel(const std::vector<DriveInsight::Indicator>& indicators, ColorScheme scheme, QWidget* parent)
{
    auto* body = new QWidget;
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // There is no spacing between rows: each brings its own padding and draws its own hairline at
    // the bottom.
    for (const auto& indicator : indicators) stack->addWidget(new IndicatorRowView(indicator, scheme, body));
    auto* panel = new HealthPanel(qs(text("Health indicators")), body, scheme, parent);
    panel->setObjectName("indicators");
    return panel;
}

// ---- Health log.

LogRowView::LogRowView(std::size_t offset, DriveSummary::Field field, const Palette& palette, QWidget* parent)
    : QWidget(parent), number_(qs(HealthDataModel::logRowNumber(offset))), field_(std::move(field)), palette_(palette)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(number_ + " " + qs(field_.label + ", " + field_.value));
}

double LogRowView::valueWidth(double width) const
{
    // A value keeps to one line unless it would take more than half the row.
    const double natural = PaintedText::naturalWidth(qs(field_.value), logValue(palette_).font) + 1;
    // In a row of 700 the limit is (700 - 34) / 2 = 333: a value 120 wide gets 121 and one 500
    // wide wraps within 333. The extra 1 keeps a value from wrapping at just its measured width.
    return std::min(natural, std::max(40.0, (width - numberBox) / 2));
}

int LogRowView::heightForWidth(int width) const
{
    const double value = valueWidth(width);
    // With a value of 121 in a row of 700, the label and note get 700 - 34 - 121 - 12 = 533.
    // paintEvent repeats this sum and has to break the lines at the same width.
    const double room = std::max(40.0, width - numberBox - value - logValueGap);
    double block = PaintedText::height(qs(field_.label), logLabel(palette_), room);
    if (!field_.note.empty()) block += 2 + PaintedText::height(qs(field_.note), logNote(palette_), room);
    // A value that wraps can be taller than the label and note together.
    block = std::max(block, PaintedText::height(qs(field_.value), logValue(palette_), value));
    // The last 1 is the hairline's own pixel, under the lower padding.
    return ceiled(logPadding + block + logPadding + 1);
}

QSize LogRowView::sizeHint() const { return {700, heightForWidth(700)}; }
// As with the indicator rows, the least height is that of the text with as little wrapping as
// possible.
QSize LogRowView::minimumSizeHint() const { return {400, heightForWidth(QWIDGETSIZE_MAX)}; }

void LogRowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double value = valueWidth(width());
    const double room = std::max(40.0, width() - numberBox - value - logValueGap);
    const auto label = logLabel(palette_);
    // The columns run from the leading edge; their words read the right way.
    Mirror::mirrorShapes(painter, *this);
    // The number, label and value share the label's first baseline.
    const double baseline = logPadding + PaintedText::firstBaseline(label);
    const QFont number = logNumberFont();
    painter.setFont(number);
    painter.setPen(palette_.ink3);
    Mirror::drawText(painter, QPointF(0, baseline), number_);
    double y = logPadding;
    y += PaintedText::paint(painter, qs(field_.label), label, QPointF(numberBox, y), room);
    // The note follows the label's painted height, so it moves down when the label wraps.
    if (!field_.note.empty()) PaintedText::paint(painter, qs(field_.note), logNote(palette_), QPointF(numberBox, y + 2), room);
    const auto valueStyle = logValue(palette_);
    // The text is placed by its top, so the top is worked back from the shared baseline; the
    // value's smaller font would otherwise sit too high. Further lines of a wrapped value run down
    // from there.
    PaintedText::paint(painter, qs(field_.value), valueStyle,
                       QPointF(width() - value, baseline - PaintedText::firstBaseline(valueStyle)), value, Qt::AlignRight);
    painter.fillRect(QRectF(0, height() - 1, width(), 1), palette_.hairline);
}

HealthLogPanel::HealthLogPanel(const std::vector<DriveSummary::Field>& fields, ColorScheme scheme, QWidget* parent)
    : CardSurface(Palette(scheme), 16, parent)
{
    setObjectName("healthLog");
    const Palette palette(scheme);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 18, 20, 18);
    stack->setSpacing(0);
    stack->addWidget(new LogHeader(palette, this));
    for (std::size_t offset = 0; offset < fields.size(); ++offset) {
        // The row gets its position in the list, from which the model makes the number shown, and
        // its own copy of the field.
        auto* row = new LogRowView(offset, fields[offset], palette, this);
        // Only noted here for later access; the rows are children of the panel and are deleted
        // with it.
        rows_.push_back(row);
        stack->addWidget(row);
    }
}

} // namespace Pelloran
