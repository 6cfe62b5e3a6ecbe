#include "DriveKit/arbitration/DiskArb.h"

#include "DriveKit/discovery/DriveNameCheck.h"
#include "DriveKit/text/DriveKitText.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

namespace DriveKit {

namespace {

// The longest wait a caller can ask for; longer limits are cut to it.
constexpr double longestWaitSeconds = 7.0 * 24 * 3600;
// How often a waiting caller looks at its answer: on a fake clock each look
// moves time on (running what falls due), on the real one it is the most the
// caller sleeps past an answer.
constexpr Support::Duration waitSlice = std::chrono::milliseconds(10);

// What the waiting caller and the request's completion share. The completion
// keeps it alive, so an answer that comes after the caller left finds it.
struct Box {
    std::mutex mutex;
    bool done = false;      // the answer is in `dissenter`
    bool abandoned = false; // the caller stopped waiting: an answer now is late
    std::optional<Platform::Dissenter> dissenter;
};

Support::Duration limitOf(double seconds)
{
    if (!(seconds > 0)) return Support::Duration::zero(); // 0, negative and NaN
    return std::chrono::duration_cast<Support::Duration>(
        std::chrono::duration<double>(std::min(seconds, longestWaitSeconds)));
}

// Waits for the answer until the limit; on giving up, marks the box so that a
// later answer knows it is late. True when the answer came in time.
bool waitForAnswer(Box& box, Support::Clock& clock, Support::Duration limit)
{
    const auto deadline = clock.uptime() + limit;
    for (;;) {
        const auto now = clock.uptime();
        {
            std::lock_guard lock(box.mutex);
            if (box.done) return true;
            if (now >= deadline) {
                box.abandoned = true;
                return false;
            }
        }
        clock.sleepFor(std::min(deadline - now, waitSlice));
    }
}

DiskArb::Log quiet(const DiskArb::Log& log)
{
    if (log) return log;
    return [](const std::string&) {};
}

} // namespace

std::string DiskArb::Failure::description() const
{
    switch (kind_) {
    case Kind::unmountRefused:
        return Support::formatText(
            fixedText("macOS couldn't unmount the drive: %@. Close any open files on it and try again."), {text_});
    case Kind::noDisk: return "The disk wasn't found.";
    case Kind::timeout: return "Timed out waiting for the drive.";
    case Kind::mountRefused: return Support::formatText(fixedText("macOS couldn't mount the drive again: %@."), {text_});
    }
    return "The disk wasn't found.";
}

std::string DiskArb::dissenterText(const Platform::Dissenter& dissenter)
{
    if (dissenter.text && !dissenter.text->empty()) return *dissenter.text;
    return fmt::format("status 0x{:08X}", dissenter.status);
}

Support::Result<void, DiskArb::Failure> DiskArb::unmountWhole(Platform::DiskArb& arbiter, Support::Clock& clock,
                                                              std::string_view bsdName, double timeoutSeconds,
                                                              const Log& log)
{
    if (!DriveNameCheck::isWellFormed(bsdName)) return Support::failure(Failure::noDisk());
    const std::string name(bsdName);
    auto box = std::make_shared<Box>();
    // The arbiter calls this only while it exists, so it may be asked again from here.
    auto completion = [box, &arbiter, name, log = quiet(log)](std::optional<Platform::Dissenter> answer) {
        {
            std::lock_guard lock(box->mutex);
            if (!box->abandoned) {
                box->dissenter = std::move(answer);
                box->done = true;
                return;
            }
        }
        // The caller gave up and went on as if the drive were still mounted.
        // Whatever of it this request unmounted is mounted again.
        if (answer == Platform::DiskArb::noSuchDisk()) {
            log(fmt::format("{} was not found after the wait for its unmount ended", name));
            return;
        }
        if (answer == Platform::DiskArb::cancelledUntouched()) {
            log(fmt::format("the unmount of {} was cancelled after the wait for it ended; nothing had been unmounted",
                            name));
            return;
        }
        if (answer) {
            log(fmt::format("unmount of {} was refused after the wait for it ended ({}); mounting its volumes again",
                            name, dissenterText(*answer)));
        } else {
            log(fmt::format("{} was unmounted after the wait for it ended; mounting it again", name));
        }
        auto again = arbiter.mountWhole(name, [log, name](std::optional<Platform::Dissenter> refusal) {
            if (refusal) log(fmt::format("mounting {} again was refused: {}", name, dissenterText(*refusal)));
            else log(fmt::format("{} is mounted again", name));
        });
        if (!again.ok()) log(fmt::format("{} could not be mounted again: {}", name, again.error().detail));
    };

    const auto started = arbiter.unmountWhole(name, std::move(completion));
    if (!started.ok()) return Support::failure(Failure::noDisk());
    if (!waitForAnswer(*box, clock, limitOf(timeoutSeconds))) {
        arbiter.cancel(started.value());
        return Support::failure(Failure::timeout());
    }
    std::lock_guard lock(box->mutex);
    if (box->dissenter == Platform::DiskArb::noSuchDisk()) return Support::failure(Failure::noDisk());
    if (box->dissenter) return Support::failure(Failure::unmountRefused(dissenterText(*box->dissenter)));
    return {};
}

Support::Result<void, DiskArb::Failure> DiskArb::mountWhole(Platform::DiskArb& arbiter, Support::Clock& clock,
                                                            std::string_view bsdName)
{
    if (!DriveNameCheck::isWellFormed(bsdName)) return Support::failure(Failure::noDisk());
    auto box = std::make_shared<Box>();
    const auto started = arbiter.mountWhole(bsdName, [box](std::optional<Platform::Dissenter> answer) {
        std::lock_guard lock(box->mutex);
        if (box->abandoned) return; // a mount that lands late leaves the drive as the caller wanted it
        box->dissenter = std::move(answer);
        box->done = true;
    });
    if (!started.ok()) return Support::failure(Failure::noDisk());
    if (!waitForAnswer(*box, clock, limitOf(mountLimitSeconds))) {
        arbiter.cancel(started.value());
        return Support::failure(Failure::timeout());
    }
    std::lock_guard lock(box->mutex);
    if (box->dissenter == Platform::DiskArb::noSuchDisk()) return Support::failure(Failure::noDisk());
    if (box->dissenter) return Support::failure(Failure::mountRefused(dissenterText(*box->dissenter)));
    return {};
}

} // namespace DriveKit
