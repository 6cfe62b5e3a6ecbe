#pragma once

#include "Platform/diskarb/DiskArb.h"
#include "Support/Clock.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Pelloran {

// Takes disks away from the system through the disk arbiter: unmounts the
// disks stacked on a drive, then unmounts and ejects the drive's own disks,
// one request at a time, and reports a single outcome. It keeps nothing
// between calls. The drive store's eject is its caller (and the eject test
// hook); the store turns the outcome into the drive's eject state.
struct Ejector {
    struct Outcome {
        enum class Kind { busy, refused, ejected, noAnswer };
        Kind kind = Kind::ejected;
        std::uint32_t code = 0;          // `refused` only: the arbiter's status
        std::optional<std::string> text; // `busy`, `refused`: the system's own reason, when it gave one

        static Outcome busy(std::optional<std::string> text) { return {Kind::busy, 0, std::move(text)}; }
        static Outcome refused(std::uint32_t code, std::optional<std::string> text)
        {
            return {Kind::refused, code, std::move(text)};
        }
        static Outcome ejected() { return {Kind::ejected, 0, std::nullopt}; }
        static Outcome noAnswer() { return {Kind::noAnswer, 0, std::nullopt}; }

        // The user's sentence for the outcome, in the current language.
        std::string message() const;
        // The case name, with `busy`'s and `refused`'s values in parentheses:
        // busy(nil), refused(0xF8DA0008, "Not permitted").
        std::string description() const;

        bool operator==(const Outcome&) const = default;
    };

    // How long each request may take before the eject gives up.
    static constexpr double requestLimitSeconds = 30;

    struct Options {
        double requestLimitSeconds = Ejector::requestLimitSeconds;
        // Told of every request the arbiter refused, with the request's name
        // ("unmount" or "eject"), its status and text: the eject hook prints it.
        std::function<void(const std::string& request, std::uint32_t status, const std::optional<std::string>& text)>
            dissent;
        // The names discovery listed for this eject, and whether a name is in
        // the device tree now. A name the arbiter does not know is passed over
        // only when it was listed and has left since (it went on its own);
        // any other name that does not resolve ends the eject, since nothing
        // of it could be made safe to unplug.
        std::set<std::string> listed;
        std::function<bool(const std::string& bsdName)> present;
        // Who holds files on the disks, asked when an unmount is refused as
        // busy: the names of the processes, for the refusal to name them.
        std::function<std::vector<std::string>()> holders;
    };

    // The reason a busy refusal gives when it knows who holds the drive:
    // their names as a list in the current language, and the request to
    // quit it or them by how many there are.
    static std::string inUseText(const std::vector<std::string>& holders);

    // Unmounts each of `disksOnTop`, then unmounts and ejects each of
    // `bsdNames`, stopping at the first refusal, which is the outcome.
    // Blocks the calling thread while it waits for the arbiter (never call
    // it on the main thread); waits are measured on `clock`.
    static Outcome eject(Platform::DiskArb& arbiter, Support::Clock& clock, const std::vector<std::string>& disksOnTop,
                         const std::vector<std::string>& bsdNames, const Options& options);
};

} // namespace Pelloran
