/*
 * Keeps the history of drive readings: takes new ones, drops old ones and finds those of a given
 * drive. An hourly round first works out which listed drive owns which reading, then appends a
 * reading for each drive that is due, and only then prunes by age. The list must come in oldest
 * first, since the search for a drive's last reading runs from the back. Saving the list is left
 * to the caller; the file functions here only give the path or delete the file.
 */
#include "Pelloran/rules/model/Reading.h"

#include "Platform/Paths.h"
#include "Support/Hash.h"
#include "Support/Numbers.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace Pelloran {

namespace {

// The disk a Linux computer runs from is read every hour even when it reports
// no health data (a virtio disk): its readings carry the swap figures the
// Swap page charts, as a Mac's internal SSD's do.
bool getsReadings(const DriveSummary& drive)
{
    // Limited drives pass only through the exceptions below; any other tier gets readings whatever
    // the kind of drive.
    if (drive.tier != Tier::limited) return true;
    return drive.kind == DriveSummary::Kind::usb || drive.kind == DriveSummary::Kind::sdCard || drive.systemDisk;
}

// Whether a last reading this old holds back the drive's next one.
bool tooRecent(Support::Date last, Support::Date now)
{
    const double elapsed = std::chrono::duration<double>(now - last).count();
    // With the limits of 3600 and 60 seconds, a reading 3599 seconds old blocks the next one and
    // one of 3600 does not. A reading 60 seconds ahead of now still blocks, one 61 seconds ahead
    // does not, so a clock set back cannot stop the history for long.
    return elapsed < Reading::hourSeconds && elapsed >= -Reading::clockLagToleranceSeconds;
}

} // namespace

Reading Reading::fromSummary(const DriveSummary& summary, Support::Date date)
{
    Reading reading;
    reading.driveID = summary.id;
    // The key is stored only when it says more than the id, which `mark` later passes on together
    // with the id.
    if (auto row = summary.listKey(); row.text() != summary.id) reading.listKey = std::move(row);
    reading.date = date;
    reading.tier = std::string(rawValue(summary.tier));
    reading.score = summary.score;
    reading.lifeLeft = summary.lifeLeft;
    reading.temperatureC = summary.temperatureC;
    reading.writtenBytes = summary.dataWrittenBytes;
    reading.spare = summary.spare;
    reading.dataErrors = summary.dataErrors;
    if (const auto* row = DriveSummaryField::first("Error log entries", summary.healthLog)) {
        reading.errorLogEntries = digitsValue(row->value);
    }
    if (summary.forecast) {
        const double middle = (summary.forecast->lowYears + summary.forecast->highYears) * 0.5;
        // Rounds to hundredths: a forecast of 4 to 7.25 years has its middle at 5.625, which is
        // stored as 5.63.
        reading.forecastYears = Support::Numbers::roundHalfAwayFromZero(middle * 100.0) / 100.0;
    }
    return reading;
}

std::vector<Reading> Reading::appendHourly(const std::vector<DriveSummary>& drives, std::vector<Reading> readings,
                                           std::int64_t keepDays, const std::optional<SystemStats>& system,
                                           Support::Date now)
{
    return hourlyRound(drives, std::move(readings), keepDays, system, now).readings;
}

SameDrive::Mark Reading::mark() const { return SameDrive::Mark::keptByID(driveID, listKey); }

bool Reading::isOf(const DriveSummary& drive, const SameDrive& same) const { return same.owns(drive, mark()); }

Reading::HourlyRound Reading::hourlyRound(const std::vector<DriveSummary>& drives, std::vector<Reading> readings,
                                          std::int64_t keepDays, const std::optional<SystemStats>& system,
                                          Support::Date now)
{
    HourlyRound round;
    // Built from the full list, skipped drives included, because ownership is decided among all
    // the drives listed.
    const SameDrive same(drives);
    for (const auto& drive : drives) {
        if (!getsReadings(drive)) continue;
        // Searching from the back finds the newest reading first, without going through the whole
        // history.
        const auto last = std::find_if(readings.rbegin(), readings.rend(),
                                       [&](const Reading& reading) { return reading.isOf(drive, same); });
        if (last != readings.rend() && tooRecent(last->date, now)) continue;
        Reading reading = fromSummary(drive, now);
        // Without system figures the reading is still added, with its swap fields left empty.
        if (drive.isSystemDisk() && system) {
            reading.swapOutBytes = system->swapOutBytesSinceBoot;
            reading.bootDate = system->bootDate;
        }
        readings.push_back(std::move(reading));
        ++round.added;
    }

    // A setting of 0 days or fewer would remove everything, the reading just
    // taken included: one day is the least that is kept.
    const std::int64_t days = std::max<std::int64_t>(keepDays, 1);
    constexpr std::int64_t nanosecondsPerDay = 86'400'000'000'000;
    // The cutoff is computed on raw counts, which is right only while a date counts nanoseconds.
    static_assert(std::is_same_v<Support::Date::duration, std::chrono::nanoseconds>);
    // Guards the multiplication below against overflow: 106751 days still fit in 64 bits, and with
    // a larger setting nothing is removed.
    if (days <= std::numeric_limits<std::int64_t>::max() / nanosecondsPerDay) { // else older than any date
        const std::int64_t cutoff =
            Support::Numbers::saturatingSubtract(now.time_since_epoch().count(), days * nanosecondsPerDay);
        // `erase_if` returns how many it removed and keeps the order of the rest. A reading dated
        // exactly at the cutoff stays.
        round.removed = std::erase_if(
            readings, [&](const Reading& reading) { return reading.date.time_since_epoch().count() < cutoff; });
    }
    round.readings = std::move(readings);
    return round;
}

std::filesystem::path Reading::fileURL()
{
    const auto folder = Platform::Paths::dataFolder();
    (void)Platform::Paths::ensurePrivateFolder(folder);
    return folder / "readings.json";
}

void Reading::deleteFile(const std::optional<std::filesystem::path>& path)
{
    // With an error code `remove` reports a failure there instead of throwing, and a file that
    // does not exist is no error.
    std::error_code ignored;
    std::filesystem::remove(path ? *path : fileURL(), ignored);
}

std::vector<Reading> readingsOfDrive(const std::vector<Reading>& readings, const DriveSummary& drive,
                                     const std::vector<DriveSummary>& listed)
{
    // Built anew on each call from `listed`, which must be the current list for the readings to go
    // to the right rows.
    const SameDrive same(listed);
    std::vector<Reading> found;
    for (const auto& reading : readings) {
        if (reading.isOf(drive, same)) found.push_back(reading);
    }
    return found;
}

} // namespace Pelloran

std::size_t std::hash<Pelloran::Reading>::operator()(const Pelloran::Reading& r) const noexcept
{
    // Covers the same fields as the defaulted `==`. Dates go in as their counts and the list key
    // as its text, with absent ones kept absent.
    return Support::hashValues(r.driveID, r.date.time_since_epoch().count(), r.tier, r.score, r.lifeLeft,
                               r.temperatureC, r.writtenBytes, r.swapOutBytes,
                               r.bootDate ? std::optional<std::int64_t>(r.bootDate->time_since_epoch().count())
                                          : std::nullopt,
                               r.spare, r.dataErrors, r.errorLogEntries, r.forecastYears,
                               r.listKey ? std::optional<std::string>(r.listKey->text()) : std::nullopt);
}
