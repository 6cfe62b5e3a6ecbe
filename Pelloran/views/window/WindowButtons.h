#pragma once

#include "Pelloran/views/kit/AnimatedValue.h"
#include "Pelloran/views/kit/ColorScheme.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include <array>
#include <functional>
#include <optional>

namespace Pelloran {

// The window's own close, minimise and full-screen buttons, drawn in place of
// the system's: three 12-pt circles 8 pt apart, lit in red, yellow and green
// while the window is active and the pointer is over the window, with their
// glyphs only while the pointer is over the row itself. An inactive window
// never lights them.
class WindowButtons : public QWidget {
public:
    static constexpr int side = 12;
    static constexpr int spacing = 8;

    enum class Action { close, minimize, fullScreen };

    WindowButtons(bool allowsZoom, ColorScheme scheme, QWidget* parent = nullptr);

    void setWindowHovered(bool hovered);
    void setColorScheme(ColorScheme scheme);
    bool windowHovered() const { return windowHovered_; }
    bool rowHovered() const { return hovered_; }
    // Lit: the pointer is over the window or the row, and the window is active.
    bool isLit() const;
    QAbstractButton* button(Action action) const { return buttons_[static_cast<std::size_t>(action)]; }

    // For tests and render runs: the states the pointer and the desktop give.
    void showRowHovered(bool hovered);
    void showActive(std::optional<bool> active);

    // What a click does to the window it acts on (the active one, else the main one).
    static void perform(Action action, QWidget& window);

    QSize sizeHint() const override;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class WindowButton;
    void relight();

    bool allowsZoom_;
    ColorScheme scheme_;
    bool windowHovered_ = false;
    bool hovered_ = false;
    std::optional<bool> activeOverride_;
    AnimatedValue lit_;
    std::array<QAbstractButton*, 3> buttons_{};
};

} // namespace Pelloran
