#pragma once

#include "DriveKit/check/Checker.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace Pelloran::USBHealth {

// How an unmount the hand-over asked for ended, when it did not unmount.
struct UnmountOutcome {
    enum class Kind { busy, refused, noAnswer };
    Kind kind = Kind::busy;
    std::optional<std::string> text; // busy: who holds the drive; refused: the system's reason
    std::uint32_t code = 0;          // refused: the system's status code
    bool operator==(const UnmountOutcome&) const = default;

    // The outcome's sentence for the user.
    std::string message() const;
};

// Why a hand-over run stopped, in the run's own terms.
class Failure {
public:
    enum class Kind { unmount, read, unavailable, notAssigned, cancelled, unplugged };

    static Failure unmount(UnmountOutcome outcome) { return Failure(Kind::unmount, {}, std::move(outcome)); }
    static Failure read(std::string text) { return Failure(Kind::read, std::move(text), {}); }
    static Failure of(Kind kind) { return Failure(kind, {}, {}); }

    Kind kind() const { return kind_; }
    const std::string& text() const { return text_; }
    const UnmountOutcome& outcome() const { return outcome_; }
    // The user-facing sentence.
    std::string description() const;
    bool operator==(const Failure&) const = default;

private:
    Failure(Kind kind, std::string text, UnmountOutcome outcome)
        : kind_(kind), text_(std::move(text)), outcome_(std::move(outcome))
    {
    }
    Kind kind_;
    std::string text_;
    UnmountOutcome outcome_;
};

// Whatever ended a run: its own failure, or the drive library's unchanged.
using Error = std::variant<Failure, DriveKit::Checker::Error>;

std::string describe(const Error& error);
// The run's own failure of that kind, when the error is one.
bool isFailure(const Error& error, Failure::Kind kind);

} // namespace Pelloran::USBHealth
