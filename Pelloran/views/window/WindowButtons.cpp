/*
 * Draws three round window buttons in one row and carries out their clicks. The row holds the
 * hover and active state; a change to it goes through relight, which moves the shared lit_ value
 * and repaints the buttons, and each button reads that value and the row's flags while painting. A
 * click finds its target window at click time and hands it to perform. The item table, the labels
 * and the buttons_ array share one index order, which has to match the Action enum.
 */
#include "Pelloran/views/window/WindowButtons.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/ButtonLook.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Pelloran/views/window/WindowMetrics.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>

namespace Pelloran {

namespace {

struct Item {
    QColor color;
    const char* labelKey;
    WindowButtons::Action action;
};

const std::array<Item, 3>& items()
{
    // Rows stand in the order of the Action enum, because button() turns an Action into an index
    // of buttons_, which is filled from this table. Reordering one without the other makes
    // button() return the wrong one.
    static const std::array<Item, 3> table{{
        {srgb(255, 95, 87), "Close", WindowButtons::Action::close},
        {srgb(254, 188, 46), "Minimize", WindowButtons::Action::minimize},
        {srgb(40, 200, 64), "Full Screen", WindowButtons::Action::fullScreen},
    }};
    return table;
}

// The labels are looked up once and kept.
const QString& label(std::size_t index)
{
    static const std::array<QString, 3> labels{QString::fromStdString(text(items()[0].labelKey)),
                                               QString::fromStdString(text(items()[1].labelKey)),
                                               QString::fromStdString(text(items()[2].labelKey))};
    return labels[index];
}

// Coordinates are for a 12-pt circle centred on (6, 6): the cross runs 2.4 pt each way from the
// centre and the bars 3 pt. They don't scale, so a new `side` needs new numbers here.
QPainterPath glyph(WindowButtons::Action action)
{
    QPainterPath path;
    switch (action) {
    case WindowButtons::Action::close:
        path.moveTo(3.6, 3.6);
        path.lineTo(8.4, 8.4);
        path.moveTo(8.4, 3.6);
        path.lineTo(3.6, 8.4);
        break;
    case WindowButtons::Action::minimize:
        path.moveTo(3, 6);
        path.lineTo(9, 6);
        break;
    case WindowButtons::Action::fullScreen:
        path.moveTo(3, 6);
        path.lineTo(9, 6);
        path.moveTo(6, 3);
        path.lineTo(6, 9);
        break;
    }
    return path;
}

} // namespace

class WindowButton : public QAbstractButton {
public:
    WindowButton(WindowButtons& row, std::size_t index) : QAbstractButton(&row), row_(row), index_(index)
    {
        setFixedSize(WindowButtons::side, WindowButtons::side);
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(label(index));
        setCursor(Qt::ArrowCursor);
    }

protected:
    // Only the circle takes clicks.
    bool hitButton(const QPoint& pos) const override
    {
        // With a side of 12 the centre is (6, 6) and the radius 6. A press at (1, 1) has a squared
        // distance of 50, above 36, and misses; one at (2, 2) gives 32 and hits.
        const QPointF centre(width() / 2.0, height() / 2.0);
        const QPointF offset = QPointF(pos) - centre;
        return offset.x() * offset.x() + offset.y() * offset.y() <= (width() / 2.0) * (width() / 2.0);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled()) painter.setOpacity(0.5);
        const Palette palette(row_.scheme_);
        const Item& item = items()[index_];
        const double lit = row_.lit_.value();
        const QRectF circle(0, 0, WindowButtons::side, WindowButtons::side);
        painter.setPen(Qt::NoPen);
        painter.setBrush(mixed(palette.inkFaint, item.color, lit));
        painter.drawEllipse(circle);
        // The rim: a 0.5-pt stroke inside the circle.
        const QColor rim = row_.scheme_ == ColorScheme::dark ? srgb(255, 255, 255, 0.14) : srgb(0, 0, 0, 0.15);
        painter.setPen(QPen(rim, 0.5));
        painter.setBrush(Qt::NoBrush);
        // A stroke is centred on its path, so moving in by half the 0.5 pen width puts its outer
        // edge on the circle's edge.
        painter.drawEllipse(circle.adjusted(0.25, 0.25, -0.25, -0.25));
        // The glyph follows the flags and not the eased value, so it appears at once while the
        // colour is still fading.
        if (row_.isLit() && row_.hovered_) {
            painter.setPen(QPen(srgb(0, 0, 0, 0.55), 1.1, Qt::SolidLine, Qt::RoundCap));
            painter.drawPath(glyph(item.action));
        }
    }

private:
    WindowButtons& row_;
    std::size_t index_;
};

WindowButtons::WindowButtons(bool allowsZoom, ColorScheme scheme, QWidget* parent)
    : QWidget(parent), allowsZoom_(allowsZoom), scheme_(scheme), lit_(0, [this] {
          // Slots are null until the constructor's loop has filled them.
          for (auto* button : buttons_) {
              if (button) button->update();
          }
      })
{
    setAttribute(Qt::WA_Hover);
    for (std::size_t index = 0; index < buttons_.size(); ++index) {
        auto* button = new WindowButton(*this, index);
        button->move(static_cast<int>(index) * (side + spacing), 0);
        const Action action = items()[index].action;
        connect(button, &QAbstractButton::clicked, this, [action] {
            // The target is looked up at each click, so the row keeps no pointer to a window that
            // may be gone. With neither an active nor a recorded window the click does nothing.
            QWidget* target = QApplication::activeWindow();
            if (!target) target = WindowMetrics::shared().window();
            if (target) perform(action, *target);
        });
        buttons_[index] = button;
    }
    // Index 2 is full screen. When disabled it gives no clicks and is painted at half opacity.
    buttons_[2]->setEnabled(allowsZoom_);
    setFixedSize(sizeHint());
}

// Three sides and two gaps: 3 * 12 + 2 * 8 = 52 wide, 12 high.
QSize WindowButtons::sizeHint() const { return QSize(3 * side + 2 * spacing, side); }

bool WindowButtons::isLit() const
{
    // An override set through showActive wins over the real window state, also when it holds
    // false.
    const bool active = activeOverride_ ? *activeOverride_ : (window() && window()->isActiveWindow());
    return (windowHovered_ || hovered_) && active;
}

void WindowButtons::relight()
{
    if (RenderRun::active()) lit_.set(isLit() ? 1 : 0); // drawn in its final state at once
    else lit_.animateTo(isLit() ? 1 : 0, Motion::quick);
    // Needed even when lit_ does not move: as the pointer goes from the window onto the row the
    // value stays 1, yet the glyphs must appear.
    for (auto* button : buttons_) button->update();
}

void WindowButtons::setWindowHovered(bool hovered)
{
    if (windowHovered_ == hovered) return;
    windowHovered_ = hovered;
    relight();
}

void WindowButtons::setColorScheme(ColorScheme scheme)
{
    scheme_ = scheme;
    for (auto* button : buttons_) button->update();
}

void WindowButtons::showRowHovered(bool hovered)
{
    hovered_ = hovered;
    relight();
}

void WindowButtons::showActive(std::optional<bool> active)
{
    activeOverride_ = active;
    relight();
}

void WindowButtons::enterEvent(QEnterEvent*) { showRowHovered(true); }
void WindowButtons::leaveEvent(QEvent*) { showRowHovered(false); }

bool WindowButtons::event(QEvent* event)
{
    // Qt sends these to the widgets inside a window too, so the row follows activation without a
    // link to its window.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) relight();
    return QWidget::event(event);
}

void WindowButtons::perform(Action action, QWidget& window)
{
    switch (action) {
    case Action::close: window.close(); break;
    case Action::minimize: window.showMinimized(); break;
    case Action::fullScreen:
        if (window.isFullScreen()) window.showNormal();
        else window.showFullScreen();
        break;
    }
}

} // namespace Pelloran
