/*
 * Keeps a window for each placed widget and fills the windows in rounds. startRound() copies the
 * widgets' choices, a background task builds an entry for each, and toMain brings the results to
 * finishRound(), which shows them and schedules the next round for the earliest reload date. The
 * background task works on copies and never reads the host's own maps. Windows and entries are
 * found by widget id, so a result or callback that comes late for a removed widget is simply
 * ignored. Changes to the placed widgets are saved at once; adding or configuring one also starts
 * a round.
 */
#include "PelloranWidget/WidgetHost.h"

#include "Pelloran/views/widgetviews/WidgetFrame.h"
#include "PelloranWidget/HealthProvider.h"
#include "PelloranWidget/PelloranHealthWidget.h"
#include "PelloranWidget/WidgetConfigurationDialog.h"
#include "PelloranWidget/WidgetGallery.h"
#include "PelloranWidget/WidgetWindow.h"
#include "Support/Logger.h"

#include <QtCore/QRect>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <algorithm>
#include <mutex>

namespace Pelloran {

namespace {

const Support::Logger& hostLog()
{
    static const Support::Logger logger{"widget"};
    return logger;
}

// Reads the drives the first time a round asks and hands the same reading to
// every widget of the round after that.
class RoundReading {
public:
    explicit RoundReading(std::function<std::vector<DriveSummary>()> read) : read_(std::move(read)) {}
    std::vector<DriveSummary> drives()
    {
        // Callers that arrive during the reading wait for it and get the same list. When nobody in
        // the round asks, the drives are not read at all.
        std::call_once(once_, [this] {
            if (read_) drives_ = read_();
        });
        return drives_;
    }

private:
    std::function<std::vector<DriveSummary>()> read_;
    std::once_flag once_;
    std::vector<DriveSummary> drives_;
};

constexpr int placementGap = 16;

} // namespace

WidgetHost::WidgetHost(Services services, PlacedWidgets& placed) : services_(std::move(services)), placed_(placed) {}

WidgetHost::~WidgetHost()
{
    // The windows' callbacks hold a pointer to this host, so the windows go with it. Those already
    // destroyed have become null, and deleting null does nothing.
    if (scheduled_) services_.scheduler->cancel(*scheduled_);
    for (auto& [id, window] : windows_) delete window.data();
    delete gallery_.data();
}

void WidgetHost::start()
{
    for (const auto& widget : placed_.widgets()) {
        // Widgets that already have a window are passed over, so starting again does not open a
        // second one.
        if (!windows_.count(widget.id)) openWindow(widget);
    }
    startRound();
}

void WidgetHost::openWindow(const PlacedWidget& widget)
{
    WidgetEnvironment environment;
    environment.scheme = services_.scheme;
    environment.controls = true;
    environment.rowLinks = true;
    environment.openLink = services_.openLink;
    environment.refresh = services_.askRefresh;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) environment.displayScale = screen->devicePixelRatio();
    const std::string id = widget.id;
    WidgetWindow::Actions actions;
    // The callbacks carry the id, not a reference to the widget: the list may move its elements
    // when one is added or removed.
    actions.moved = [this, id](QPoint topLeft) { moveWidget(id, topLeft); };
    actions.edit = [this, id] { editWidget(id); };
    actions.resize = [this, id](WidgetFamily family) { resize(id, family); };
    actions.remove = [this, id] { removeWidget(id); };
    actions.gallery = [this] { showGallery(); };
    auto* window = new WidgetWindow(widget.family, environment, actions);
    window->move(widget.x, widget.y);
    // Until its first entry, a widget shows the preview's look with the person's choice.
    HealthEntry waiting = HealthProvider::placeholder();
    waiting.choice = widget.configuration.choice();
    // An entry that a round has already built for this id takes the place of the sample.
    if (const auto found = entries_.find(id); found != entries_.end()) waiting = found->second;
    window->showEntry(waiting);
    windows_[id] = window;
    if (services_.showsWindows) window->show();
}

void WidgetHost::reloadAllTimelines() { startRound(); }

void WidgetHost::startRound()
{
    // One round runs at a time. Requests made meanwhile collapse into one flag: three calls during
    // a round lead to one further round, which sees all the changes.
    if (roundRunning_) {
        roundPending_ = true;
        return;
    }
    if (placed_.widgets().empty()) return;
    roundRunning_ = true;
    std::vector<std::pair<std::string, WidgetChoice>> choices;
    // Copied here because the list may change while the background task runs.
    for (const auto& widget : placed_.widgets()) choices.emplace_back(widget.id, widget.configuration.choice());
    auto reading = std::make_shared<RoundReading>(services_.readDrives);
    const auto sources = services_.sources([reading] { return reading->drives(); });
    // Expires with the host. The check in the toMain callback comes before `this` is used, so a
    // round that outlives the host is dropped.
    std::weak_ptr<int> alive = alive_;
    auto toMain = services_.toMain;
    services_.background([this, alive, toMain, sources, choices = std::move(choices)] {
        std::map<std::string, std::pair<HealthEntry, Support::Date>> built;
        for (const auto& [id, choice] : choices) {
            auto timeline = HealthProvider::timeline(choice, sources);
            built.emplace(id, std::make_pair(std::move(timeline.entry), timeline.reloadDate));
        }
        toMain([this, alive, built = std::move(built)]() mutable {
            if (alive.expired()) return;
            finishRound(std::move(built));
        });
    });
}

void WidgetHost::finishRound(std::map<std::string, std::pair<HealthEntry, Support::Date>> built)
{
    // Cleared first: the startRound() at the end would otherwise only set the pending flag again,
    // and no round would follow.
    roundRunning_ = false;
    ++finishedRounds_;
    std::optional<Support::Date> due;
    for (auto& [id, timeline] : built) {
        // A widget removed while the round ran has nothing to show it in.
        if (!placed_.find(id)) continue;
        // The earliest date counts for all the widgets: with 10:05 and 10:20 the whole round is
        // repeated at 10:05.
        due = due ? std::min(*due, timeline.second) : timeline.second;
        entries_[id] = timeline.first;
        if (const auto found = windows_.find(id); found != windows_.end() && found->second) {
            found->second->showEntry(timeline.first);
        }
    }
    if (due) scheduleNext(*due);
    if (roundPending_) {
        roundPending_ = false;
        startRound();
    }
}

void WidgetHost::scheduleNext(Support::Date due)
{
    // At most one timer is waiting, so a new date replaces the old one.
    if (scheduled_) services_.scheduler->cancel(*scheduled_);
    nextReload_ = due;
    // A date already past gives no delay: 30 seconds late would be -30 and becomes 0.
    const auto delay = std::max(Support::Duration::zero(),
                                std::chrono::duration_cast<Support::Duration>(due - services_.clock->now()));
    std::weak_ptr<int> alive = alive_;
    auto toMain = services_.toMain;
    scheduled_ = services_.scheduler->schedule(delay, [this, alive, toMain] {
        toMain([this, alive] {
            if (alive.expired()) return;
            // This timer has fired, so its handle is dropped before scheduleNext() could try to
            // cancel it.
            scheduled_.reset();
            startRound();
        });
    });
}

std::string WidgetHost::addWidget(WidgetFamily family)
{
    PlacedWidget widget;
    widget.id = services_.newIdentifier ? services_.newIdentifier() : std::to_string(placed_.widgets().size() + 1);
    widget.family = family;
    // New widgets line up down the right side of the desktop, below those already there.
    const QRect area = services_.desktopArea ? services_.desktopArea() : QRect(0, 0, 1280, 800);
    const QSize size = WidgetFrame::familySize(family);
    // Finds the lowest bottom edge among the widgets, wherever they sit across the desktop. With
    // the area's top at 0 and one widget 170 high at y 16, y goes from 16 to 16 + 170 + 16 = 202.
    int y = area.top() + placementGap;
    for (const auto& each : placed_.widgets()) {
        y = std::max(y, each.y + WidgetFrame::familySize(each.family).height() + placementGap);
    }
    // A widget that would reach below the area goes to the top of the column instead.
    if (y + size.height() > area.bottom()) y = area.top() + placementGap;
    // QRect::right() is left + width - 1. In the default area of 1280 a widget 170 wide gets x =
    // 1279 - 170 - 16 = 1093.
    widget.x = area.right() - size.width() - placementGap;
    widget.y = y;
    // Added to the list before the round starts, so that the round builds an entry for it too.
    placed_.widgets().push_back(widget);
    save();
    hostLog().notice("placed a {} widget", PelloranHealthWidget::familyRawValue(family));
    openWindow(widget);
    startRound();
    return widget.id;
}

void WidgetHost::removeWidget(const std::string& id)
{
    placed_.remove(id);
    entries_.erase(id);
    if (const auto found = windows_.find(id); found != windows_.end()) {
        // Later: the removal may come from the window's own menu.
        if (found->second) found->second->deleteLater();
        windows_.erase(found);
    }
    save();
    // Called last, when the list, the windows and the save are already done with the removed
    // widget.
    if (placed_.widgets().empty() && lastWidgetRemoved) lastWidgetRemoved();
}

void WidgetHost::configure(const std::string& id, const DriveWidgetIntent& intent)
{
    auto* widget = placed_.find(id);
    // The settings dialog may still be open when its widget is removed; its "Done" then changes
    // nothing.
    if (!widget) return;
    widget->configuration = intent;
    save();
    startRound();
}

void WidgetHost::resize(const std::string& id, WidgetFamily family)
{
    auto* widget = placed_.find(id);
    // Choosing the present size again neither writes the file nor touches the window.
    if (!widget || widget->family == family) return;
    widget->family = family;
    save();
    if (const auto found = windows_.find(id); found != windows_.end() && found->second) found->second->setFamily(family);
}

void WidgetHost::moveWidget(const std::string& id, QPoint topLeft)
{
    auto* widget = placed_.find(id);
    if (!widget) return;
    widget->x = topLeft.x();
    widget->y = topLeft.y();
    save();
    // Moves the window as well, so a position that did not come from dragging shows at once.
    if (const auto found = windows_.find(id); found != windows_.end() && found->second) found->second->move(topLeft);
}

void WidgetHost::setScheme(ColorScheme scheme)
{
    // Kept in the services too, because windows and galleries opened later take their scheme from
    // there.
    services_.scheme = scheme;
    for (auto& [id, window] : windows_) {
        if (window) window->setScheme(scheme);
    }
}

WidgetConfigurationDialog* WidgetHost::editWidget(const std::string& id)
{
    const auto* widget = placed_.find(id);
    if (!widget) return nullptr;
    auto* dialog = new WidgetConfigurationDialog(widget->family, widget->configuration,
                                                 [this, id](const DriveWidgetIntent& intent) { configure(id, intent); });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog deletes itself on closing, perhaps before the drive list arrives; this pointer
    // then turns null and the list is dropped.
    QPointer<WidgetConfigurationDialog> guarded = dialog;
    // The picker's list may need a reading of the drives: asked away from the main thread.
    auto reading = std::make_shared<RoundReading>(services_.readDrives);
    const auto sources = services_.sources([reading] { return reading->drives(); });
    auto toMain = services_.toMain;
    // Captures the dialog's guard and copies, not the host, so it needs no check that the host is
    // still alive.
    services_.background([guarded, sources, toMain] {
        auto choices = WidgetTimeline::driveChoices(sources);
        toMain([guarded, choices = std::move(choices)] {
            if (guarded) guarded->setDriveChoices(choices);
        });
    });
    if (services_.showsWindows) dialog->show();
    return dialog;
}

WidgetGallery* WidgetHost::showGallery()
{
    // An open gallery is brought forward again. A closed one has deleted itself and left the
    // pointer null, so a new one is made.
    if (!gallery_) {
        gallery_ = new WidgetGallery(services_.scheme, [this](WidgetFamily family) { addWidget(family); });
        gallery_->setAttribute(Qt::WA_DeleteOnClose);
        // Leaving the gallery without adding anything, while no widget is placed, is reported just
        // like the removal of the last widget.
        QObject::connect(gallery_.data(), &QDialog::rejected, gallery_.data(), [this] {
            if (placed_.widgets().empty() && lastWidgetRemoved) lastWidgetRemoved();
        });
    }
    if (services_.showsWindows) {
        gallery_->show();
        gallery_->raise();
        gallery_->activateWindow();
    }
    return gallery_;
}

std::optional<HealthEntry> WidgetHost::entry(const std::string& id) const
{
    const auto found = entries_.find(id);
    // Nothing until a round has built the widget's first entry.
    if (found == entries_.end()) return std::nullopt;
    return found->second;
}

WidgetWindow* WidgetHost::window(const std::string& id) const
{
    const auto found = windows_.find(id);
    return found == windows_.end() ? nullptr : found->second.data();
}

// The result can be dropped: a failed write is already logged, and the change stays in the list
// for the next save.
void WidgetHost::save() const { (void)placed_.save(); }

} // namespace Pelloran
