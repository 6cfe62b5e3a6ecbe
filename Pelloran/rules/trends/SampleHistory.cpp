/*
 * Builds a made-up history by working outwards from a drive's present values. The day loop runs
 * from the oldest offset down to today, and fixed formulas shift the values by that offset and by
 * the hour of the slot. The helpers decide from the offset or the hour alone, so nothing is
 * carried over from one reading to the next.
 */
#include "Pelloran/rules/trends/SampleHistory.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace Pelloran::SampleHistory {

namespace {

// Days (counted back from today) on which the computer stayed off.
bool computerOff(std::int64_t daysAgo)
{
    // Both ends count, so the gaps last 3, 9 and 1 days.
    return (daysAgo >= 19 && daysAgo <= 21) || (daysAgo >= 150 && daysAgo <= 158) || daysAgo == 307;
}

// A status spell some weeks back: healthy drives spent a few days at Watch.
bool watchSpell(std::int64_t daysAgo) { return daysAgo >= 44 && daysAgo <= 52; }

// Degrees above or below the day's middle at an hour: cool at night, warm after lunch.
std::int64_t hourSwing(int hour)
{
    static constexpr std::int64_t swing[24] = {-4, -5, -5, -5, -5, -4, -3, -2, -1, 0, 1, 2,
                                               3,  4,  5,  5,  4,  3,  2,  1,  0, -1, -2, -3};
    return swing[std::clamp(hour, 0, 23)];
}

} // namespace

std::vector<Reading> readings(const DriveSummary& drive, std::int64_t days, Support::Date now,
                              const DriveKit::Calendar& calendar, int perDay)
{
    std::vector<Reading> result;
    // A perDay of 0 would otherwise divide by zero in the spacing.
    if (days < 1 || perDay < 1) return result;
    // Beyond one reading a minute the whole-minute spacing would round down to 0 and a day's
    // readings would share one time.
    perDay = std::min(perDay, 24 * 60);
    result.reserve(static_cast<std::size_t>(std::min<std::int64_t>(days, 4000)) * static_cast<std::size_t>(perDay));
    const Support::Date today = calendar.startOfDay(now);
    // Whole minutes: 7 a day gives 205, which leaves the last 5 minutes of the day over.
    const auto spacing = std::chrono::duration_cast<Support::Date::duration>(std::chrono::minutes(24 * 60 / perDay));
    const std::uint64_t writtenPerDay = 38'000'000'000ull;

    for (std::int64_t daysAgo = std::min<std::int64_t>(days, 4000) - 1; daysAgo >= 0; --daysAgo) {
        if (computerOff(daysAgo) && daysAgo > 0) continue;
        const auto dayStart = calendar.addingDays(today, static_cast<int>(-daysAgo));
        if (!dayStart) continue;
        for (int slot = 0; slot < perDay; ++slot) {
            const Support::Date date = *dayStart + spacing * slot + std::chrono::minutes(7);
            // Slots only move forward in time, so the first one past now ends the day.
            if (date > now) break;
            const int hour = static_cast<int>((slot * 24) / perDay);
            Reading reading;
            reading.driveID = drive.id;
            reading.date = date;
            const bool watch = watchSpell(daysAgo) && drive.tier == Tier::healthy;
            reading.tier = std::string(rawValue(watch ? Tier::watch : drive.tier));
            if (drive.score) {
                // A point lower every hundred days back, and a dip during the spell at Watch.
                reading.score = std::clamp<std::int64_t>(*drive.score + daysAgo / 100 - (watch ? 9 : 0), 0, 100);
            }
            if (drive.temperatureC) {
                const std::int64_t weekly = (daysAgo % 7 == 5 || daysAgo % 7 == 6) ? -3 : 0; // quieter weekends
                // For a drive at 40 now, 47 days back at hour 14 gives 40 + 5 - 3 - 4 = 38.
                reading.temperatureC = *drive.temperatureC + hourSwing(hour) + weekly - (daysAgo % 11 == 3 ? 4 : 0);
            }
            if (drive.lifeLeft) reading.lifeLeft = std::min<std::int64_t>(100, *drive.lifeLeft + daysAgo / 90);
            if (drive.spare) reading.spare = daysAgo > 200 ? std::min<std::int64_t>(100, *drive.spare + 2) : *drive.spare;
            if (drive.dataWrittenBytes) {
                // What was written after this reading's hour: nothing for hour 23 of today, 38
                // billion bytes for hour 23 of yesterday.
                const std::uint64_t back = writtenPerDay * static_cast<std::uint64_t>(daysAgo) +
                                           writtenPerDay / 24 * static_cast<std::uint64_t>(23 - std::min(hour, 23));
                // The values are unsigned, so a drive with less written than that stops at 0 and
                // does not wrap round.
                reading.writtenBytes = *drive.dataWrittenBytes > back ? *drive.dataWrittenBytes - back : 0;
            }
            result.push_back(std::move(reading));
        }
    }
    return result;
}

} // namespace Pelloran::SampleHistory
