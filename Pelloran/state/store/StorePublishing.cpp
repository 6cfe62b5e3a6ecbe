#include "Pelloran/rules/model/SharedFiles.h"
#include "Pelloran/state/shell/Prefs.h"
#include "Pelloran/state/store/DriveStore.h"

#include <algorithm>

namespace Pelloran {

// The files are written on background work: each is flushed to disk, which
// can hold up the window for tens of milliseconds on a busy disk. Writes go
// one at a time, and one that a newer publication has overtaken is skipped.
// The widgets reload once the files they read are in place.
void DriveStore::publishSharedState()
{
    const Support::Date now = env_.clock->now();
    const bool reload = widgetGate_.shouldReload(drives(), now);
    changed(Field::widgetGate);
    const std::uint64_t number = ++publisher_->latest;
    auto publish = [publisher = publisher_, number, drives = allDrives_,
                    hidden = env_.prefs ? env_.prefs->hiddenDrives() : std::vector<std::string>{},
                    away = usbUnreturned_, now] {
        std::lock_guard lock(publisher->mutex);
        if (publisher->latest != number) return std::optional<SharedFiles::Published>();
        return std::optional<SharedFiles::Published>(SharedFiles::publish(drives, hidden, away, now));
    };
    const auto landed = [this, reload, number](std::optional<SharedFiles::Published> done) {
        if ((reload || (done && done->hiddenWritten)) && env_.reloadWidgetTimelines) env_.reloadWidgetTimelines();
        // A write skipped for a newer publication: that one's landing lets the waiters go.
        if (done) {
            knownRecords_.clear();
            for (auto& [key, entry] : done->known.entries) knownRecords_.push_back(std::move(entry.drive));
            published(number);
        }
    };
    if (!env_.background || !env_.queue) {
        landed(publish());
        return;
    }
    std::weak_ptr<Alive> alive = alive_;
    auto* queue = env_.queue;
    env_.background->run([alive, queue, publish = std::move(publish), landed] {
        auto done = publish();
        queue->post([alive, done = std::move(done), landed]() mutable {
            if (alive.lock()) landed(std::move(done));
        });
    });
}

void DriveStore::afterPublished(std::function<void()> done)
{
    if (!done) return;
    const std::uint64_t wanted = publisher_->latest;
    if (wanted <= publishedThrough_) {
        done();
        return;
    }
    publishedWaiters_.emplace_back(wanted, std::move(done));
}

void DriveStore::published(std::uint64_t number)
{
    publishedThrough_ = std::max(publishedThrough_, number);
    std::vector<std::function<void()>> due;
    std::erase_if(publishedWaiters_, [&](auto& waiter) {
        if (waiter.first > publishedThrough_) return false;
        due.push_back(std::move(waiter.second));
        return true;
    });
    for (auto& done : due) done();
}

void DriveStore::clearSharedStateAndReloadWidgets(bool restarting)
{
    if (!restarting) {
        // After a write under way, and before any that has not started.
        ++publisher_->latest;
        std::lock_guard lock(publisher_->mutex);
        SharedFiles::removeSnapshot();
    }
    if (env_.saveWrites) env_.saveWrites();
    if (env_.reloadWidgetTimelines) env_.reloadWidgetTimelines();
}

} // namespace Pelloran
