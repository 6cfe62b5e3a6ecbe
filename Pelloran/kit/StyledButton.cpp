/*
 * Draws a push button from a ButtonLook and keeps that look in step with the widget's state. The
 * hover and press amounts live in hovering_ and press_, whose callbacks call update(); paintEvent
 * then takes a fresh look from currentLook() and hands it to paintButton. sizeHint and paintEvent
 * both set aside the room that buttonGlowMargins asks for, rounded up side by side, so a change to
 * that rounding must be made in both.
 */
#include "Pelloran/kit/StyledButton.h"

#include "Pelloran/kit/Fonts.h"
#include "Pelloran/kit/Hovering.h"
#include "Pelloran/kit/Palette.h"
#include "Pelloran/kit/Shapes.h"

#include <QtCore/QEvent>
#include <QtGui/QFontMetricsF>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace Pelloran {

namespace {

QColor bright(const QColor& color, double amount) { return amount == 0 ? color : brightened(color, amount); }

// Shared by sizeHint and paintButton, so the label is measured in the font it is drawn in.
QFont labelFont(const ButtonLook& look) { return Fonts::system(look.fontPoints, FontWeight::medium); }

// A soft shadow as stacked translucent copies of the shape, widening outwards:
// close to a Gaussian blur of the given radius without an offscreen pass.
void paintGlow(QPainter& painter, const QRectF& rect, const ButtonLook& look)
{
    if (look.shadowOpacity <= 0) return;
    const QColor glow = srgb(149, 105, 254);
    constexpr int layers = 10;
    const QRectF shadow = rect.translated(0, look.shadowOffsetY);
    painter.setPen(Qt::NoPen);
    // Runs from the widest, faintest layer in to the tightest, strongest one. With shadowRadius 20
    // and shadowOpacity 0.5, layer 10 reaches 10 outwards at weight 0.011 and layer 1 reaches 1
    // outwards at 0.11; where layers overlap they build up towards the button.
    for (int layer = layers; layer >= 1; --layer) {
        const double spread = look.shadowRadius * layer / layers;
        const double weight = look.shadowOpacity * 2.2 / layers * (1 - static_cast<double>(layer - 1) / layers);
        painter.setBrush(withOpacity(glow, std::min(weight, 1.0)));
        painter.drawPath(continuousRoundedRect(shadow.adjusted(-spread * 0.5, -spread * 0.5, spread * 0.5, spread * 0.5),
                                               look.cornerRadius + spread * 0.5));
    }
}

} // namespace

QMarginsF buttonGlowMargins(const ButtonLook& look)
{
    if (look.shadowOpacity <= 0) return {};
    // Half the radius is as far as the outermost layer in paintGlow spreads, so the two must
    // change together. With radius 20 and offset 4 the margins are 10 at the sides, 6 above and 14
    // below; an offset larger than the reach leaves 0 above.
    const double reach = look.shadowRadius * 0.5;
    return {reach, std::max(reach - look.shadowOffsetY, 0.0), reach, reach + look.shadowOffsetY};
}

void paintButton(QPainter& painter, const QRectF& rect, const ButtonLook& look, const QString& label)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplied into the painter's own opacity, so a fade set by the caller still counts.
    painter.setOpacity(painter.opacity() * look.opacity);
    // Scale about the centre.
    painter.translate(rect.center());
    painter.scale(look.scale, look.scale);
    painter.translate(-rect.center());

    const QPainterPath shape = continuousRoundedRect(rect, look.cornerRadius);
    paintGlow(painter, rect, look);

    painter.setPen(Qt::NoPen);
    // The tints lie beneath the fill, hover over press, and show only as far as the fill is
    // translucent.
    for (const QColor& tint : {look.pressTint, look.hoverTint}) {
        if (tint.alpha() > 0) {
            painter.setBrush(tint);
            painter.drawPath(shape);
        }
    }
    if (look.fill == ButtonLook::Fill::brandGradient) {
        QLinearGradient gradient(rect.topLeft(), rect.topRight());
        const auto colors = Brand::colors();
        for (std::size_t index = 0; index < colors.size(); ++index) {
            // Stops are 0.5 apart, so three colours span the gradient at 0, 0.5 and 1. A fourth
            // would fall at 1.5, outside the 0 to 1 range that QGradient accepts.
            gradient.setColorAt(static_cast<double>(index) / 2, bright(colors[index], look.brightness));
        }
        painter.setBrush(gradient);
    } else {
        painter.setBrush(bright(look.fillColor, look.brightness));
    }
    painter.drawPath(shape);

    painter.setFont(labelFont(look));
    painter.setPen(bright(look.text, look.brightness));
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, label);

    // A pen straddles its path, so the outline is inset by half its width to keep the stroke
    // inside the rectangle: a border of 1 is inset by 0.5.
    const double half = look.borderWidth / 2;
    switch (look.border) {
    case ButtonLook::Border::none: break;
    case ButtonLook::Border::edgeGradient: {
        QLinearGradient edge(rect.topLeft(), rect.bottomLeft());
        edge.setColorAt(0, look.edgeTop);
        edge.setColorAt(1, look.edgeBottom);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QBrush(edge), look.borderWidth));
        painter.drawPath(insetContinuousRoundedRect(rect, look.cornerRadius, half));
        break;
    }
    case ButtonLook::Border::brandOverlay:
        // Blends the border with what is already painted, so it has to come after the fill. The
        // restore() below puts the composition mode back.
        painter.setCompositionMode(QPainter::CompositionMode_Overlay);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(bright(look.edgeBottom, look.brightness), look.borderWidth));
        painter.drawPath(insetContinuousRoundedRect(rect, look.cornerRadius, half));
        break;
    }
    painter.restore();
}

StyledButton::StyledButton(const QString& label, ButtonStyle style, bool large, ColorScheme scheme, QWidget* parent)
    : QAbstractButton(parent), style_(style), large_(large), scheme_(scheme),
      hovering_(new Hovering(this, [this] { update(); })), press_(0, [this] { update(); })
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::pressed, this, [this] { press_.animateTo(1, Motion::quick); });
    connect(this, &QAbstractButton::released, this, [this] { press_.animateTo(0, Motion::quick); });
}

void StyledButton::setColorScheme(ColorScheme scheme)
{
    scheme_ = scheme;
    update();
}

ButtonLook StyledButton::currentLook() const
{
    return buttonLook(style_, large_, scheme_, isEnabled(), hovering_->amount(), press_.value());
}

void StyledButton::showHovered(bool hovered) { hovering_->setHovering(hovered, false); }

// Sets the value at once instead of easing to it as the pressed and released handlers do.
void StyledButton::showPressed(bool pressed) { press_.set(pressed ? 1 : 0); }

QSize StyledButton::sizeHint() const
{
    // Measured for the enabled, resting look, so hovering, pressing or disabling the button does
    // not change the size it asks for. A label 61.3 wide with an inset of 12 needs 85.3, rounded
    // up to 86 before the glow's room is added.
    const ButtonLook look = buttonLook(style_, large_, scheme_, true, 0, 0);
    const QFontMetricsF metrics(labelFont(look));
    const QMarginsF glow = buttonGlowMargins(look);
    const double width = std::ceil(metrics.horizontalAdvance(text()) + 2 * look.horizontalInset);
    return QSize(static_cast<int>(width + std::ceil(glow.left()) + std::ceil(glow.right())),
                 static_cast<int>(look.height + std::ceil(glow.top()) + std::ceil(glow.bottom())));
}

void StyledButton::paintEvent(QPaintEvent*)
{
    const ButtonLook look = currentLook();
    const QMarginsF glow = buttonGlowMargins(look);
    const QRectF area = QRectF(rect()).marginsRemoved(
        QMarginsF(std::ceil(glow.left()), std::ceil(glow.top()), std::ceil(glow.right()), std::ceil(glow.bottom())));
    // The button keeps its height and centres vertically in whatever room it is given.
    const QRectF button(area.x(), area.center().y() - look.height / 2, area.width(), look.height);
    QPainter painter(this);
    paintButton(painter, button, look, text());
}

void StyledButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) update();
    QAbstractButton::changeEvent(event);
}

} // namespace Pelloran
