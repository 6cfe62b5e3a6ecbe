/*
 * Turns a drive's dated readings into findings about rising errors, falling spare capacity and a
 * short life forecast. evaluate picks the readings within the look-back, sorts them oldest first
 * and hands pointers to them to the rules, which depend on that order. Two rules measure up to
 * now; the other three walk back from the newest reading through the past week, so that a finding
 * stays up for a while, marked as held, after the newest reading stops showing it.
 */
#include "Pelloran/model/HistoryRules.h"

#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/catalog/PelloranText.h"
#include "Support/Numbers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace Pelloran::HistoryRules {

namespace {

using Seconds = std::chrono::seconds;

// A whole number for a forecast bound; bounds no forecast makes (not a
// number, beyond 64 bits) are held at the nearest whole number that exists.
std::int64_t wholeOrLimit(double value)
{
    if (std::isnan(value)) return 0;
    if (const auto whole = Support::Numbers::checkedInt64(value)) return *whole;
    return value > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

std::int64_t nearestWhole(double value) { return wholeOrLimit(Support::Numbers::roundHalfAwayFromZero(value)); }

const std::optional<std::uint64_t>& counterOf(const Reading& reading, Counter counter)
{
    return counter == Counter::dataErrors ? reading.dataErrors : reading.errorLogEntries;
}

std::string historyCount(std::uint64_t count) { return DriveKit::LocalFormat::count(count); }

std::string historyRange(std::int64_t low, std::int64_t high)
{
    return DriveKit::LocalFormat::count(low) + "\u2013" + DriveKit::LocalFormat::count(high);
}

// Negative counts are held at 0, because a plain cast would turn -1 into the largest 64-bit value.
std::uint64_t pluralCount(std::int64_t n) { return static_cast<std::uint64_t>(std::max<std::int64_t>(n, 0)); }

bool isNewest(std::size_t index, const std::vector<const Reading*>& sorted) { return index + 1 == sorted.size(); }

// From the newest reading towards older ones, while they lie within the week before now.
template <class Visit>
void walkWeek(const std::vector<const Reading*>& sorted, Support::Date now, Visit&& visit)
{
    const Support::Date weekStart = now - Seconds{weekSeconds};
    // Testing i before lowering it lets an unsigned index count down to 0 and stop. As the list is
    // sorted, the first reading older than the week ends the walk; a visitor ends it sooner by
    // returning true, so the newest match is the one reported.
    for (std::size_t i = sorted.size(); i-- > 0;) {
        if (sorted[i]->date < weekStart) return;
        if (visit(i)) return;
    }
}

// The newest reading must carry a forecast, or there is no finding even if an older reading was
// short. A newest reading with a long forecast does not clear the finding: a short one earlier in
// the week is still reported, as held.
std::optional<HistoryFinding> shortForecast(const std::vector<const Reading*>& sorted, Support::Date now,
                                            const std::optional<DriveKit::LifeForecast>& forecast, bool fromReadings)
{
    if (!sorted.back()->forecastYears) return std::nullopt;
    std::optional<HistoryFinding> finding;
    walkWeek(sorted, now, [&](std::size_t i) {
        const auto& years = sorted[i]->forecastYears;
        if (!years || !(*years < shortForecastYears)) return false;
        const bool held = !isNewest(i, sorted);
        finding = HistoryFinding{HistoryFinding::Rule::shortForecast, Tier::watch,
                                 shortForecastMessage(held, forecast, fromReadings), std::nullopt, held};
        return true;
    });
    return finding;
}

// Each reading of the week is compared with the highest spare in the window that ends at that
// reading, not with the oldest one there. Spares of 95, 100 and 90 give a fall of 100 - 90 = 10,
// which is reported when it reaches spareDropPoints. The window may reach back past the week being
// walked.
std::optional<HistoryFinding> spareDrop(const std::vector<const Reading*>& sorted, Support::Date now)
{
    std::optional<HistoryFinding> finding;
    walkWeek(sorted, now, [&](std::size_t i) {
        const Reading& reading = *sorted[i];
        if (!reading.spare) return false;
        std::int64_t high = *reading.spare;
        const Support::Date windowStart = reading.date - Seconds{spareWindowSeconds};
        // Starting at i + 1 makes the first j equal to i, so the window includes the reading
        // itself and the fall cannot be negative.
        for (std::size_t j = i + 1; j-- > 0;) {
            if (sorted[j]->date < windowStart) break;
            if (sorted[j]->spare) high = std::max(high, *sorted[j]->spare);
        }
        const std::int64_t fall = Support::Numbers::saturatingSubtract(high, *reading.spare);
        if (fall < spareDropPoints) return false;
        const bool held = !isNewest(i, sorted);
        const char* key =
            held ? "Pelloran's readings this past week showed spare capacity falling %lld points within 30 days (%@ to %@)."
                 : "Pelloran's readings show spare capacity fell %lld points over the last 30 days (%@ to %@).";
        std::string message = formattedPlural(key, pluralCount(fall),
                                              {fall, DriveKit::LocalFormat::percent(high),
                                               DriveKit::LocalFormat::percent(*reading.spare)});
        finding = HistoryFinding{HistoryFinding::Rule::spareDrop, Tier::warning, std::move(message), fall, held};
        return true;
    });
    return finding;
}

// Needs two rises back to back, one ending at the reading's own date and one ending a week before
// it. When both exist they share the middle count: the last reading of the earlier week is also
// the baseline of the later one. Counts of 2, 5 and 9 taken a week apart give 2 to 5 and 5 to 9,
// worded as 2, then 5, then 9.
std::optional<HistoryFinding> errorsWeekOverWeek(const std::vector<const Reading*>& sorted, Support::Date now)
{
    std::optional<HistoryFinding> finding;
    walkWeek(sorted, now, [&](std::size_t i) {
        const std::vector<const Reading*> upTo(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        const auto thisWeek = rise(upTo, Counter::dataErrors, sorted[i]->date);
        if (!thisWeek) return false;
        const auto lastWeek = rise(upTo, Counter::dataErrors, sorted[i]->date - Seconds{weekSeconds});
        if (!lastWeek) return false;
        const bool held = !isNewest(i, sorted);
        const char* key =
            held ? "Pelloran's readings this past week showed data errors rising week over week (%@, then %@, then %@)."
                 : "Pelloran's readings show data errors rising week over week: %@, then %@, then %@ over the last 14 days.";
        finding = HistoryFinding{HistoryFinding::Rule::errorsWeekOverWeek, Tier::failing,
                                 formatted(key, {historyCount(lastWeek->then), historyCount(thisWeek->then),
                                                 historyCount(thisWeek->now)}),
                                 std::nullopt, held};
        return true;
    });
    return finding;
}

} // namespace

// Compares the last count up to end with a baseline about a week older. With end on day 14 and
// counts of 5 on day 0, 8 on day 6 and 12 on day 14, the baseline is day 6 and the result is 8 to
// 12. Readings without this counter are passed over, and the list must be sorted by date.
std::optional<Rise> rise(const std::vector<const Reading*>& sortedReadings, Counter counter, Support::Date end)
{
    struct Point {
        Support::Date date;
        std::uint64_t count;
    };
    std::vector<Point> points;
    for (const Reading* reading : sortedReadings) {
        const auto& count = counterOf(*reading, counter);
        if (reading->date <= end && count) points.push_back({reading->date, *count});
    }
    if (points.empty()) return std::nullopt;
    const Point& last = points.back();
    const Support::Date weekBefore = end - Seconds{weekSeconds};
    const Support::Date twoWeeksBefore = weekBefore - Seconds{weekSeconds};

    const Point* baseline = nullptr;
    for (std::size_t i = points.size(); i-- > 0;) {
        // Only the newest point at least a week old is considered. If it is more than two weeks
        // old it is too stale to use, and the oldest point inside the last week stands in for it.
        if (points[i].date <= weekBefore) {
            if (points[i].date >= twoWeeksBefore) baseline = &points[i];
            break;
        }
    }
    if (!baseline) {
        const auto after = std::find_if(points.begin(), points.end(), [&](const Point& point) { return point.date > weekBefore; });
        if (after != points.end()) baseline = &*after;
    }
    if (!baseline) return std::nullopt;
    // The date test refuses a point compared with itself, which happens when the last week has no
    // count. A counter that stayed level or went down gives no rise.
    if (!(baseline->date < last.date && baseline->count < last.count)) return std::nullopt;
    return Rise{baseline->count, last.count};
}

Span span(double lowYears, double highYears)
{
    using Kind = Span::Kind;
    if (lowYears >= 1.0 && highYears >= 1.5) {
        const std::int64_t a = nearestWhole(lowYears);
        const std::int64_t b = nearestWhole(std::min(highYears, 20.0));
        if (a < b) return {Kind::yearRange, a, b};
        return {Kind::aboutYears, a, 0};
    }
    const double months = highYears * 12.0;
    if (months < 1.0) return {Kind::underAMonth, 0, 0};
    const std::int64_t low = nearestWhole(lowYears * 12.0);
    // A low bound that rounds to no months leaves only an upper limit, which is rounded up so as
    // not to understate it. At least 2 is used, since exactly 1 month would otherwise read as
    // under 1 months.
    if (low <= 0) return {Kind::underMonths, std::max<std::int64_t>(wholeOrLimit(std::ceil(months)), 2), 0};
    const std::int64_t high = nearestWhole(months);
    if (low >= high) {
        if (low == 1) return {Kind::aboutAMonth, 0, 0};
        return {Kind::aboutMonths, low, 0};
    }
    return {Kind::monthRange, low, high};
}

std::string shortForecastMessage(bool held, const std::optional<DriveKit::LifeForecast>& forecast, bool fromReadings)
{
    // A held finding comes from an older reading, so the current forecast must not be quoted for
    // it; the general sentence is used instead, as it is when no forecast is given.
    if (held || !forecast) return text("Pelloran's forecast was under 3 years of rated life this past week.");
    const Span wording = span(forecast->lowYears, forecast->highYears);
    const auto pick = [&](const char* recorded, const char* yours) { return fromReadings ? recorded : yours; };
    switch (wording.kind) {
    case Span::Kind::underMonths:
        return formattedPlural(pick("Under %lld months of rated life left at the pace Pelloran recorded.",
                                    "Under %lld months of rated life left at your pace."),
                               pluralCount(wording.low), {wording.low});
    case Span::Kind::aboutMonths:
        return formattedPlural(pick("About %lld months of rated life left at the pace Pelloran recorded.",
                                    "About %lld months of rated life left at your pace."),
                               pluralCount(wording.low), {wording.low});
    case Span::Kind::monthRange:
        return formatted(pick("About %@ months of rated life left at the pace Pelloran recorded.",
                              "About %@ months of rated life left at your pace."),
                         {historyRange(wording.low, wording.high)});
    case Span::Kind::aboutYears:
        return formattedPlural(pick("About %lld years of rated life left at the pace Pelloran recorded.",
                                    "About %lld years of rated life left at your pace."),
                               pluralCount(wording.low), {wording.low});
    case Span::Kind::yearRange:
        return formatted(pick("About %@ years of rated life left at the pace Pelloran recorded.",
                              "About %@ years of rated life left at your pace."),
                         {historyRange(wording.low, wording.high)});
    case Span::Kind::aboutAMonth:
        return text(pick("About a month of rated life left at the pace Pelloran recorded.",
                         "About a month of rated life left at your pace."));
    case Span::Kind::underAMonth: break;
    }
    return text(pick("Under a month of rated life left at the pace Pelloran recorded.",
                     "Under a month of rated life left at your pace."));
}

std::vector<HistoryFinding> evaluate(const std::vector<Reading>& readings, Support::Date now,
                                     const std::optional<DriveKit::LifeForecast>& forecast, bool fromReadings)
{
    const Support::Date cutoff = now - Seconds{lookBackSeconds};
    std::vector<const Reading*> sorted;
    for (const auto& reading : readings) {
        if (reading.date >= cutoff && reading.date <= now) sorted.push_back(&reading);
    }
    // The pointers refer into the caller's readings, so no reading is copied. The stable sort
    // keeps readings of equal date in their given order, and the later one given counts as the
    // newest.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Reading* a, const Reading* b) { return a->date < b->date; });
    std::vector<HistoryFinding> findings;
    if (sorted.empty()) return findings;

    // These two findings carry no tier and are never held, as they are measured at now alone. A
    // rise in data errors can therefore appear here and again in the week-over-week finding below.
    if (const auto errors = rise(sorted, Counter::dataErrors, now)) {
        findings.push_back({HistoryFinding::Rule::errorsRising, std::nullopt,
                            formatted("Pelloran's readings show data errors rose over the last 7 days (%@ to %@).",
                                      {historyCount(errors->then), historyCount(errors->now)}),
                            std::nullopt, false});
    }
    if (const auto entries = rise(sorted, Counter::errorLogEntries, now)) {
        findings.push_back(
            {HistoryFinding::Rule::errorLogRising, std::nullopt,
             formatted("Pelloran's readings show the drive's error-log count rose over the last 7 days (%@ to %@).",
                       {historyCount(entries->then), historyCount(entries->now)}),
             std::nullopt, false});
    }
    if (auto finding = shortForecast(sorted, now, forecast, fromReadings)) findings.push_back(std::move(*finding));
    if (auto finding = spareDrop(sorted, now)) findings.push_back(std::move(*finding));
    if (auto finding = errorsWeekOverWeek(sorted, now)) findings.push_back(std::move(*finding));
    return findings;
}

} // namespace Pelloran::HistoryRules
