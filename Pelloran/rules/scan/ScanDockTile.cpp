#include "Pelloran/rules/scan/ScanDockTile.h"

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
    // The bar alone: a finished scan is the full bar. The dock's badge is a
    // count (the updater's), which a scan never sets nor clears.
    dock_->setProgress(static_cast<double>(progress.percent) / 100.0);
}

void ScanDockTile::show(const std::optional<DockProgress>& progress)
{
    if (progress) set(*progress);
    cancelClear();
    if (!scheduler_) return;
    const std::uint64_t generation = clearGeneration_;
    const auto delay = std::chrono::duration_cast<Support::Duration>(std::chrono::duration<double>(clearSeconds));
    clearTask_ = scheduler_->schedule(delay, [this, alive = std::weak_ptr<bool>(alive_), generation] {
        if (!alive.lock() || generation != clearGeneration_) return;
        clearTask_.reset();
        if (!lastShown_) return;
        lastShown_.reset();
        if (!dock_) return;
        dock_->setProgress(std::nullopt);
    });
}

} // namespace Pelloran
