/*
 * Paints buttons from a look and a content, and wraps that painting in a widget. The free
 * functions hold no state: each draws from the look it is given. The widget makes that look anew
 * from its style, scheme, enabled state, hover amount and press amount whenever it draws, so the
 * body, the glow and the focus ring stay in step. Only the body is painted in paintEvent; the
 * other two go through Overhang and FocusRings. Sizes and margins come from the look at rest
 * instead, so hovering or pressing never moves the layout.
 */
#include "Pelloran/views/kit/StyledButton.h"

#include "Pelloran/views/kit/Mirror.h"

#include "Pelloran/views/kit/FocusRings.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Hovering.h"
#include "Pelloran/views/kit/Overhang.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/Shapes.h"
#include "Pelloran/views/kit/Symbols.h"

#include <QtCore/QEvent>
#include <QtGui/QFontMetricsF>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace Pelloran {

namespace {

QColor bright(const QColor& color, double amount) { return amount == 0 ? color : brightened(color, amount); }

QFont labelFont(const ButtonLook& look)
{
    return Fonts::system(look.fontPoints, look.semibold ? FontWeight::semibold : FontWeight::medium);
}

// Measures the title and its detail as one run of text with the spacing between them. A button
// without a title passes no width at all, which is not the same as a width of 0. sizeHint has no
// painter and passes a null device.
ButtonContentLayout layoutOf(const ButtonLook& look, const ButtonContent& content, const QPaintDevice* device)
{
    std::optional<double> titleWidth;
    if (content.hasTitle()) {
        const QFontMetricsF metrics(labelFont(look), device);
        titleWidth = metrics.horizontalAdvance(content.title);
        if (!content.detail.isEmpty()) *titleWidth += buttonDetailSpacing + metrics.horizontalAdvance(content.detail);
    }
    return buttonContentLayout(look, titleWidth, content.hasSymbol());
}

// A pressed button shrinks about its centre, and everything drawn with it.
void scaleAboutCentre(QPainter& painter, const QRectF& rect, double scale)
{
    // The centre stays where it is and all else moves towards it: with the centre at 50 and a
    // scale of 0.98, a point at 0 lands at 1.
    painter.translate(rect.center());
    painter.scale(scale, scale);
    painter.translate(-rect.center());
}

} // namespace

QRectF buttonRect(const QRectF& space, const ButtonLook& look)
{
    // A look 28 high in a space 40 high starts 6 below its top. In a space lower than the look,
    // the rectangle reaches past it equally above and below.
    return QRectF(space.x(), space.center().y() - look.height / 2, space.width(), look.height);
}

// A soft shadow as stacked translucent copies of the shape, widening outwards:
// close to a Gaussian blur of the given radius without an offscreen pass.
void paintButtonGlow(QPainter& painter, const QRectF& rect, const ButtonLook& look)
{
    if (look.shadowOpacity <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplied, so an opacity the caller has already set on the painter still counts.
    painter.setOpacity(painter.opacity() * look.opacity);
    scaleAboutCentre(painter, rect, look.scale);
    const QColor glow = look.glowColor.isValid() ? look.glowColor : srgb(149, 105, 254);
    constexpr int layers = 10;
    const QRectF shadow = rect.translated(0, look.shadowOffsetY);
    painter.setPen(Qt::NoPen);
    // Each copy grows by half its spread on every side, the widest and faintest first. With a
    // shadow radius of 20 and an opacity of 0.5, layer 10 grows by 10 at a weight of 0.011 and
    // layer 1 by 1 at 0.11, so the copies add up to the darkest part near the button.
    for (int layer = layers; layer >= 1; --layer) {
        const double spread = look.shadowRadius * layer / layers;
        const double weight = look.shadowOpacity * 2.2 / layers * (1 - static_cast<double>(layer - 1) / layers);
        painter.setBrush(withOpacity(glow, std::min(weight, 1.0)));
        painter.drawPath(continuousRoundedRect(shadow.adjusted(-spread * 0.5, -spread * 0.5, spread * 0.5, spread * 0.5),
                                               look.cornerRadius + spread * 0.5));
    }
    painter.restore();
}

void paintButtonBody(QPainter& painter, const QRectF& rect, const ButtonLook& look, const ButtonContent& content)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(painter.opacity() * look.opacity);
    scaleAboutCentre(painter, rect, look.scale);

    const QPainterPath shape = continuousRoundedRect(rect, look.cornerRadius);
    painter.setPen(Qt::NoPen);
    // The tints lie under the fill, so they show only as far as the fill is translucent.
    for (const QColor& tint : {look.pressTint, look.hoverTint}) {
        if (tint.alpha() > 0) {
            painter.setBrush(tint);
            painter.drawPath(shape);
        }
    }
    if (look.fill == ButtonLook::Fill::attentionGradient) {
        QLinearGradient gradient(rect.topLeft(), rect.topRight());
        const auto& colors = attentionColors();
        for (std::size_t index = 0; index < colors.size(); ++index) {
            // Three colours fall at 0, 0.5 and 1. The divisor fits just that many: a fourth would
            // land at 1.5, outside the range a gradient takes.
            gradient.setColorAt(static_cast<double>(index) / 2, bright(colors[index], look.brightness));
        }
        painter.setBrush(gradient);
    } else if (look.fill == ButtonLook::Fill::brandGradient) {
        QLinearGradient gradient(rect.topLeft(), rect.topRight());
        const auto colors = Brand::colors();
        for (std::size_t index = 0; index < colors.size(); ++index) {
            gradient.setColorAt(static_cast<double>(index) / 2, bright(colors[index], look.brightness));
        }
        painter.setBrush(gradient);
    } else {
        painter.setBrush(bright(look.fillColor, look.brightness));
    }
    painter.drawPath(shape);

    // The content, centred: the symbol in the text colour, then the title.
    const QColor ink = bright(look.text, look.brightness);
    const ButtonContentLayout layout = layoutOf(look, content, painter.device());
    const double left = rect.center().x() - layout.contentWidth / 2;
    if (content.hasSymbol()) {
        const QRectF square(left, rect.center().y() - layout.symbolSide / 2, layout.symbolSide, layout.symbolSide);
        Symbols::paint(painter, content.symbol, square, ink);
    }
    if (content.hasTitle()) {
        painter.setFont(labelFont(look));
        painter.setPen(ink);
        const QFontMetricsF metrics(painter.font(), painter.device());
        // Centres the whole line, ascent and descent together: around a centre of 20, an ascent of
        // 12 and a descent of 4 put the baseline at 20 - 8 + 12 = 24.
        const double baseline = rect.center().y() - metrics.height() / 2 + metrics.ascent();
        Mirror::drawText(painter, QPointF(left + layout.titleOffset, baseline), content.title);
        if (!content.detail.isEmpty()) {
            QColor faded = ink;
            // The fading multiplies the ink's own alpha, so the detail stays fainter than the
            // title even when the text colour is translucent.
            faded.setAlphaF(static_cast<float>(ink.alphaF() * buttonDetailOpacity));
            painter.setPen(faded);
            // The detail starts after the title's advance and the same spacing that layoutOf
            // counted; a change to one needs the other, or the content is no longer centred.
            Mirror::drawText(painter,
                             QPointF(left + layout.titleOffset + metrics.horizontalAdvance(content.title) + buttonDetailSpacing,
                                     baseline),
                             content.detail);
        }
    }

    // A pen strokes half its width on each side of the path. Inset by half, a border 2 wide runs
    // on a path 1 inside the edge and ends exactly at it.
    const double half = look.borderWidth / 2;
    switch (look.border) {
    case ButtonLook::Border::none: break;
    case ButtonLook::Border::edgeGradient: {
        QLinearGradient edge(rect.topLeft(), rect.bottomLeft());
        edge.setColorAt(0, look.edgeTop);
        edge.setColorAt(1, look.edgeBottom);
        // The fill's brush is still set here and would paint over the content.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QBrush(edge), look.borderWidth));
        painter.drawPath(insetContinuousRoundedRect(rect, look.cornerRadius, half));
        break;
    }
    case ButtonLook::Border::brandOverlay:
        // Overlay blends with what is already painted, so this border has to follow the fill; the
        // restore below also gives back the composition mode.
        painter.setCompositionMode(QPainter::CompositionMode_Overlay);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(bright(look.edgeBottom, look.brightness), look.borderWidth));
        painter.drawPath(insetContinuousRoundedRect(rect, look.cornerRadius, half));
        break;
    }
    painter.restore();
}

void paintButton(QPainter& painter, const QRectF& rect, const ButtonLook& look, const ButtonContent& content)
{
    // The glow goes first, since its copies also cover the button's own area and would otherwise
    // lie over the content.
    paintButtonGlow(painter, rect, look);
    paintButtonBody(painter, rect, look, content);
}

void paintButtonFocusRing(QPainter& painter, const QRectF& rect, const ButtonLook& look, ColorScheme scheme)
{
    painter.save();
    scaleAboutCentre(painter, rect, look.scale);
    FocusRings::paint(painter, focusRing(rect, look.cornerRadius, scheme));
    painter.restore();
}

void StyledButton::setContent(const ButtonContent& content)
{
    content_ = content;
    setText(content.title);
    setAccessibleName(content.accessibleName());
    // A button that shows only a symbol explains itself in a tip; an empty one removes the tip
    // left from such a content.
    setToolTip(content.hasTitle() ? QString() : content.accessibleName());
    updateGeometry();
    update();
}

StyledButton::StyledButton(const ButtonContent& content, ButtonStyle style, bool large, ColorScheme scheme,
                           QWidget* parent)
    : QAbstractButton(parent), content_(content), style_(style), large_(large), scheme_(scheme),
      hovering_(new Hovering(this, [this] { update(); })), press_(0,
                                                                   [this] {
                                                                       update();
                                                                       // The ring shrinks with the pressed button.
                                                                       FocusRings::moved(*this);
                                                                   }),
      overhang_(nullptr)
{
    setText(content.title);
    setAccessibleName(content.accessibleName());
    if (!content.hasTitle()) setToolTip(content.accessibleName());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Both callbacks ask for the look each time they paint, so the glow and the ring follow the
    // hover and press amounts.
    overhang_ = new Overhang(
        this,
        [this](QPainter& painter, const QRectF& widgetRect) {
            const ButtonLook look = currentLook();
            paintButtonGlow(painter, buttonRect(widgetRect, look), look);
        },
        [this](QPainter& painter, const QRectF& widgetRect) {
            // Only the focus shown for pictures is painted here; the keyboard's ring is drawn
            // through FocusRings from the function added below.
            if (!pictureFocus_) return;
            const ButtonLook look = currentLook();
            paintButtonFocusRing(painter, buttonRect(widgetRect, look), look, scheme_);
        });
    overhang_->setMargins(overhang());
    FocusRings::add(*this, [this] { return ring(); });
    connect(this, &QAbstractButton::pressed, this, [this] { press_.animateTo(1, Motion::quick); });
    connect(this, &QAbstractButton::released, this, [this] { press_.animateTo(0, Motion::quick); });
}

void StyledButton::setColorScheme(ColorScheme scheme)
{
    scheme_ = scheme;
    update();
    // The ring's look depends on the scheme too, and it is drawn outside this widget's own
    // painting, so update() alone is not enough.
    FocusRings::moved(*this);
}

ButtonLook StyledButton::currentLook() const
{
    return buttonLook(style_, large_, scheme_, isEnabled(), hovering_->amount(), press_.value());
}

// Taken from the enabled button at rest, so the margins stay the same while it is hovered, pressed
// or disabled.
QMarginsF StyledButton::overhang() const { return buttonOverhang(buttonLook(style_, large_, scheme_, true, 0, 0)); }

void StyledButton::showHovered(bool hovered) { hovering_->setHovering(hovered, false); }

void StyledButton::showPressed(bool pressed) { press_.set(pressed ? 1 : 0); }

void StyledButton::showFocused(bool focused)
{
    if (focused == pictureFocus_) return;
    pictureFocus_ = focused;
    update();
}

bool StyledButton::showsFocusRing() const { return pictureFocus_ || FocusRings::isShown(*this); }

FocusRing StyledButton::ring() const
{
    const ButtonLook look = currentLook();
    const QRectF shape = buttonRect(QRectF(rect()), look);
    FocusRing ring = focusRing(shape, look.cornerRadius, scheme_);
    // Scaled about the button's centre, as the pressed button is drawn.
    const QPointF centre = shape.center();
    // Does by arithmetic what paintButtonFocusRing does with the painter's transform: with the
    // centre at x 50 and a scale of 0.98, a ring's left edge at -4 moves to -2.92. Radius and
    // width shrink by the same factor.
    ring.rect = QRectF(centre + (ring.rect.topLeft() - centre) * look.scale, ring.rect.size() * look.scale);
    ring.radius *= look.scale;
    ring.width *= look.scale;
    return ring;
}

QSize StyledButton::sizeHint() const
{
    // Uses the look at rest, so a press shrinks the drawing but not the room the layout gives.
    const ButtonLook look = buttonLook(style_, large_, scheme_, true, 0, 0);
    const ButtonContentLayout layout = layoutOf(look, content_, nullptr);
    return QSize(static_cast<int>(std::ceil(layout.width)), static_cast<int>(std::ceil(look.height)));
}

void StyledButton::paintEvent(QPaintEvent*)
{
    const ButtonLook look = currentLook();
    QPainter painter(this);
    // The symbol leads the title: at its right in a right-to-left layout.
    Mirror::mirrorShapes(painter, *this);
    paintButtonBody(painter, buttonRect(QRectF(rect()), look), look, content_);
}

void StyledButton::changeEvent(QEvent* event)
{
    // The look reads isEnabled(), so a change of it needs a repaint; the base class still gets the
    // event afterwards.
    if (event->type() == QEvent::EnabledChange) update();
    QAbstractButton::changeEvent(event);
}

} // namespace Pelloran
