#pragma once

#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/state/widgetmodel/HealthEntry.h"
#include "Pelloran/state/widgetmodel/WidgetTimeline.h"
#include "PelloranWidget/PlacedWidgets.h"
#include "PelloranWidget/WidgetDriveChoices.h"
#include "Support/Clock.h"

#include <QtCore/QPoint>
#include <QtCore/QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

class WidgetConfigurationDialog;
class WidgetGallery;
class WidgetWindow;

// The widget process's heart: one window per placed widget, each drawing the
// one entry of its timeline. All timelines are built together, in a round,
// off the main thread: at start, when an entry's reload date (its date plus
// 15 minutes) comes, when the application asks for a reload, and when a
// widget is added or its settings change. A round reads the drives at most
// once, whatever number of widgets needs the widget's own reading. The
// placed widgets are saved whenever one is added, moved, resized, set up or
// removed. Main thread only.
class WidgetHost {
public:
    struct Services {
        Support::Clock* clock = nullptr;
        Support::Scheduler* scheduler = nullptr;
        // The readers of one round, given that round's own reading of the drives.
        std::function<WidgetTimeline::Sources(std::function<std::vector<DriveSummary>()> readDrives)> sources;
        std::function<std::vector<DriveSummary>()> readDrives;
        // Runs work away from the main thread, and work on the main thread later.
        std::function<void(std::function<void()>)> background;
        std::function<void(std::function<void()>)> toMain;
        // The widgets' colours and how their buttons reach the application.
        ColorScheme scheme = ColorScheme::dark;
        std::function<void()> askRefresh;
        std::function<void(const std::string&)> openLink;
        // Whether windows are shown (tests keep them built but hidden).
        bool showsWindows = true;
        // Where new widgets go: the desktop's free area.
        std::function<QRect()> desktopArea;
        std::function<std::string()> newIdentifier;
    };

    WidgetHost(Services services, PlacedWidgets& placed);
    ~WidgetHost();
    WidgetHost(const WidgetHost&) = delete;
    WidgetHost& operator=(const WidgetHost&) = delete;

    // Opens a window for each placed widget and builds the first round.
    void start();
    // Builds every timeline again now (a round running now is followed by one more).
    void reloadAllTimelines();

    std::string addWidget(WidgetFamily family);
    void removeWidget(const std::string& id);
    void configure(const std::string& id, const DriveWidgetIntent& intent);
    void resize(const std::string& id, WidgetFamily family);
    void moveWidget(const std::string& id, QPoint topLeft);
    void setScheme(ColorScheme scheme);

    // The settings of a widget, with the drives the picker offers once they are read.
    WidgetConfigurationDialog* editWidget(const std::string& id);
    WidgetGallery* showGallery();

    // The entry a widget shows now; nothing before its first round ended.
    std::optional<HealthEntry> entry(const std::string& id) const;
    WidgetWindow* window(const std::string& id) const;
    // When the next round is due by the clock.
    std::optional<Support::Date> nextReload() const { return nextReload_; }
    int finishedRounds() const { return finishedRounds_; }

    // The last widget was removed (the process may end).
    std::function<void()> lastWidgetRemoved;

private:
    void openWindow(const PlacedWidget& widget);
    void startRound();
    void finishRound(std::map<std::string, std::pair<HealthEntry, Support::Date>> built);
    void scheduleNext(Support::Date due);
    void save() const;

    Services services_;
    PlacedWidgets& placed_;
    std::map<std::string, QPointer<WidgetWindow>> windows_;
    std::map<std::string, HealthEntry> entries_;
    bool roundRunning_ = false;
    bool roundPending_ = false;
    int finishedRounds_ = 0;
    std::optional<Support::Date> nextReload_;
    std::optional<Support::Scheduler::TaskId> scheduled_;
    QPointer<WidgetGallery> gallery_;
    // Work posted back to the main thread finds the host gone after this dies.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace Pelloran
