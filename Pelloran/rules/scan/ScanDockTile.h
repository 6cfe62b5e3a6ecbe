#pragma once

#include "Pelloran/rules/scan/DockProgress.h"
#include "Platform/dock/Dock.h"
#include "Support/Clock.h"

#include <memory>
#include <optional>

namespace Pelloran {

// A scan's progress on the application's launcher entry: the bar, full once
// the scan is done; back to the plain entry 30 s after the last `show`. The
// launcher entry draws its own bar and shows counts only, so the tone has no
// colour there and there is no check mark to draw: a finished scan is the
// full bar, and the entry's count stays the updater's alone (a "1" would read
// as one of something, and clearing it would clear the updater's). A desktop
// without a launcher entry shows nothing. Never touched under tests or in a
// render run. Main thread only.
class ScanDockTile {
public:
    static constexpr double clearSeconds = 30;

    // `scheduler` runs its tasks on the main thread. `touches` false: under
    // tests or in a render run, where the entry is never changed.
    ScanDockTile(Platform::Dock* dock, Support::Scheduler* scheduler, bool touches);
    ~ScanDockTile();
    ScanDockTile(const ScanDockTile&) = delete;
    ScanDockTile& operator=(const ScanDockTile&) = delete;

    // Puts the progress into the entry at once (an equal one is dropped) and
    // cancels a pending clear.
    void set(const DockProgress& progress);
    // Sets a present progress, then (re)starts the 30 s clear.
    void show(const std::optional<DockProgress>& progress);

    // The entry, once the application has made it.
    void setDock(Platform::Dock* dock) { dock_ = dock; }
    // Whether the progress put here is seen: an entry the desktop shows.
    bool showsProgress() const { return dock_ && dock_->showsProgress(); }

    const std::optional<DockProgress>& lastShown() const { return lastShown_; }
    bool clearPending() const { return clearTask_.has_value(); }

private:
    void cancelClear();

    Platform::Dock* dock_;
    Support::Scheduler* scheduler_;
    bool touches_;
    std::optional<DockProgress> lastShown_;
    std::optional<Support::Scheduler::TaskId> clearTask_;
    std::uint64_t clearGeneration_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace Pelloran
