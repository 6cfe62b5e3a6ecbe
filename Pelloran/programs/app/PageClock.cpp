#include "Pelloran/programs/app/PageClock.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <chrono>
#include <memory>
#include <optional>

namespace Pelloran {

namespace {

constexpr Support::Duration tickInterval = std::chrono::seconds(1);

struct Ticking {
    Support::Scheduler& scheduler;
    QPointer<QWidget> page;
    std::function<void()> tick;
    std::optional<Support::Scheduler::TaskId> next;
};

void scheduleNext(const std::shared_ptr<Ticking>& ticking)
{
    ticking->next = ticking->scheduler.schedule(tickInterval, [weak = std::weak_ptr<Ticking>(ticking)] {
        const auto alive = weak.lock();
        if (!alive || !alive->page) return;
        alive->next.reset();
        // A page off screen says nothing; it is told the time at its first second back on screen.
        if (alive->page->isVisible()) alive->tick();
        scheduleNext(alive);
    });
}

} // namespace

void followTheClock(Support::Scheduler& scheduler, QWidget& page, std::function<void()> tick)
{
    auto ticking = std::make_shared<Ticking>(Ticking{scheduler, &page, std::move(tick), std::nullopt});
    scheduleNext(ticking);
    // The page holds the ticking; when it goes, so does the next tick.
    QObject::connect(&page, &QObject::destroyed, [ticking] {
        if (ticking->next) ticking->scheduler.cancel(*ticking->next);
        ticking->next.reset();
    });
}

} // namespace Pelloran
