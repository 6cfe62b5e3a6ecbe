#include "DriveKit/check/Checker.h"

#include "DriveKit/discovery/Discovery.h"
#include "DriveKit/text/DriveKitText.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace DriveKit {

namespace {

Support::Duration secondsOf(double seconds)
{
    return std::chrono::duration_cast<Support::Duration>(std::chrono::duration<double>(seconds));
}

// The longest wait a caller can ask for; longer time-outs are cut to it.
constexpr double longestReturnWaitSeconds = 7.0 * 24 * 3600;

} // namespace

bool Checker::isBack(std::int64_t mounted, std::int64_t expected, std::optional<Support::Duration> firstMountAt,
                     Support::Duration now, double settle)
{
    if (mounted >= expected) return true;
    if (mounted < 1) return false;
    if (!firstMountAt) return false;
    return now - *firstMountAt >= secondsOf(settle);
}

void Checker::waitForReturn(const Services& services, std::int64_t locationID, std::int64_t expectedVolumes,
                            double timeoutSeconds, const Log& log)
{
    Support::Clock& clock = services.clock ? *services.clock : Support::SystemClock::shared();
    // A time-out that is no finite number of seconds waits not at all.
    const double timeout = std::isfinite(timeoutSeconds) ? std::clamp(timeoutSeconds, 0.0, longestReturnWaitSeconds) : 0.0;
    const auto start = clock.uptime();
    const auto deadline = start + secondsOf(timeout);
    std::optional<Support::Duration> firstMountAt;
    bool nudged = false;
    bool seen = false;

    const auto endWithTimeOut = [&] {
        const auto seconds = static_cast<std::int64_t>(timeout);
        // Only a drive that was seen again is back; one never seen is not claimed to be.
        if (seen) {
            log(Support::formatText(fixedText("The drive is back, but macOS hadn't mounted it after %lld s. If it "
                                              "doesn't appear, unplug it and plug it back in."),
                                    {seconds}, Support::Locale::english()));
        } else {
            log(Support::formatText("The drive hadn't come back after %lld s. If it doesn't appear, unplug it and plug "
                                    "it back in.",
                                    {seconds}, Support::Locale::english()));
        }
    };

    const auto ended = [&] {
        if (!services.ending.stop_requested()) return false;
        log("The program is ending; not waiting for the drive to come back.");
        return true;
    };
    if (ended()) return;
    if (clock.uptime() >= deadline) return endWithTimeOut();
    for (;;) {
        // Each look is a fresh discovery: the device tree as it is now.
        std::optional<Drive> found;
        if (services.tree) {
            auto drives = Discovery::drivesAtUSBLocation(services.tree->snapshot(), locationID);
            if (!drives.empty()) found = std::move(drives.front());
        }
        if (found) {
            seen = true;
            const auto mounted = std::count_if(found->volumes.begin(), found->volumes.end(),
                                               [](const Volume& volume) { return volume.mountPoint.has_value(); });
            const auto now = clock.uptime();
            if (mounted > 0 && !firstMountAt) firstMountAt = now;
            if (isBack(mounted, expectedVolumes, firstMountAt, now, settleSeconds)) {
                if (expectedVolumes < 1) {
                    log("Back as " + found->bsdName + ".");
                } else {
                    log("Back as " + found->bsdName + ", " + std::to_string(mounted) + " of " +
                        std::to_string(expectedVolumes) + " volumes mounted.");
                }
                return;
            }
            // The drive is there but not mounted enough: ask once for it to be mounted.
            if (!nudged && now > start + secondsOf(mountNudgeAfterSeconds)) {
                nudged = true;
                if (services.arbiter) (void)DiskArb::mountWhole(*services.arbiter, clock, found->bsdName);
            }
        }
        clock.sleepFor(secondsOf(pollSeconds));
        if (ended()) return;
        if (clock.uptime() >= deadline) return endWithTimeOut();
    }
}

} // namespace DriveKit
