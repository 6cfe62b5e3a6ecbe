#pragma once

#include "Pelloran/rules/model/Reading.h"
#include "Pelloran/rules/trends/DayText.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the History page says of a drive's stored readings: the three facts
// over its tabs and the cells of its table of the latest readings. Pure
// functions of the readings (in stored order, oldest first) and the locale.
namespace Pelloran::HistoryFacts {

// Recording since: the first reading's date ("Oct 8, 2026"), "Today" without readings.
std::string recordingSince(const std::vector<Reading>& rows, const TimeStyle& style = TimeStyle::current());
// Readings: their number with the locale's grouping.
std::string readingCount(std::size_t count);
// Hottest: the highest temperature of the readings; without any, the drive's
// current one; without that either, "—".
std::string hottest(const std::vector<Reading>& rows, std::optional<std::int64_t> currentTemperature);

// The table's readings: the last 12 stored, newest first.
inline constexpr std::size_t tableLength = 12;
std::vector<Reading> latestRows(const std::vector<Reading>& rows);

// The cells of one reading's row.
struct RowTexts {
    std::string date;        // abbreviated date and short time
    std::string status;      // the tier's word; a text that names no tier reads as Limited
    std::string lifeLeft;    // whole percent, or "—"
    std::string temperature; // "41 °C", or "—"
    bool operator==(const RowTexts&) const = default;
};
RowTexts rowTexts(const Reading& reading, const TimeStyle& style = TimeStyle::current());

// A missing value in a fact or a table cell; not translated.
inline constexpr const char* missing = "—";

} // namespace Pelloran::HistoryFacts
