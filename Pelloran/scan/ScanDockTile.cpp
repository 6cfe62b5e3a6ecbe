/*
 * Mirrors a scan's progress on the Dock tile as a bar and a badge, and clears both a set delay
 * after the latest `show`. A changed progress, a new `show` or the destructor goes through
 * `cancelClear`, so at most one clearing is pending.
 */
#include "Pelloran/scan/ScanDockTile.h"

namespace Pelloran {

ScanDockTile::ScanDockTile(Platform::Dock* dock, Support::Scheduler* scheduler, bool touches)
    : dock_(dock), scheduler_(scheduler), touches_(touches)
{
}

ScanDockTile::~ScanDockTile() { cancelClear(); }

void ScanDockTile::cancelClear()
{
    ++clearGeneration_;
    if (clearTask_ && scheduler_) scheduler_->cancel(*clearTask_);
    clearTask_.reset();
}

void ScanDockTile::set(const DockProgress& progress)
{
    if (lastShown_ == progress) return;
    if (!touches_) return;
    lastShown_ = progress;
    cancelClear();
    if (!dock_) return;
    dock_->setProgress(static_cast<double>(progress.percent) / 100.0);
    dock_->setBadge(progress.done ? std::optional<std::string>("1") : std::nullopt);
}

void ScanDockTile::show(const std::optional<DockProgress>& progress)
{
    if (progress) set(*progress);
    cancelClear();
    if (!scheduler_) return;
    const std::uint64_t generation = clearGeneration_;
    const auto delay = std::chrono::duration_cast<Support::Duration>(std::chrono::duration<double>(clearSeconds));
    clearTask_ = scheduler_->schedule(delay, [this, alive = std::weak_ptr<bool>(alive_), generation] {
        // The weak pointer is tested first because the generation can be read only while the tile
        // lives. A differing generation marks a clearing that was cancelled or replaced, which
        // must not wipe newer progress.
        if (!alive.lock() || generation != clearGeneration_) return;
        clearTask_.reset();
        if (!lastShown_) return;
        lastShown_.reset();
        if (!dock_) return;
        dock_->setProgress(std::nullopt);
        dock_->setBadge(std::nullopt);
    });
}

} // namespace Pelloran
