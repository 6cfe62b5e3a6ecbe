#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/ListKey.h"
#include "Pelloran/rules/model/SameDrive.h"
#include "Pelloran/rules/model/SystemStats.h"
#include "Support/IsoDate.h"
#include "Support/Result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Pelloran {

// One hourly reading of a drive's health, the unit of the app's history. The
// readings of every drive share one list, oldest first, stored whole in
// readings.json (its JSON form: ReadingsFile); a drive's readings are those
// whose `driveID` is its id and that SameDrive gives it (`isOf`): of two
// listed drives that report one serial, each has the readings of its own row.
struct Reading {
    std::string driveID;                         // the summary's id
    Support::Date date{};                        // when the reading was taken
    std::string tier;                            // the raw name of the summary's tier ("healthy" … "limited")
    std::optional<std::int64_t> score;
    std::optional<std::int64_t> lifeLeft;        // percent of rated life left
    std::optional<std::int64_t> temperatureC;
    std::optional<std::uint64_t> writtenBytes;   // data written over the drive's life
    std::optional<std::uint64_t> swapOutBytes;   // internal drive only: swapped out since start-up
    std::optional<Support::Date> bootDate;       // internal drive only: when the computer started
    std::optional<std::int64_t> spare;           // available spare, percent
    std::optional<std::uint64_t> dataErrors;
    std::optional<std::uint64_t> errorLogEntries; // the number in the health log's "Error log entries" row
    std::optional<double> forecastYears;         // middle of the life forecast, two decimals
    // The row the drive was listed as, where that is more than its id (a USB
    // drive's USB key); absent otherwise, and in readings kept before rows were.
    std::optional<ListKey> listKey;

    // A drive's at least this long after its last reading gets the next one.
    static constexpr double hourSeconds = 3600.0;
    // A last reading dated later than now by more than this (the clock was
    // set back) no longer holds back the next one.
    static constexpr double clockLagToleranceSeconds = 60.0;

    // A reading of the drive as the summary describes it now. Leaves the swap
    // figures empty: only the hourly append fills them.
    static Reading fromSummary(const DriveSummary& summary, Support::Date date);

    // What the reading keeps of its drive: its id, and its row where that is more than the id.
    SameDrive::Mark mark() const;
    // Whether the reading is the drive's, one of the drives `same` was made of.
    bool isOf(const DriveSummary& drive, const SameDrive& same) const;

    // The readings after one hourly round: each drive, in order, gets a new
    // reading unless its last one in the list (`isOf`, among `drives`) is less than an hour old (or a
    // limited drive other than a USB drive or SD card); the internal drive's
    // carries the swap figures. Then readings older than `keepDays` days are
    // removed, the rest keeping their order. `keepDays` below 1 counts as 1,
    // so a bad setting can never empty the history.
    static std::vector<Reading> appendHourly(const std::vector<DriveSummary>& drives, std::vector<Reading> readings,
                                             std::int64_t keepDays, const std::optional<SystemStats>& system,
                                             Support::Date now);
    // The same round, telling how many readings it added and removed (the
    // list changed when either is above 0), for a caller that hands over its list.
    struct HourlyRound {
        std::vector<Reading> readings;
        std::size_t added = 0;
        std::size_t removed = 0;
    };
    static HourlyRound hourlyRound(const std::vector<DriveSummary>& drives, std::vector<Reading> readings,
                                   std::int64_t keepDays, const std::optional<SystemStats>& system, Support::Date now);

    // readings.json in the app's data folder (made when missing; a failure
    // to make it shows when the file is written).
    static std::filesystem::path fileURL();
    // Removes the file (readings.json when no path is given); errors are dropped.
    static void deleteFile(const std::optional<std::filesystem::path>& path = std::nullopt);

    bool operator==(const Reading&) const = default;
};

// Every character of the text that is a number, joined and read as an
// unsigned decimal: "1,234" and "١٬٢٣٤" give 1234. Nothing when there is
// none, when one of them is not a decimal digit (a superscript, a fraction,
// a CJK numeral), or when the value does not fit in 64 bits.
std::optional<std::uint64_t> digitsValue(std::string_view text);

// The readings of one drive, in list order: those that are its (Reading::isOf)
// among the drives listed now (`listed`, the drive among them).
std::vector<Reading> readingsOfDrive(const std::vector<Reading>& readings, const DriveSummary& drive,
                                     const std::vector<DriveSummary>& listed);

} // namespace Pelloran

template <>
struct std::hash<Pelloran::Reading> {
    std::size_t operator()(const Pelloran::Reading& reading) const noexcept;
};
