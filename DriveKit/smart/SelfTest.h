#pragma once

#include "Support/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

// ATA SMART self-tests: which test to start, how a test ended, the progress of
// a running test, and the entries of the drive's self-test log.
namespace DriveKit::SelfTest {

// Which test to start; the raw value is the number stored in JSON.
enum class Kind : std::uint8_t {
    short_ = 1, // the short test ("short" is a C++ keyword)
    extended = 2,
};
std::optional<Kind> kindFromRawValue(std::int64_t rawValue);

// How a test ended: the ATA self-test execution status codes.
enum class Outcome : std::uint8_t {
    passed = 0,
    abortedByHost = 1,
    interruptedByReset = 2,
    fatalError = 3,
    unknownFailure = 4,
    electricalFailure = 5,
    servoFailure = 6,
    readFailure = 7,
    handlingDamage = 8,
    inProgress = 15,
    unknown = 255,
};
std::optional<Outcome> outcomeFromRawValue(std::int64_t rawValue);
// The outcome of a status byte's high nibble; nibbles 9 to 14 give `unknown`.
Outcome outcomeFromStatusByte(std::uint8_t statusByte);
bool failed(Outcome outcome);
std::string label(Outcome outcome);                          // "Passed", "Failed: read", …
std::optional<std::string> failureSentence(Outcome outcome); // only for failed outcomes

// A running or finished test as the SMART READ DATA page tells it.
struct Progress {
    Outcome outcome = Outcome::unknown;
    int percentDone = 0;
    std::optional<int> shortMinutes;    // recommended polling time of the short test (byte 372)
    std::optional<int> extendedMinutes; // the same for the extended test (byte 373, or 375-376)

    // Nothing when the page holds fewer than 377 bytes.
    static std::optional<Progress> fromSMARTData(std::span<const std::uint8_t> smartData);

    bool operator==(const Progress&) const = default;
};

// One descriptor of the SMART self-test log (log address 6).
struct Entry {
    std::uint8_t kind = 0;                  // self-test number as stored: 1 short, 2 extended, 3 conveyance, 4 selective; bit 7 = captive
    Outcome outcome = Outcome::unknown;     // from the status byte's high nibble
    std::int64_t powerOnHours = 0;          // drive's power-on hours when the test ran (descriptor bytes 2-3)
    std::optional<std::uint32_t> failingLBA; // first failing block, only for failed outcomes

    std::string kindLabel() const; // "Short", "Extended", "Conveyance", "Selective", "Other"
    std::string testName() const;  // "Short test", …, "Other test"

    // {"kind", "outcome", "powerOnHours", "failingLBA" (left out when absent)}
    nlohmann::json toJson() const;
    static Support::Result<Entry, std::string> fromJson(const nlohmann::json& json);

    bool operator==(const Entry&) const = default;
};

// The log's entries, most recent first; a page shorter than 512 bytes or with
// a self-test index outside 1 to 21 gives none.
std::vector<Entry> parseLog(std::span<const std::uint8_t> log);

// Where the log's newest entry stands and when it ran. Each test the drive
// logs moves the index on (1 to 21, round and round) and may change the
// hours, so a mark that differs from one taken earlier means a new entry.
struct LogMark {
    int index = 0;                                // the self-test index (byte 508); 0: nothing logged yet
    std::optional<std::int64_t> newestPowerOnHours; // the newest entry's power-on hours; none when nothing is logged

    bool operator==(const LogMark&) const = default;
};
// Nothing when the page holds fewer than 512 bytes or its index is above 21.
std::optional<LogMark> logMark(std::span<const std::uint8_t> log);

} // namespace DriveKit::SelfTest

template <>
struct std::hash<DriveKit::SelfTest::Entry> {
    std::size_t operator()(const DriveKit::SelfTest::Entry& entry) const noexcept;
};
