#pragma once

#include "DriveKit/scan/Result.h"
#include "Pelloran/rules/scan/ScanDockTile.h"
#include "Pelloran/rules/scan/ScanUsage.h"
#include "Platform/system/OwnUsage.h"
#include "Support/Clock.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace Pelloran {

// What a running surface scan keeps that belongs to no one drive: the
// application's own processor and memory use, sampled every second while a
// scan runs; the application-wide "a scan runs" flag the dock policy keeps
// the application shown for; the launcher entry's progress; and the requests
// to bring the scan into view. The drive store holds one for its whole life.
// Main thread only.
class ScanSession {
public:
    static constexpr double sampleSeconds = 1.0;
    // A sample no more than this long after the last good reading is not taken.
    static constexpr double shortestSampleSeconds = 0.2;

    struct Services {
        Support::Scheduler* scheduler = nullptr; // runs its tasks on the main thread; none: no sampling
        ScanDockTile* tile = nullptr;            // none: no launcher entry
        // Told when the application-wide flag changes (the dock policy then updates).
        std::function<void(bool scanRunning)> scanRunningChanged;
        // One reading of the process's own use (Platform::OwnUsage::read when empty).
        std::function<std::optional<Platform::OwnUsage>()> read;
        // Asks the Health data page to open on its tests tab.
        std::function<void()> showTestsTab;
    };
    using ObserverId = std::uint64_t;

    explicit ScanSession(Services services);
    ~ScanSession();
    ScanSession(const ScanSession&) = delete;
    ScanSession& operator=(const ScanSession&) = delete;

    // A scan begins: the flag goes up, the usage is cleared, the sampler (re)starts.
    void start();
    // A scan ended: the entry shows the result's final progress (or keeps
    // what it shows) and clears 30 s later; when no scan runs any more the
    // sampler stops and the flag goes down.
    void update(const std::optional<DriveKit::SurfaceScan::Result>& result, bool running);
    // A progress report of a running scan, put into the launcher entry when reads are planned.
    void progress(const DriveKit::SurfaceScan::Result& result);
    // Asks the main window to show the scan: the tests tab, and one more request.
    void requestShow();

    const ScanUsage& usage() const { return usage_; }
    std::int64_t showRequests() const { return showRequests_; }
    bool scanRunning() const { return scanRunning_; }
    bool sampling() const { return sampler_.has_value(); }
    // Adds a sample (the demonstration's, and the sampler's own).
    void appendUsage(double cpuPercent, std::uint64_t memoryBytes);
    // Shows a usage whole, in place of the samples kept (a film plays samples of its own).
    void setUsage(ScanUsage usage);

    // Told after `usage` or `showRequests` changed.
    ObserverId observe(std::function<void()> changed);
    void unobserve(ObserverId id);

private:
    void setScanRunning(bool running);
    void scheduleSample(std::uint64_t generation);
    void sample(std::uint64_t generation);
    void stopSampler();
    void tell();

    Services services_;
    ScanUsage usage_;
    std::int64_t showRequests_ = 0;
    bool scanRunning_ = false;
    std::optional<Support::Scheduler::TaskId> sampler_;
    std::uint64_t samplerGeneration_ = 0;
    std::optional<Platform::OwnUsage> previous_;
    std::map<ObserverId, std::function<void()>> observers_;
    ObserverId nextObserver_ = 1;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace Pelloran
