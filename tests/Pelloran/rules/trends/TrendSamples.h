#pragma once

#include "DriveKit/writes/Calendar.h"
#include "Pelloran/rules/model/Reading.h"
#include "Pelloran/rules/trends/DayText.h"
#include "Support/IsoDate.h"

#include <chrono>
#include <cstdint>
#include <string>

// Readings the trend tests build their series from: a drive's readings at
// hours before a fixed now, with only the fields a case names.
namespace TrendSamples {

using Pelloran::Reading;

// Noon of Thursday 10 October 2024, UTC.
inline const Support::Date now = *Support::parseIsoDate("2024-10-10T12:00:00Z");
inline const DriveKit::ZonedCalendar utc = *DriveKit::ZonedCalendar::named("Etc/UTC");
inline const Pelloran::TimeStyle britishUTC{Support::Locale{"en_GB"}, std::string("Etc/UTC")};

inline Support::Date at(const char* iso) { return *Support::parseIsoDate(iso); }
inline Support::Date hoursAgo(double hours)
{
    return now - std::chrono::duration_cast<Support::Date::duration>(std::chrono::duration<double>(hours * 3600.0));
}
inline Support::Date daysAgo(double days) { return hoursAgo(days * 24); }

struct R {
    Reading reading;

    explicit R(Support::Date date, std::string tier = "healthy")
    {
        reading.driveID = "S4EWNX0R123456";
        reading.date = date;
        reading.tier = std::move(tier);
    }
    R& temp(std::int64_t celsius) { return reading.temperatureC = celsius, *this; }
    R& score(std::int64_t value) { return reading.score = value, *this; }
    R& lifeLeft(std::int64_t percent) { return reading.lifeLeft = percent, *this; }
    R& spare(std::int64_t percent) { return reading.spare = percent, *this; }
    R& written(std::uint64_t bytes) { return reading.writtenBytes = bytes, *this; }
    operator Reading() const { return reading; }
};

} // namespace TrendSamples
