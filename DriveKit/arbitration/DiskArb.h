#pragma once

#include "Platform/diskarb/DiskArb.h"
#include "Support/Clock.h"
#include "Support/Result.h"

#include <functional>
#include <string>
#include <string_view>

namespace DriveKit {

// Whole-disk unmount and mount, the two blocking calls the USB health check
// makes around taking a drive's USB device over: unmount every volume of the
// whole disk before the take-over, mount them again once the device is back.
// Each call starts one request with the disk arbiter and waits for its answer
// up to a limit measured on the given clock; nothing survives between calls
// but a request the caller gave up on (below). Neither touches the main
// thread; several calls may run at once on different threads.
class DiskArb {
public:
    // Why an unmount or a mount did not happen. Descriptions are fixed English
    // (for diagnostics and the health check's message), not localized; on this
    // Linux computer they speak of the system rather than macOS (fixedText).
    class Failure {
    public:
        enum class Kind {
            unmountRefused, // the arbiter or a volume refused the unmount; `text` says why
            noDisk,         // the disk is not known (or the arbiter cannot be reached): at the start or as the answer
            timeout,        // no answer within the limit
            mountRefused,   // the arbiter or a watcher refused the mount; `text` says why
        };

        static Failure unmountRefused(std::string text) { return Failure(Kind::unmountRefused, std::move(text)); }
        static Failure noDisk() { return Failure(Kind::noDisk, {}); }
        static Failure timeout() { return Failure(Kind::timeout, {}); }
        static Failure mountRefused(std::string text) { return Failure(Kind::mountRefused, std::move(text)); }

        Kind kind() const { return kind_; }
        // The dissenter's text, or "status 0x%08X" when it gave none (refusals only).
        const std::string& text() const { return text_; }
        // "macOS couldn't unmount the drive: <text>. Close any open files on it and try again.",
        // "The disk wasn't found.", "Timed out waiting for the drive.",
        // "macOS couldn't mount the drive again: <text>."
        std::string description() const;

        bool operator==(const Failure&) const = default;

    private:
        Failure(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
        Kind kind_;
        std::string text_;
    };

    // Where a call's diagnostic lines go (see `unmountWhole`); may be empty.
    using Log = std::function<void(const std::string&)>;

    // How long a mount may take.
    static constexpr double mountLimitSeconds = 20;

    // Unmounts every volume of the whole disk `bsdName` (disk4), waiting at
    // most `timeoutSeconds` (a limit of 0 or less, or NaN, only takes an answer
    // that is already there). A name that is not a plain disk name is refused
    // as `noDisk` before the arbiter sees it.
    //
    // A caller that times out has not unmounted the drive, so the request is
    // cancelled; should the unmount still land afterwards (wholly or in part),
    // the disk is mounted again, so the drive is not left unmounted behind the
    // caller's back; a request cancelled before it unmounted anything is only
    // noted. What happens then goes to `log`, which is kept for it: it may be called after
    // this call has returned, on the arbiter's thread, for as long as the
    // arbiter lives.
    static Support::Result<void, Failure> unmountWhole(Platform::DiskArb& arbiter, Support::Clock& clock,
                                                       std::string_view bsdName, double timeoutSeconds,
                                                       const Log& log = {});

    // Mounts the whole disk's volumes again, waiting at most `mountLimitSeconds`.
    // Reports why it did not happen, so the caller can tell the user the drive
    // is still unmounted.
    static Support::Result<void, Failure> mountWhole(Platform::DiskArb& arbiter, Support::Clock& clock,
                                                     std::string_view bsdName);

    // The dissenter's text as a refusal reports it: its own text when it has
    // one, else its status as "status 0x%08X" (8 upper-case hex digits).
    static std::string dissenterText(const Platform::Dissenter& dissenter);
};

} // namespace DriveKit
