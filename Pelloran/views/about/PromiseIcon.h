#pragma once

#include <QtWidgets/QWidget>

#include <cstdint>

class QPainter;
class QPainterPath;

namespace Pelloran {

// The line icon at the top of each promise card of the About page: an eye
// (Reads only), a laptop with a padlock (Stays on your Mac), an open hand
// (Hands off). Stroked paths on a 24-unit grid scaled by the width alone,
// in the brand gradient from the top-left to the bottom-right corner; the
// same in both themes.
class PromiseIcon : public QWidget {
public:
    enum class Kind : std::uint8_t { eye, local, hand };

    explicit PromiseIcon(Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }

    // The icon's path for a canvas `width` wide (one grid unit is width / 24).
    static QPainterPath path(Kind kind, double width);
    // Strokes it into a canvas of the given size, from its top-left corner.
    static void paint(QPainter& painter, Kind kind, const QSizeF& size);

    QSize sizeHint() const override { return QSize(28, 28); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind kind_;
};

} // namespace Pelloran
