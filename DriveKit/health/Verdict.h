#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace DriveKit {

// How bad something about a drive is, from best to worst, with `unknown` last.
// Scoped enumerations compare by their raw values, so `healthy < watch`; a
// plain maximum over verdicts would pick `unknown`, which callers leave out.
enum class Verdict : int {
    healthy = 0, // nothing wrong
    watch = 1,   // worth keeping an eye on
    warning = 2, // the drive needs care
    failing = 3, // the drive is failing now
    failed = 4,  // the drive has failed or is read-only
    unknown = 5, // the data needed for a judgement cannot be read
};

constexpr int verdictRawValue(Verdict verdict) { return static_cast<int>(verdict); }

// The verdict of raw value 0 to 5; nothing for any other number.
constexpr std::optional<Verdict> verdictFromRawValue(std::int64_t rawValue)
{
    if (rawValue < 0 || rawValue > 5) return std::nullopt;
    return static_cast<Verdict>(rawValue);
}

// The short tier word ("Healthy", "Watch", …) in the user's language.
std::string verdictTitle(Verdict verdict);
// One line of advice for a drive with this verdict, in the user's language.
std::string verdictSentence(Verdict verdict);

} // namespace DriveKit
