/*
 * Samples the process's own processor and memory use during a scan and hands the scan's progress
 * to the launcher tile. start raises the running flag, empties the usage and schedules the first
 * sample; after that each sample schedules the next until update is called with running false. A
 * generation number ties every scheduled task to the sampler run it came from: stopSampler raises
 * it, so a task left over from an earlier run returns without sampling.
 */
#include "Pelloran/rules/scan/ScanSession.h"

#include "Pelloran/rules/scan/DockProgress.h"

namespace Pelloran {

ScanSession::ScanSession(Services services) : services_(std::move(services))
{
    if (!services_.read) services_.read = [] { return Platform::OwnUsage::read(); };
}

ScanSession::~ScanSession() { stopSampler(); }

void ScanSession::tell()
{
    const auto observers = observers_;
    for (const auto& [id, changed] : observers) changed();
}

void ScanSession::setUsage(ScanUsage usage)
{
    if (usage == usage_) return;
    usage_ = std::move(usage);
    tell();
}

void ScanSession::setScanRunning(bool running)
{
    if (scanRunning_ == running) return;
    scanRunning_ = running;
    if (services_.scanRunningChanged) services_.scanRunningChanged(running);
}

void ScanSession::appendUsage(double cpuPercent, std::uint64_t memoryBytes)
{
    auto usage = usage_;
    usage.append(cpuPercent, memoryBytes);
    setUsage(std::move(usage));
}

void ScanSession::start()
{
    setScanRunning(true);
    usage_ = ScanUsage{};
    tell();
    // Starting again while a sampler is active must not leave two chains of samples, so the old
    // one is cancelled first. This also raises the generation that the new chain is scheduled
    // with.
    stopSampler();
    if (!services_.scheduler) return;
    // The reading at the start serves only to compare the first sample with.
    previous_ = services_.read();
    scheduleSample(samplerGeneration_);
}

void ScanSession::scheduleSample(std::uint64_t generation)
{
    const auto delay = std::chrono::duration_cast<Support::Duration>(std::chrono::duration<double>(sampleSeconds));
    // The task holds only a weak reference to alive_, which expires with the session, so a task
    // that runs after the session is gone does not touch this.
    sampler_ = services_.scheduler->schedule(delay, [this, alive = std::weak_ptr<bool>(alive_), generation] {
        if (alive.lock()) sample(generation);
    });
}

void ScanSession::sample(std::uint64_t generation)
{
    if (generation != samplerGeneration_) return;
    const auto current = services_.read();
    if (current) {
        if (previous_ && current->wallSeconds - previous_->wallSeconds > shortestSampleSeconds) {
            // Processor time over elapsed time, as percent of one core: 0.5 s used in 1 s gives
            // 50, and two cores kept busy for that second give 200.
            const double share =
                (current->cpuSeconds - previous_->cpuSeconds) / (current->wallSeconds - previous_->wallSeconds) * 100;
            // This tells the observers, and one of them may start or stop the sampler, which is
            // why the generation is compared again before the next sample is scheduled.
            appendUsage(share, current->footprint);
        }
        // The baseline moves even when the gap was too short for a sample. After a failed reading
        // it stays, and the next share covers the longer gap.
        previous_ = current;
    }
    // Measured from the end of this step, as a sleep after it would be.
    if (generation == samplerGeneration_) scheduleSample(generation);
}

void ScanSession::stopSampler()
{
    ++samplerGeneration_;
    if (sampler_ && services_.scheduler) services_.scheduler->cancel(*sampler_);
    sampler_.reset();
}

void ScanSession::update(const std::optional<DriveKit::SurfaceScan::Result>& result, bool running)
{
    if (services_.tile) {
        if (result && result->readsPlanned >= 1) services_.tile->show(DockProgress(*result));
        else services_.tile->show(std::nullopt);
    }
    if (running) return;
    stopSampler();
    setScanRunning(false);
}

void ScanSession::progress(const DriveKit::SurfaceScan::Result& result)
{
    if (services_.tile && result.readsPlanned >= 1) services_.tile->set(DockProgress(result));
}

void ScanSession::requestShow()
{
    if (services_.showTestsTab) services_.showTestsTab();
    ++showRequests_;
    tell();
}

ScanSession::ObserverId ScanSession::observe(std::function<void()> changed)
{
    const ObserverId id = nextObserver_++;
    observers_.emplace(id, std::move(changed));
    return id;
}

void ScanSession::unobserve(ObserverId id) { observers_.erase(id); }

} // namespace Pelloran
