/*
 * Translates signals to their text names and back. The reverse lookup runs the forward one over a
 * table, so spellings exist only in the switch.
 */
#include "DriveKit/health/Finding.h"

namespace DriveKit {

namespace {

// Holds each signal the switch names; one added only there would have a name that
// findingSignalFromRawValue() cannot turn back.
constexpr Finding::Signal allSignals[] = {
    Finding::Signal::life,     Finding::Signal::spare, Finding::Signal::errors, Finding::Signal::temp,
    Finding::Signal::sectors,  Finding::Signal::selfTest, Finding::Signal::drive, Finding::Signal::connection,
};

} // namespace

std::string_view findingSignalRawValue(Finding::Signal signal)
{
    switch (signal) {
    case Finding::Signal::life: return "life";
    case Finding::Signal::spare: return "spare";
    case Finding::Signal::errors: return "errors";
    case Finding::Signal::temp: return "temp";
    case Finding::Signal::sectors: return "sectors";
    case Finding::Signal::selfTest: return "selfTest";
    case Finding::Signal::drive: return "drive";
    case Finding::Signal::connection: return "connection";
    }
    // Reached only by a value outside the enumerators.
    return "drive";
}

std::optional<Finding::Signal> findingSignalFromRawValue(std::string_view rawValue)
{
    for (const auto signal : allSignals) {
        if (findingSignalRawValue(signal) == rawValue) return signal;
    }
    return std::nullopt;
}

} // namespace DriveKit
