/*
 * Serves refresh requests that arrive over a local socket and keeps the widget's settings file in
 * step with the preferences. `start` attaches the store, opens the listener, observes the
 * preferences and does the first write and key check. A request then passes from the listener's
 * callback through `toMain` and the gate to the store, and the end of that refresh reloads the
 * widget. The store is held weakly and its pointer is read under the mutex, because `awaitRefresh`
 * may run on another thread.
 */
#include "Pelloran/state/shell/AppRequests.h"

#include "Pelloran/state/shell/WidgetSettings.h"
#include "Platform/Paths.h"
#include "Support/JsonFile.h"
#include "Support/Logger.h"

namespace Pelloran {

namespace {

const Support::Logger& requestsLog()
{
    static const Support::Logger logger{"refresh"};
    return logger;
}

constexpr std::uintmax_t maxWidgetSettingsBytes = 64 * 1024;

} // namespace

std::filesystem::path AppRequests::defaultWidgetSettingsPath() { return WidgetSettings::path(); }

AppRequests::AppRequests(Prefs& prefs, Support::Clock& clock, Hooks hooks, std::filesystem::path widgetSettingsPath,
                         std::filesystem::path requestSocket)
    : prefs_(prefs), clock_(clock), hooks_(std::move(hooks)), widgetSettingsPath_(std::move(widgetSettingsPath)),
      requestSocket_(std::move(requestSocket)), alive_(std::make_shared<bool>(true))
{
}

AppRequests::~AppRequests()
{
    listener_.reset(); // no request arrives from here on
    *alive_ = false;   // and none queued for the main thread runs
    if (prefsObserver_) prefs_.removeObserver(*prefsObserver_);
}

std::shared_ptr<AppRequests::Target> AppRequests::liveStore() const
{
    std::lock_guard lock(storeMutex_);
    return store_.lock();
}

void AppRequests::start(std::shared_ptr<Target> store, const LaunchFacts& facts)
{
    {
        std::lock_guard lock(storeMutex_);
        // The check and the assignment share one lock. Since the pointer is weak, a start after
        // the earlier store has died is accepted and attaches the new one.
        if (!store_.expired() || facts.isRenderLaunch || !store) return;
        store_ = store;
    }

    // The callbacks hold the flag weakly and test both its existence and its value, so one that
    // runs after the destructor returns without touching `this`.
    std::weak_ptr<bool> alive = alive_;
    auto opened = RefreshRequests::Listener::open(requestSocket_, [this, alive] {
        auto request = [this, alive] {
            if (auto living = alive.lock(); living && *living) requestRefresh();
        };
        if (hooks_.toMain) {
            hooks_.toMain(std::move(request));
        } else {
            request();
        }
    });
    if (opened.ok()) {
        listener_ = std::move(opened).value();
    } else {
        // A listener that cannot be opened is not fatal: the settings and the drive keys below are
        // still served.
        requestsLog().error("cannot serve refresh requests: {}", opened.error());
    }

    // A later start with a new store keeps the first observer, so one change of the setting does
    // not write twice.
    if (!prefsObserver_) {
        prefsObserver_ = prefs_.observe([this](Prefs::Setting setting) {
            if (setting == Prefs::Setting::lowSpacePercent) writeWidgetSettings();
        });
    }
    writeWidgetSettings();
    trackShortcutPhrases();
}

void AppRequests::requestRefresh()
{
    // The local shared pointer keeps the store alive for the call. Without a store the request
    // ends before it reaches the gate.
    const auto store = liveStore();
    if (!store) return;
    if (!gate_.pass(clock_.uptime())) return;
    std::weak_ptr<bool> alive = alive_;
    store->refresh([this, alive] {
        if (auto living = alive.lock(); living && *living && hooks_.reloadAllTimelines) hooks_.reloadAllTimelines();
    });
}

std::shared_ptr<AppRequests::Target> AppRequests::awaitRefresh(double timeoutSeconds)
{
    if (timeoutSeconds < 0) return nullptr;
    const auto step = std::chrono::milliseconds(250);
    // Counts its own pauses rather than reading the clock: a timeout of 0 still looks once, and 1
    // looks at 0, 0.25, 0.5, 0.75 and 1 s.
    for (double waited = 0; waited <= timeoutSeconds; waited += 0.25) {
        if (auto store = liveStore(); store && store->hasFinishedRefresh()) return store;
        clock_.sleepFor(step);
    }
    return nullptr;
}

void AppRequests::writeWidgetSettings()
{
    if (auto folder = Platform::Paths::ensurePrivateFolder(widgetSettingsPath_.parent_path()); !folder.ok()) {
        requestsLog().notice("widget settings not written: {}", folder.error());
        return;
    }
    WidgetSettings wanted;
    wanted.lowSpacePercent = WidgetSettings::lowSpacePercentInUse(prefs_.lowSpacePercent());
    // A file that is absent, unreadable or undecodable falls through to the write. Equal settings
    // return early, which spares the widget a reload as well.
    if (const auto existing = Support::JsonFile::readBytes(widgetSettingsPath_, maxWidgetSettingsBytes);
        existing.ok() && existing->has_value()) {
        WidgetSettings stored;
        if (WidgetSettings::decode(**existing, stored) && stored == wanted) return;
    }
    const auto written = Support::JsonFile::writeAtomically(widgetSettingsPath_, wanted.encode());
    if (!written.ok()) {
        requestsLog().notice("widget settings not written: {}", written.error().description);
        return;
    }
    if (hooks_.reloadAllTimelines) hooks_.reloadAllTimelines();
}

void AppRequests::trackShortcutPhrases()
{
    const auto store = liveStore();
    if (!store) return;
    auto keys = store->phraseKeys();
    // The order counts, so a mere reordering is a change. The remembered list starts empty, so a
    // store without visible drives triggers no call at first.
    if (keys == phraseKeys_) return;
    phraseKeys_ = std::move(keys);
    if (hooks_.updateShortcutPhrases) hooks_.updateShortcutPhrases();
}

} // namespace Pelloran
