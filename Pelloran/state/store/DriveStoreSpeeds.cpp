#include "Pelloran/state/store/DriveStore.h"

#include "Platform/smart/BlockStatistics.h"

#include <algorithm>
#include <chrono>

namespace Pelloran {

Speed IOSample::rates(const IOSample& since) const
{
    const double elapsed = std::max(std::chrono::duration<double>(sampledAt - since.sampledAt).count(), 0.001);
    const auto rate = [&](std::uint64_t now, std::uint64_t before) {
        return now < before ? 0.0 : static_cast<double>(now - before) / elapsed;
    };
    return {rate(bytesRead, since.bytesRead), rate(bytesWritten, since.bytesWritten)};
}

void DriveStore::addLiveViewer()
{
    ++liveViewers_;
    changed(Field::liveViewers);
    if (samplerRunning_) return;
    samplerRunning_ = true;
    changed(Field::sampler);
    // The first sample is taken at once, but on the next turn of the store's
    // thread, never inside the caller: a view coming on screen registers from
    // its own show, and the sample's changes make the views rebuild.
    const std::uint64_t generation = ++samplerGeneration_;
    std::weak_ptr<Alive> alive = alive_;
    const auto first = [this, alive, generation] {
        if (alive.lock()) runSampler(generation);
    };
    if (env_.queue) {
        env_.queue->post(first);
    } else {
        samplerTask_ = later(0, first);
    }
}

void DriveStore::removeLiveViewer()
{
    assign(liveViewers_, std::max<std::int64_t>(liveViewers_ - 1, 0), Field::liveViewers);
    if (liveViewers_ > 0 || !samplerRunning_) return;
    ++samplerGeneration_; // a step already queued does nothing
    if (samplerTask_ && env_.scheduler) env_.scheduler->cancel(*samplerTask_);
    samplerTask_.reset();
    samplerRunning_ = false;
    changed(Field::sampler);
    lastStats_.clear();
}

void DriveStore::runSampler(std::uint64_t generation)
{
    if (generation != samplerGeneration_) return;
    // Only while some window is visible and not covered.
    if (!env_.windowVisible || env_.windowVisible()) sampleSpeeds();
    samplerTask_ = later(sampleSeconds, [this, generation] { runSampler(generation); });
}

void DriveStore::sampleSpeeds()
{
    ++sampleCount_;
    if (sampleCount_ % 5 == 0) updateSystemStats();
    if (!env_.blockStatistics) return;
    const auto visible = drives();
    if (visible.empty()) return;

    auto speeds = speeds_;
    auto history = history_;
    auto peaks = peaks_;
    for (const auto& drive : visible) {
        const auto counters = env_.blockStatistics->counters(drive.bsdName);
        if (!counters) continue; // its old values stay
        const IOSample now{counters->bytesRead, counters->bytesWritten, env_.clock->uptime()};
        if (const auto before = lastStats_.find(drive.bsdName); before != lastStats_.end()) {
            if (now.bytesRead < before->second.bytesRead || now.bytesWritten < before->second.bytesWritten) {
                // The counters were reset (the drive came back): start over.
                peaks[drive.bsdName] = Speed{};
            } else {
                const Speed rate = now.rates(before->second);
                speeds[drive.bsdName] = rate;
                auto& line = history[drive.bsdName];
                if (line.empty()) line.assign(historyLength, Speed{});
                line.push_back(rate);
                if (line.size() > historyLength) line.erase(line.begin(), line.end() - static_cast<std::ptrdiff_t>(historyLength));
                auto& peak = peaks[drive.bsdName];
                peak.read = std::max(peak.read, rate.read);
                peak.write = std::max(peak.write, rate.write);
            }
        }
        lastStats_[drive.bsdName] = now;
    }
    setSpeedData(std::move(speeds), std::move(history), std::move(peaks));
}

} // namespace Pelloran
