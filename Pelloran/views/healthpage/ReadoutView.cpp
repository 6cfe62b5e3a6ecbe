/*
 * Lays a drive's readings out as a card of two rows and paints each reading as a cell: caption,
 * large figure with its unit, note and level lights. ReadoutView works out which keys are flagged
 * and hands each cell its data, flag and rules. A cell draws its own words, so heightForWidth and
 * paintEvent must agree on the same measures and the same note width. A cell with an explanation
 * also holds an InfoButton, which is placed on resize, given room beside the caption in
 * paintEvent, and opens a PopoverFrame.
 */
#include "Pelloran/views/healthpage/ReadoutView.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/PaintedText.h"
#include "Pelloran/views/kit/FocusRings.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/MirrorText.h"
#include "Pelloran/views/kit/Symbols.h"
#include "Pelloran/views/kit/TextBlock.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>

#include <algorithm>
#include <cmath>

namespace Pelloran {

namespace {

// The cell's measures, in points.
constexpr double sidePadding = 18;
// Going down the cell, 16 + 20 + 8 puts the top of the figure at 44. heightForWidth adds these up
// and paintEvent places by them, so a new gap has to go into both.
constexpr double topPadding = 16;
constexpr double bottomPadding = 15;
constexpr double captionHeight = 20;
constexpr double captionToValue = 8;
constexpr double valueToNote = 3;
constexpr double noteMinimum = 18;
constexpr double ledsGap = 8;
constexpr double infoFrame = 20;

QFont valueFont() { return Fonts::system(32, FontWeight::ultraLight); }
QFont unitFont() { return Fonts::system(13.5, FontWeight::regular); }
constexpr double valueTracking = -0.96;

PaintedText::Style footStyle(const Palette& palette) { return {Fonts::system(12, FontWeight::regular), palette.ink2, 0, 0}; }

// Ascent and descent without the font's leading, as the figure is a single line. The cell's height
// and the note's position both rest on it.
double valueLineHeight()
{
    const QFontMetricsF metrics(valueFont());
    return metrics.ascent() + metrics.descent();
}

} // namespace

void paintLEDs(QPainter& painter, const QPointF& topLeft, double fraction, const Palette& palette,
               const std::optional<QColor>& hot)
{
    const int lit = Readout::litSegments(fraction);
    const QColor on = hot.value_or(palette.ink);
    for (int segment = 0; segment < Readout::ledSegments; ++segment) {
        // Segments are 3 wide and start 5 apart, leaving gaps of 2: the third starts 10 after the
        // first.
        painter.fillRect(QRectF(topLeft.x() + segment * 5.0, topLeft.y(), 3, 10), segment < lit ? on : palette.inkFaint);
    }
}

InfoButton::InfoButton(double symbolPoints, double frame, const Palette& palette, QWidget* parent)
    : QAbstractButton(parent), symbolPoints_(symbolPoints), frame_(frame), palette_(palette)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Widget sizes are whole numbers, so a frame of 19.5 becomes 20 rather than losing part of its
    // edge.
    const int side = static_cast<int>(std::ceil(frame_));
    setFixedSize(side, side);
    // The ring circles the symbol.
    FocusRings::add(*this, [this] {
        const QRectF circle = symbolSquare();
        return focusRing(circle, circle.width() / 2, palette_);
    });
}

// Centred in the widget's current size. The focus ring and the symbol both take this square, so
// they share one centre.
QRectF InfoButton::symbolSquare() const
{
    const double side = Symbols::side(symbolPoints_);
    return QRectF((width() - side) / 2, (height() - side) / 2, side, side);
}

QSize InfoButton::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(frame_));
    return {side, side};
}

void InfoButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Symbols::paint(painter, "info.circle", symbolSquare(), isDown() ? palette_.ink2 : palette_.ink3);
}

// Returns the panel filled but not shown, because showBy needs the finished layout to find the
// height. At a width of 270 the side margins of 14 leave 242 for the text.
PopoverFrame* makeInfoPopover(const QString& title, const QString& text, const Palette& palette, QWidget* anchor)
{
    auto* popover = new PopoverFrame(palette, anchor);
    popover->setObjectName("infoPopover");
    auto* stack = new QVBoxLayout(popover);
    stack->setContentsMargins(14, 12, 14, 12);
    stack->setSpacing(4);
    stack->addWidget(new TextBlock(title, Fonts::system(13, FontWeight::semibold), palette.ink, 0, popover));
    stack->addWidget(new TextBlock(text, Fonts::system(12.5, FontWeight::regular), palette.ink2, 2, popover));
    return popover;
}

ReadoutCellView::ReadoutCellView(Readout::Cell cell, bool flagged, bool trailingRule, bool bottomRule,
                                 const Palette& palette, QWidget* parent)
    : QWidget(parent), cell_(std::move(cell)), flagged_(flagged), trailingRule_(trailingRule), bottomRule_(bottomRule),
      palette_(palette)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The flag has layouts ask for the height at a given width, so a cell whose note wraps gets a
    // taller row.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setObjectName(QString::fromStdString(cell_.key));
    // The words are painted rather than held in labels, so assistive technology gets them through
    // this name.
    setAccessibleName(QString::fromStdString(cell_.label + " " + cell_.value + " " + cell_.unit + ", " + cell_.foot));
    if (cell_.info) {
        info_ = new InfoButton(12, infoFrame, palette_, this);
        info_->setObjectName("info");
        const QString label = QString::fromStdString(cell_.label);
        const QString spoken = QString::fromStdString(formatted("What does %@ mean?", {cell_.label}));
        info_->setAccessibleName(spoken);
        info_->setToolTip(spoken);
        const QString explanation = QString::fromStdString(*cell_.info);
        // The maker runs at each opening and keeps its own copies of the strings. The connection
        // ends with the button, which is a child of this cell.
        togglesPopover(
            *info_, [this, label, explanation] { return makeInfoPopover(label, explanation, palette_, info_); },
            PopoverFrame::Side::above, 270);
    }
}

// The width the note wraps in, used for both measuring and painting so that its lines break alike.
// A cell 220 wide has 184 between its paddings, less the lights and their gap of 8 when it has
// them. The floor of 1 keeps a very narrow cell from giving a negative width.
double ReadoutCellView::footWidth(double width) const
{
    const double inner = std::max(1.0, width - 2 * sidePadding);
    return cell_.leds ? std::max(1.0, inner - ledsWidth - ledsGap) : inner;
}

int ReadoutCellView::heightForWidth(int width) const
{
    // The note keeps to one line where it fits; a longer one wraps rather than being cut.
    const double foot = cell_.foot.empty() ? 0 : PaintedText::height(QString::fromStdString(cell_.foot), footStyle(palette_), footWidth(width));
    // With a note no taller than 18, or none, the fixed parts come to 80 (16 + 20 + 8 + 3 + 18 +
    // 15) plus the figure's line. Only a taller note adds to that.
    const double height = topPadding + captionHeight + captionToValue + valueLineHeight() + valueToNote + std::max(noteMinimum, foot) +
                          bottomPadding;
    return static_cast<int>(std::ceil(height));
}

QSize ReadoutCellView::sizeHint() const { return {220, heightForWidth(220)}; }
// Its least height is the one its note takes on one line: a narrower cell
// is measured by its height for that width, not held to a wrapped note's.
QSize ReadoutCellView::minimumSizeHint() const { return {120, heightForWidth(QWIDGETSIZE_MAX)}; }

void ReadoutCellView::resizeEvent(QResizeEvent*)
{
    if (info_) {
        // Worked out from the left edge first (x 182, y 16 in a cell 220 wide), then turned for
        // the layout's direction.
        const QRect place(static_cast<int>(width() - sidePadding - infoFrame),
                          static_cast<int>(topPadding + (captionHeight - infoFrame) / 2), info_->width(), info_->height());
        info_->move(Mirror::rect(*this, place).topLeft());
    }
}

void ReadoutCellView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The cell runs from the leading edge; its words and figures read the right way.
    Mirror::mirrorShapes(painter, *this);
    if (trailingRule_) painter.fillRect(QRectF(width() - 1, 0, 1, height()), palette_.hairline);
    if (bottomRule_) painter.fillRect(QRectF(0, height() - 1, width(), 1), palette_.hairline);

    // Caption: the triangle when flagged, the label in capitals.
    double x = sidePadding;
    const double captionMiddle = topPadding + captionHeight / 2;
    if (flagged_) {
        QPainterPath triangle;
        triangle.moveTo(x + 4.5, captionMiddle - 4);
        triangle.lineTo(x + 9, captionMiddle + 4);
        triangle.lineTo(x, captionMiddle + 4);
        triangle.closeSubpath();
        painter.fillPath(triangle, palette_.orange);
        // The triangle's width and a gap, so a flagged label starts at 34 instead of 18.
        x += 9 + 7;
    }
    const QFont captionFont = PaintedText::captionFont();
    const QFontMetricsF captionMetrics(captionFont);
    painter.setFont(captionFont);
    painter.setPen(palette_.ink3);
    // In a cell 220 wide with a button the label has 157, or 141 when flagged too; a longer one is
    // elided rather than running under the button.
    const double captionRoom = width() - sidePadding - x - (info_ ? infoFrame + 7 : 0);
    Mirror::drawText(painter, QPointF(x, captionMiddle - captionMetrics.height() / 2 + captionMetrics.ascent()),
                     Mirror::elided(captionMetrics, PaintedText::caption(cell_.label), captionRoom));

    // The figure and its unit on one baseline.
    const QFont value = valueFont();
    const QFontMetricsF valueMetrics(value);
    const double valueTop = topPadding + captionHeight + captionToValue;
    const double baseline = valueTop + valueMetrics.ascent();
    const QString figure = QString::fromStdString(cell_.value);
    painter.setFont(value);
    painter.setPen(palette_.ink);
    Fonts::drawTabular(painter, QPointF(sidePadding, baseline), figure, valueTracking);
    if (!cell_.unit.empty()) {
        painter.setFont(unitFont());
        painter.setPen(palette_.ink2);
        // The unit starts 4 after the figure, measured with the font and tracking it was drawn
        // with; any other tracking would shift the unit away from it or into it.
        Mirror::drawText(painter, QPointF(sidePadding + Fonts::tabularWidth(value, figure, valueTracking) + 4, baseline),
                         QString::fromStdString(cell_.unit));
    }

    // The note, and the level lights at the end of its first line.
    const double noteTop = valueTop + valueLineHeight() + valueToNote;
    const auto style = footStyle(palette_);
    if (!cell_.foot.empty()) PaintedText::paint(painter, QString::fromStdString(cell_.foot), style, QPointF(sidePadding, noteTop), footWidth(width()));
    if (cell_.leds) {
        const QFontMetricsF footMetrics(style.font);
        const double firstLine = std::max(noteMinimum, footMetrics.height());
        const std::optional<QColor> hot = flagged_ ? std::optional<QColor>(palette_.orange) : std::nullopt;
        // The lights are 10 high and centred in a line of 18, so they start 4 below the note's top
        // however many lines it wraps to.
        paintLEDs(painter, QPointF(width() - sidePadding - ledsWidth, noteTop + (std::min(firstLine, noteMinimum) - 10) / 2),
                  *cell_.leds, palette_, hot);
    }
}

ReadoutView::ReadoutView(const DriveSummary& drive, const Readout::Facts& facts, ColorScheme scheme, QWidget* parent)
    : CardSurface(Palette(scheme), 16, parent)
{
    setObjectName("readout");
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const Palette palette(scheme);
    const auto flagged = Readout::flaggedKeys(drive);
    const auto [first, second] = Readout::rows(Readout::cells(drive, facts));
    auto* grid = new QVBoxLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // The grid always has two rows, the second empty when there are three cells or fewer.
    for (const auto* row : {&first, &second}) {
        auto* line = new QHBoxLayout;
        line->setSpacing(0);
        for (std::size_t index = 0; index < row->size(); ++index) {
            const auto& cell = (*row)[index];
            // The first two places in a row get a trailing rule and the third none. Only the first
            // row's cells get a bottom rule, which parts the two rows.
            auto* view = new ReadoutCellView(cell, flagged.contains(cell.key), index + 1 < 3, row == &first, palette, this);
            cells_.push_back(view);
            line->addWidget(view, 1);
        }
        grid->addLayout(line);
    }
}

// Each row is as tall as its tallest cell at this width, so one wrapped note raises its whole row
// and the card with it.
int ReadoutView::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

} // namespace Pelloran
