#pragma once

#include "DriveKit/health/LifeForecast.h"
#include "DriveKit/smart/SMARTStatus.h"
#include "Pelloran/rules/model/SystemStats.h"
#include "Pelloran/rules/model/Tier.h"
#include "Support/IsoDate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The sentences the drive pages build from a drive's numbers and states: the
// overview's Tip card, Activity header, Checks card, "What should I do?",
// S.M.A.R.T. tooltip and hero facts; the Forecast page's headline, the line
// under it, its confidence and what-if; the Writes list's gain; the Swap
// page's advice; the health report's forecast figure. Pure functions of their
// arguments and the current language and locale; the Mac's words on the
// host come out in their host renderings.
namespace Pelloran::OverviewWording {

// The Tip card: a bold first sentence, the sentence after it (beginning with
// the space that separates them), the button's label and where it leads.
struct Tip {
    std::string title;
    std::string detail;
    std::string button;
    bool opensSwap = false; // true: the Swap page; false: the Forecast page

    bool operator==(const Tip&) const = default;
};

// Advice: a title (bold, or the popover's title) and the text after it.
struct Advice {
    std::string title;
    std::string text;

    bool operator==(const Advice&) const = default;
};

// The Tip card for the drive's tier and swap's share (whole percent, 0 to
// 100) of all bytes written since startup. A failing or failed drive is told
// to back up first, whatever the swap; a share of 25 % or more points to the
// Swap page.
Tip tip(Tier tier, std::int64_t swapPercent);

// The Activity card's header: the link with the most it carries ("USB 10 Gb/s
// · up to ~1,000 MB/s"), or the link alone without a ceiling of at least 1.
std::string activityHeader(const std::string& link, std::optional<std::int64_t> ceilingMBps);

// The right end of a past reading's row: its life left, or its stored tier's
// word; "not read" for limited or a stored text that names no tier.
std::string pastReading(std::optional<std::int64_t> lifeLeft, std::string_view storedTier);

// "What should I do?": back up first for a failing or failed drive, else plan ahead.
Advice advice(Tier tier);

// The tooltip of the S.M.A.R.T. mark under the score. `readOverUSB`: the
// drive's data came through a USB hand-over, and its verdict from that data.
std::string smartTooltip(DriveKit::SMARTStatus status, bool readOverUSB = false);

// A forecast headline for a range of months, and for a range of years (under
// a year, or under a year and a half at the high end, it is said in months).
// Ends that are not numbers count as 0; whole numbers too large for 64 bits
// are held at the largest.
std::string forecastMonths(double lowMonths, double highMonths);
std::string forecastYears(double lowYears, double highYears);

// The forecast's headline: its range of years; without a forecast, "Not
// available" for a limited drive that reports no wear, "Past its rated
// endurance" at 100 % used or more, else "Not enough data yet".
std::string forecastHeadline(const std::optional<DriveKit::LifeForecast>& forecast, std::optional<std::int64_t> lifeUsed,
                             Tier tier);

// The line under the Forecast page's headline: what the forecast rests on.
// `writeDays` is how many days of writes history set the pace, when known.
std::string forecastBasis(const std::optional<DriveKit::LifeForecast>& forecast, std::optional<std::int64_t> lifeUsed,
                          std::optional<std::int64_t> writeDays);

// "Low confidence" …; with the number of readings kept: "Medium confidence · 40 readings".
std::string confidence(DriveKit::LifeForecast::Confidence confidence);
std::string confidenceLine(DriveKit::LifeForecast::Confidence confidence, std::int64_t readings);

// Years of life gained: "+2 years" from a year and a half, else "+18 months" (at least one month).
std::string gain(double years);
// The what-if sentence for writing `percent` less; under 1 % there is nothing to gain.
std::string whatIf(std::int64_t percent, double gainYears);

// When the drives were last read: "—" never, "Just now" under 90 seconds
// (a date ahead of now included), else the date relative to now in the
// locale's words ("5 minutes ago", "Yesterday"). `zone` as for
// Support::RelativeDateText (this computer's when absent).
std::string lastCheck(std::optional<Support::Date> date, Support::Date now,
                      std::optional<std::string_view> zone = std::nullopt);

// The number of volumes, noting a Time Machine backup among them.
std::string volumeCount(std::int64_t count, bool timeMachine);

// The Swap page's "What to do": the title ends with the space before the
// text. A share of 25 % or more wins over the memory pressure.
Advice swapAdvice(std::int64_t percent, SystemStats::Pressure pressure);

// Fixed texts, looked up once per language.
std::string notEnoughData();  // "Not enough data yet"
std::string pastEndurance();  // "Past its rated endurance"
std::string ownWritesLabel(); // "Pelloran (since it opened)": the Writes card's row of Pelloran's own writes
std::string readingsNote();   // "A reading is kept at most once an hour."

} // namespace Pelloran::OverviewWording
