#pragma once

#include "DriveKit/model/Drive.h"
#include "DriveKit/smart/ata/ATAAttribute.h"
#include "Support/Result.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {
class DiskArb;
class MountConventions;
class SMARTClients;
} // namespace Platform

namespace Support {
class Clock;
} // namespace Support

namespace Pelloran {

// The one-shot hooks: a single drive operation run from the command line
// ("--test-smart disk4"), whose outcome goes to the log (category "usb"),
// after which the process ends: the SMART hook with 0 whatever it could read,
// the others with 0 when the operation did what it was asked and 1 when it
// did not. A refused drive name ends any hook with 1.
//
// A drive name from the command line is outside input: it must be plain
// (a–z and 0–9) and name a drive discovery lists now before anything uses it,
// and a hook that changes a drive (unmounts, ejects or hands it over) refuses
// the disk that holds "/".
struct LaunchHooks {
    enum class Hook { eject, smart, selfTest, scan, remount };

    struct Request {
        Hook hook = Hook::smart;
        std::string flag;                // "--test-smart"
        std::optional<std::string> name; // the argument after the flag; none when the flag is last
        bool operator==(const Request&) const = default;
    };

    static std::string_view flag(Hook hook);
    // Whether the hook unmounts, ejects or hands over the drive.
    static bool changesDrive(Hook hook);

    // The hooks the arguments ask for, in the order a launch acts on them
    // (eject, SMART, self-test, scan, remount). Each flag counts once, at its
    // first occurrence.
    static std::vector<Request> requested(const std::vector<std::string>& arguments);
    // Some argument after the program's path begins with "--test-".
    static bool asksForHook(const std::vector<std::string>& arguments);

    // The checked drive name for the request, or the line that says why it is refused.
    static Support::Result<std::string, std::string> checkDrive(const Request& request,
                                                                const std::vector<DriveKit::Drive>& drives);

    // "not readable" without attributes; else the count, ": " and each
    // attribute as id=value/raw (the low 32 bits of the raw counter), joined by spaces.
    static std::string attributeText(const std::optional<std::vector<DriveKit::ATAAttribute>>& attributes);

    struct Outcome {
        int exitStatus = 1;
        std::string line; // what the hook logs
    };
    // The SMART hook for a checked name: reads the drive's own verdict and its
    // attributes, and ends with 0 whatever could be read (the line says what).
    static Outcome smart(const Platform::SMARTClients& clients, const std::string& checkedName);
    // The SMART hook as a launch runs it: the name checked against the drives
    // discovery lists, then read; a refused name ends with 1 and says why.
    static Outcome runSmart(const Request& request, const std::vector<DriveKit::Drive>& drives,
                            const Platform::SMARTClients& clients);

    // The eject hook: the name checked against the drives discovery lists
    // (and refused for the disk holding "/"), then the disks stacked on it
    // unmounted and the disk itself unmounted and ejected through the
    // arbiter. Every refusal the arbiter gives goes to `print` as
    // "  unmount status 0xF8DA0002 text Resource busy" ("nil" without a
    // text); the outcome's line is "eject disk4: ejected". Ends with 0 when
    // the drive was ejected, 1 otherwise. `present` tells whether a disk is
    // in the device tree now.
    static Outcome runEject(const Request& request, const std::vector<DriveKit::Drive>& drives,
                            const Platform::MountConventions& conventions, Platform::DiskArb& arbiter,
                            Support::Clock& clock, const std::function<bool(const std::string&)>& present,
                            const std::function<void(const std::string&)>& print);
    // The remount hook: the name checked against the drives discovery lists
    // (and refused for the disk holding "/"; a plain name no drive has gives
    // "test-remount: no disk9"), then `mountAgain` hands the drive's USB
    // device over and back so its volumes are mounted again. The line is
    // "test-remount disk4: handed over and back" (0) or "test-remount disk4:
    // not handed over" (1).
    static Outcome runRemount(const Request& request, const std::vector<DriveKit::Drive>& drives,
                              const std::function<bool(const DriveKit::Drive&)>& mountAgain);
    // What the self-test hook does between its readings and with its lines.
    struct SelfTestHookServices {
        std::function<void(std::chrono::seconds)> sleep; // a pause between two readings
        std::function<void(const std::string&)> log;     // each line as it comes
    };
    // The self-test hook for a checked name: logs the drive's test durations
    // and state, starts a short self-test and reads its state every 10 s
    // until it ends (at most 60 readings in progress), then logs the newest
    // three entries of its log. Ends with 1 when the test did not start or the
    // state could not be read again, else 0; `line` is the last line.
    static Outcome selfTest(const Platform::SMARTClients& clients, const std::string& checkedName,
                            const SelfTestHookServices& services);
    // The self-test hook as a launch runs it: the name checked against the
    // drives discovery lists; a real drive is never used under tests.
    static Outcome runSelfTest(const Request& request, const std::vector<DriveKit::Drive>& drives,
                               const Platform::SMARTClients& clients, bool realDrives, bool underTests,
                               const SelfTestHookServices& services);
    static constexpr std::chrono::seconds selfTestPause{10};
    static constexpr int selfTestReadingLimit = 60;
};

} // namespace Pelloran
