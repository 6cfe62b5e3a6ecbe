#pragma once

#include "Pelloran/state/widgetmodel/HealthEntry.h"
#include "Pelloran/views/widgetviews/WidgetEnvironment.h"

#include <QtCore/QPoint>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

namespace Pelloran {

class WidgetFrame;

// One placed widget on the desktop: a frameless window below the other
// windows, the size of its family, drawing the latest entry through the
// widget views with working buttons and drive links. Dragging it moves it;
// its context menu edits, resizes or removes it, or opens the gallery.
class WidgetWindow : public QWidget {
public:
    struct Actions {
        std::function<void(QPoint)> moved; // where the top-left corner was dropped
        std::function<void()> edit;
        std::function<void(WidgetFamily)> resize;
        std::function<void()> remove;
        std::function<void()> gallery;
    };

    WidgetWindow(WidgetFamily family, WidgetEnvironment environment, Actions actions);

    // Draws an entry (the views are built anew for each).
    void showEntry(const HealthEntry& entry);
    void setFamily(WidgetFamily family);
    void setScheme(ColorScheme scheme);

    WidgetFamily family() const { return family_; }
    const std::optional<HealthEntry>& entry() const { return entry_; }
    WidgetFrame* frame() const { return frame_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void rebuild();
    void watchChildren();

    WidgetFamily family_;
    WidgetEnvironment environment_;
    Actions actions_;
    std::optional<HealthEntry> entry_;
    WidgetFrame* frame_ = nullptr;
    // A drag in progress: where the pointer went down and where the window was then.
    std::optional<QPoint> pressedAt_;
    QPoint startPosition_;
    bool dragging_ = false;
};

} // namespace Pelloran
