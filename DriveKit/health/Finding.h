#pragma once

#include "DriveKit/health/Verdict.h"

#include <optional>
#include <string>
#include <string_view>

namespace DriveKit {

// One judged observation about a drive. The message is finished, localized
// text, made when the judgement runs. Findings have no order of their own: a
// list keeps the order in which the rules appended them.
struct Finding {
    // The aspect of the drive a finding concerns.
    enum class Signal {
        life,       // wear: life left, NVMe percentage used
        spare,      // spare capacity
        errors,     // uncorrected data errors, unreadable sectors
        temp,       // temperature
        sectors,    // reallocated and pending sectors
        selfTest,   // the latest self-test
        drive,      // the drive as a whole: critical warnings, spin-up retries, attributes past their threshold
        connection, // command time-outs, interface (CRC) errors
    };

    Verdict verdict = Verdict::healthy;
    std::string message;
    std::optional<Signal> signal;
};

// The signal's case name ("selfTest").
std::string_view findingSignalRawValue(Finding::Signal signal);
// The signal whose case name is exactly the text (case-sensitive); nothing for any other.
std::optional<Finding::Signal> findingSignalFromRawValue(std::string_view rawValue);

} // namespace DriveKit
