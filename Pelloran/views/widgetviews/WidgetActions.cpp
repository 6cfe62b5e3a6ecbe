/*
 * Gives widgets their refresh and benchmark buttons. WidgetButton turns a left press and its
 * release into one call of a stored action. The two buttons store that action in their
 * constructors, only when the environment's controls are on, and leave it to the environment to
 * carry out the refresh or open the link. WidgetActions sets them side by side for the entry's
 * shown drive.
 */
#include "Pelloran/views/widgetviews/WidgetActions.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Shapes.h"
#include "Pelloran/views/kit/Symbols.h"
#include "Pelloran/state/widgetmodel/DeepLink.h"
#include "Pelloran/views/widgetviews/Stack.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace Pelloran {

namespace {

// A glyph drawn at 0.62 of its square, as a symbol of that point size would be.
QRectF glyphSquare(const QRectF& square)
{
    // A square of 20 gives a glyph of 12.4, with 3.8 free on each side.
    const double side = square.width() * 0.62;
    return QRectF(square.center().x() - side / 2, square.center().y() - side / 2, side, side);
}

// Both the size hint and the painting of the labelled button use these measures and the font
// below, so the drawing fits the size that was measured.
constexpr double labelGlyph = 9;
constexpr double labelSpacing = 4;
constexpr double labelPaddingX = 8;
constexpr double labelPaddingY = 3;

QFont labelFont() { return Fonts::system(10.5, FontWeight::medium); }

} // namespace

WidgetButton::WidgetButton(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }

void WidgetButton::setAction(std::function<void()> action)
{
    action_ = std::move(action);
    // The hand cursor appears only once an action is set. An empty function would show it too,
    // while acts() stayed false.
    setCursor(Qt::PointingHandCursor);
}

void WidgetButton::press()
{
    if (action_) action_();
}

void WidgetButton::mousePressEvent(QMouseEvent* event)
{
    // QWidget ignores the event, so a press this button has no use for goes on to its parent, such
    // as a row that is itself a link.
    if (!action_ || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressed_ = true;
    event->accept();
}

void WidgetButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (!action_ || !pressed_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Cleared before the action runs, so the press is already over if the action leads back into
    // event handling.
    pressed_ = false;
    event->accept();
    // Letting go outside the button cancels the press.
    if (rect().contains(event->position().toPoint())) press();
}

RefreshButton::RefreshButton(double size, const WidgetEnvironment& environment, QWidget* parent)
    : WidgetButton(parent), color_(Palette(environment.scheme).ink2)
{
    const int side = static_cast<int>(std::lround(size));
    setFixedSize(side, side);
    setAccessibleName(QString::fromStdString(text("Refresh now")));
    // The environment is captured by value, since the action outlives the constructor's reference.
    if (environment.controls) setAction([environment] { environment.askRefresh(); });
}

void RefreshButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Symbols::paint(painter, "arrow.clockwise", glyphSquare(rect()), color_);
}

BenchmarkButton::BenchmarkButton(const DriveSummary& drive, const std::string& key, Style style,
                                 const WidgetEnvironment& environment, QWidget* parent)
    : WidgetButton(parent), style_(style), palette_(environment.scheme), link_(deepLink(DeepLinkHost::benchmark, key))
{
    setAccessibleName(QString::fromStdString(formatted("Run benchmark on %@", {drive.name})));
    if (style_.iconSize) {
        const int side = static_cast<int>(std::lround(*style_.iconSize));
        setFixedSize(side, side);
    } else {
        // Measured once, here, so a later change of font or language does not resize the button.
        // The hint reads the style, which is already set by the initialiser list.
        setFixedSize(sizeHint());
    }
    if (environment.controls) {
        setAction([environment, link = link_] { environment.open(link); });
    }
}

QSize BenchmarkButton::sizeHint() const
{
    if (style_.iconSize) return QSize(static_cast<int>(std::lround(*style_.iconSize)), static_cast<int>(std::lround(*style_.iconSize)));
    const QFontMetricsF metrics(labelFont());
    // Padding, glyph and spacing come to 29. A label 71.3 wide makes 100.3, rounded up to 101 so
    // that its end is not cut.
    const double width = labelPaddingX * 2 + labelGlyph + labelSpacing +
                         metrics.horizontalAdvance(QString::fromStdString(text("Run benchmark")));
    const double height = labelPaddingY * 2 + std::max(metrics.height(), labelGlyph);
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void BenchmarkButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (style_.iconSize) {
        Symbols::paint(painter, "flag.checkered", glyphSquare(rect()), palette_.ink2);
        return;
    }
    const QRectF frame(rect());
    const auto shape = continuousRoundedRect(frame, 8);
    painter.fillPath(shape, palette_.panel2);
    painter.setPen(QPen(palette_.hairline, 1));
    // Set in by half the pen's width, so the 1-point line falls wholly inside the frame. The
    // radius drops by the same half to keep the corners parallel.
    painter.drawPath(continuousRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 7.5));
    const QFontMetricsF metrics(labelFont(), painter.device());
    const double centreY = frame.center().y();
    // The symbol leads the label; the label reads the right way.
    Mirror::mirrorShapes(painter, *this);
    Symbols::paint(painter, "flag.checkered",
                   QRectF(labelPaddingX, centreY - labelGlyph / 2, labelGlyph, labelGlyph), palette_.ink);
    painter.setFont(labelFont());
    painter.setPen(palette_.ink);
    // The label starts at 8 + 9 + 4 = 21. Its height is centred first, then the ascent is added to
    // get from the top of the line to the baseline.
    Mirror::drawText(painter, QPointF(labelPaddingX + labelGlyph + labelSpacing, centreY - metrics.height() / 2 + metrics.ascent()),
                     QString::fromStdString(text("Run benchmark")));
}

WidgetActions::WidgetActions(const HealthEntry& entry, double size, const WidgetEnvironment& environment, QWidget* parent)
    : QWidget(parent)
{
    Stack stack(Stack::Axis::horizontal, 2, Qt::AlignVCenter, this);
    const auto shown = entry.shownDrive();
    // The drive is tested before it is dereferenced, so the order of these conditions matters.
    offersBenchmark_ = !entry.chosenDriveMissing() && shown && canBenchmark(*shown);
    if (offersBenchmark_) {
        stack.add(new BenchmarkButton(*shown, entry.linkKey(*shown), BenchmarkButton::Style::icon(size), environment));
    }
    stack.add(new RefreshButton(size, environment));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

} // namespace Pelloran
