#pragma once

#include "Pelloran/views/writespages/UndefQtSlotsForWrites.h"

#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/rules/writesmodel/WritesRiver.h"
#include "Pelloran/rules/writesmodel/WritesRiverLayout.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>
#include <map>
#include <optional>

class QPainter;

namespace Pelloran {

// Today's writes as a river: the streams stacked and smoothed, an hour grid,
// the present moment dashed at the right edge, particles drifting along each
// band, a glow where each stream flows out now, and name labels. The pointer
// resting on a stream shows a card with that slot's time and bytes; a click
// selects the stream for the page. It animates at up to 30 frames a second
// while its window can be seen and the day has writes, never in a render run
// nor while the person asked for less motion (the particles then stand still).
class WritesRiverView : public QWidget {
public:
    using Kind = WritesRiver::Kind;
    struct Input {
        WritesRiver river;
        std::map<Kind, QColor> colors;
        std::map<Kind, double> rates;
        std::optional<Kind> selected;
    };

    WritesRiverView(Input input, ColorScheme scheme, std::function<void(const Kind&)> select, QWidget* parent = nullptr);

    // The river's rectangle in a view of the given size.
    static RiverRect riverRect(double width, double height);
    // Draws one frame at animation time `t` (seconds), with the pointer at `hover` when it rests on the view.
    static void paintFrame(QPainter& painter, const Input& input, const WritesRiverLayout& layout, ColorScheme scheme,
                           double t, std::optional<RiverPoint> hover, QSizeF size);

    bool animating() const { return timer_.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool animates() const;
    void followAnimation();

    Input input_;
    ColorScheme scheme_;
    std::function<void(const Kind&)> select_;
    std::optional<WritesRiverLayout> layout_;
    std::optional<RiverPoint> hover_;
    QTimer timer_;
    QElapsedTimer clock_;
};

} // namespace Pelloran
