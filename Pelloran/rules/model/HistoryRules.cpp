/*
 * Looks for patterns in a drive's recent readings and words each as a finding. evaluate filters
 * the readings and puts them in date order, which the helpers rely on, then runs the rules one
 * after another. The two plain rise rules compare counters as of now; the other three walk the
 * past week from the newest reading back and stop at the first one that meets the rule, marking
 * the finding as held when that is not the newest. span and shortForecastMessage turn a forecast's
 * bounds into the wording of the short-forecast finding.
 */
#include "Pelloran/rules/model/HistoryRules.h"

#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Support/Numbers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <iterator>
#include <limits>
#include <span>

namespace Pelloran::HistoryRules {

namespace {

using Seconds = std::chrono::seconds;

// A whole number for a forecast bound; bounds no forecast makes (not a
// number, beyond 64 bits) are held at the nearest whole number that exists.
std::int64_t wholeOrLimit(double value)
{
    // Settled first because a comparison with not-a-number is false, which would otherwise send it
    // to the lowest 64-bit number in the last line.
    if (std::isnan(value)) return 0;
    if (const auto whole = Support::Numbers::checkedInt64(value)) return *whole;
    return value > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// Rounds before converting, so 2.5 becomes 3 and not 2.
std::int64_t nearestWhole(double value) { return wholeOrLimit(Support::Numbers::roundHalfAwayFromZero(value)); }

const std::optional<std::uint64_t>& counterOf(const Reading& reading, Counter counter)
{
    // The result refers into the reading, so it is good only as long as the reading lives.
    return counter == Counter::dataErrors ? reading.dataErrors : reading.errorLogEntries;
}

std::string historyCount(std::uint64_t count) { return DriveKit::LocalFormat::count(count); }

std::string historyRange(std::int64_t low, std::int64_t high)
{
    return DriveKit::LocalFormat::count(low) + "\u2013" + DriveKit::LocalFormat::count(high);
}

// Clamped because a negative number cast to unsigned would turn into a huge count and might pick
// the wrong plural form.
std::uint64_t pluralCount(std::int64_t n) { return static_cast<std::uint64_t>(std::max<std::int64_t>(n, 0)); }

// Goes by place and not by date: of several readings with the latest date, only the last in the
// list is the newest.
bool isNewest(std::size_t index, const std::vector<const Reading*>& sorted) { return index + 1 == sorted.size(); }

// One counter's value at a reading, with the reading's place in the sorted list.
struct Point {
    Support::Date date;
    std::uint64_t count = 0;
    // An index into the sorted readings, not into the points. Readings without the counter make no
    // point, so with counters at readings 0 and 2 the second point has position 2.
    // errorsWeekOverWeek cuts its list by this.
    std::size_t position = 0;
};

// The points of the readings (in date order) dated at or before `end` whose counter is present.
std::vector<Point> pointsOf(const std::vector<const Reading*>& sorted, Counter counter, Support::Date end)
{
    std::vector<Point> points;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const auto& count = counterOf(*sorted[i], counter);
        // A reading without the counter is skipped, not taken as zero, which would make the next
        // real count look like a rise.
        if (sorted[i]->date <= end && count) points.push_back({sorted[i]->date, *count, i});
    }
    return points;
}

// The rise over points in date order, all dated at or before `end`. The
// baseline is found by halving, so a caller may ask of many ends cheaply.
std::optional<Rise> riseOver(std::span<const Point> points, Support::Date end)
{
    if (points.empty()) return std::nullopt;
    const Point& last = points.back();
    const Support::Date weekBefore = end - Seconds{weekSeconds};
    // With the end on day 30 the marks are days 23 and 16. Points on days 10, 20 and 29 give day
    // 20 as the baseline. Points on days 10, 25 and 29 give day 25: day 10 is too old, so the
    // first point inside the week is used instead.
    const Support::Date twoWeeksBefore = weekBefore - Seconds{weekSeconds};

    // The first point after a week before the end; the one before it is the latest at or before then.
    const auto after = std::upper_bound(points.begin(), points.end(), weekBefore,
                                        [](Support::Date date, const Point& point) { return date < point.date; });
    const Point* baseline = nullptr;
    if (after != points.begin() && std::prev(after)->date >= twoWeeksBefore) {
        baseline = &*std::prev(after);
    } else if (after != points.end()) {
        baseline = &*after;
    }
    if (!baseline) return std::nullopt;
    // Both tests are strict. A single point is its own baseline and fails on the date; a level or
    // fallen count fails on the count. Ups and downs between the two points play no part.
    if (!(baseline->date < last.date && baseline->count < last.count)) return std::nullopt;
    return Rise{baseline->count, last.count};
}

// Where the walk over the past week starts: the first reading of the list dated at or after a week before now.
std::size_t weekStartIndex(const std::vector<const Reading*>& sorted, Support::Date now)
{
    // Must be the same limit as in walkWeek. spareDrop fills its highs from this index on and
    // reads them at i - first during the walk, so an earlier limit there would reach before the
    // start of that list.
    const Support::Date weekStart = now - Seconds{weekSeconds};
    return static_cast<std::size_t>(
        std::lower_bound(sorted.begin(), sorted.end(), weekStart,
                         [](const Reading* reading, Support::Date date) { return reading->date < date; }) -
        sorted.begin());
}

// From the newest reading towards older ones, while they lie within the week before now.
template <class Visit>
void walkWeek(const std::vector<const Reading*>& sorted, Support::Date now, Visit&& visit)
{
    const Support::Date weekStart = now - Seconds{weekSeconds};
    // Counting down inside the condition lets index 0 be visited without the unsigned index
    // wrapping round. The visitor returns true to stop, so what it finds is the most recent match.
    for (std::size_t i = sorted.size(); i-- > 0;) {
        if (sorted[i]->date < weekStart) return;
        if (visit(i)) return;
    }
}

std::optional<HistoryFinding> shortForecast(const std::vector<const Reading*>& sorted, Support::Date now,
                                            const std::optional<DriveKit::LifeForecast>& forecast, bool fromReadings)
{
    // The newest reading must carry a forecast of its own; without one the rule stays silent, even
    // if older readings of the week were short. The list must not be empty here, which evaluate
    // makes sure of.
    if (!sorted.back()->forecastYears) return std::nullopt;
    std::optional<HistoryFinding> finding;
    walkWeek(sorted, now, [&](std::size_t i) {
        const auto& years = sorted[i]->forecastYears;
        if (!years || !(*years < shortForecastYears)) return false;
        const bool held = !isNewest(i, sorted);
        // The reading only decides that the rule is met and whether it is held. Any figures in the
        // sentence come from the forecast handed in, not from the reading's own years.
        finding = HistoryFinding{HistoryFinding::Rule::shortForecast, Tier::watch,
                                 shortForecastMessage(held, forecast, fromReadings), std::nullopt, held};
        return true;
    });
    return finding;
}

std::optional<HistoryFinding> spareDrop(const std::vector<const Reading*>& sorted, Support::Date now)
{
    // The highest spare of the 30 days up to each reading of the week (the
    // reading itself included), kept in one sliding window: readings that
    // still count, their spares falling from the front.
    const std::size_t first = weekStartIndex(sorted, now);
    // Without a reading in the past week there is nothing to judge, and sorted[first] below would
    // lie past the end.
    if (first == sorted.size()) return std::nullopt;
    // Reads the spare unchecked, so only indexes of readings that have one may enter the window.
    const auto spareAt = [&](std::size_t i) { return *sorted[i]->spare; };
    std::vector<std::optional<std::int64_t>> highs(sorted.size() - first);
    std::deque<std::size_t> window;
    const Support::Date firstWindowStart = sorted[first]->date - Seconds{spareWindowSeconds};
    // Starts before the week, at the oldest reading that can still count for the week's first one,
    // so that a high from before the week is seen.
    std::size_t next = static_cast<std::size_t>(
        std::lower_bound(sorted.begin(), sorted.end(), firstWindowStart,
                         [](const Reading* reading, Support::Date date) { return reading->date < date; }) -
        sorted.begin());
    for (std::size_t i = first; i < sorted.size(); ++i) {
        for (; next <= i; ++next) {
            if (!sorted[next]->spare) continue;
            while (!window.empty() && spareAt(window.back()) <= spareAt(next)) window.pop_back();
            // Smaller or equal spares were dropped from the back first, since a later reading at
            // least as high outlasts them. Spares of 100, 97, 98 and 90 leave 100, 98 and 90, with
            // the highest in front. Each reading enters once, so the work grows only with the
            // number of readings.
            window.push_back(next);
        }
        // Dates ascend, so this limit only moves forward and a reading dropped from the front is
        // never needed again.
        const Support::Date windowStart = sorted[i]->date - Seconds{spareWindowSeconds};
        while (!window.empty() && sorted[window.front()]->date < windowStart) window.pop_front();
        if (!window.empty()) highs[i - first] = spareAt(window.front());
    }

    std::optional<HistoryFinding> finding;
    walkWeek(sorted, now, [&](std::size_t i) {
        const Reading& reading = *sorted[i];
        if (!reading.spare) return false;
        // The window includes the reading itself, so the high is never below its spare and the
        // fall never negative. A high of 100 and a spare of 88 make a fall of 12 points.
        const std::int64_t high = highs[i - first].value_or(*reading.spare);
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

// `errors`: the data-error points of the sorted readings.
std::optional<HistoryFinding> errorsWeekOverWeek(const std::vector<const Reading*>& sorted,
                                                 const std::vector<Point>& errors, Support::Date now)
{
    std::optional<HistoryFinding> finding;
    walkWeek(sorted, now, [&](std::size_t i) {
        // The points of the readings up to this one (all dated at or before
        // it), then those of them a week older.
        const auto upTo = std::upper_bound(errors.begin(), errors.end(), i,
                                           [](std::size_t position, const Point& point) { return position < point.position; });
        // Cut by position and not by date, so that a later reading with the same date stays out.
        // riseOver needs points dated no later than its end, which the sorted order gives.
        const std::span<const Point> mine(errors.begin(), upTo);
        const auto thisWeek = riseOver(mine, sorted[i]->date);
        if (!thisWeek) return false;
        const Support::Date weekEarlier = sorted[i]->date - Seconds{weekSeconds};
        const auto weekOlder = std::upper_bound(mine.begin(), mine.end(), weekEarlier,
                                                [](Support::Date date, const Point& point) { return date < point.date; });
        // With points of 3 on day 15, 5 on day 22 and 9 on day 30, the reading of day 30 gives 5
        // to 9 for its own week. The points up to day 23, judged as of day 23, give 3 to 5, and
        // the sentence names 3, 5 and 9.
        const auto lastWeek = riseOver(std::span<const Point>(mine.begin(), weekOlder), weekEarlier);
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

std::optional<Rise> rise(const std::vector<const Reading*>& sortedReadings, Counter counter, Support::Date end)
{
    // The readings must already be in date order, as neither step sorts them.
    return riseOver(pointsOf(sortedReadings, counter, end), end);
}

Span span(double lowYears, double highYears)
{
    using Kind = Span::Kind;
    // The lower limit on highYears rounds to 2, so a low bound that rounds to 1 always gives a
    // range and "about 1 years" cannot arise. Bounds of 1.1 and 1.4 miss it and become 13 to 17
    // months.
    if (lowYears >= 1.0 && highYears >= 1.5) {
        const std::int64_t a = nearestWhole(lowYears);
        // Only the upper bound is capped at 20, so bounds of 25 and 30 give 25 against 20, which
        // is no range, and read as about 25 years.
        const std::int64_t b = nearestWhole(std::min(highYears, 20.0));
        if (a < b) return {Kind::yearRange, a, b};
        return {Kind::aboutYears, a, 0};
    }
    const double months = highYears * 12.0;
    if (months < 1.0) return {Kind::underAMonth, 0, 0};
    const std::int64_t low = nearestWhole(lowYears * 12.0);
    // Bounds of 0.03 and 0.2 years are 0.36 and 2.4 months: the low rounds to 0 and the high is
    // raised to 3, giving "under 3 months". The floor of 2 covers a high of exactly one month.
    if (low <= 0) return {Kind::underMonths, std::max<std::int64_t>(wholeOrLimit(std::ceil(months)), 2), 0};
    const std::int64_t high = nearestWhole(months);
    // Bounds that round to the same month make no range: 6 and 6.24 months read as about 6. One
    // month has a kind of its own, because its sentence carries no number.
    if (low >= high) {
        if (low == 1) return {Kind::aboutAMonth, 0, 0};
        return {Kind::aboutMonths, low, 0};
    }
    return {Kind::monthRange, low, high};
}

std::string shortForecastMessage(bool held, const std::optional<DriveKit::LifeForecast>& forecast, bool fromReadings)
{
    // A held finding speaks of an earlier reading, which the forecast handed in need not match, so
    // its sentence gives no figures.
    if (held || !forecast) return text("Pelloran's forecast was under 3 years of rated life this past week.");
    const Span wording = span(forecast->lowYears, forecast->highYears);
    // Whole sentences are chosen, never pieced together, because each one is a key for the text
    // lookup.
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
        // A range's words agree with its upper bound ("7–11": eleven months).
        return formattedPlural(pick("About %@ months of rated life left at the pace Pelloran recorded.",
                                    "About %@ months of rated life left at your pace."),
                               pluralCount(wording.high), {historyRange(wording.low, wording.high)});
    case Span::Kind::aboutYears:
        return formattedPlural(pick("About %lld years of rated life left at the pace Pelloran recorded.",
                                    "About %lld years of rated life left at your pace."),
                               pluralCount(wording.low), {wording.low});
    case Span::Kind::yearRange:
        return formattedPlural(pick("About %@ years of rated life left at the pace Pelloran recorded.",
                                    "About %@ years of rated life left at your pace."),
                               pluralCount(wording.high), {historyRange(wording.low, wording.high)});
    case Span::Kind::aboutAMonth:
        return text(pick("About a month of rated life left at the pace Pelloran recorded.",
                         "About a month of rated life left at your pace."));
    case Span::Kind::underAMonth: break;
    }
    return text(pick("Under a month of rated life left at the pace Pelloran recorded.",
                     "Under a month of rated life left at your pace."));
}

std::vector<HistoryFinding> evaluate(std::span<const Reading* const> readings, Support::Date now,
                                     const std::optional<DriveKit::LifeForecast>& forecast, bool fromReadings)
{
    const Support::Date cutoff = now - Seconds{lookBackSeconds};
    std::vector<const Reading*> sorted;
    for (const Reading* reading : readings) {
        // Readings dated after now are dropped as well, so a clock that was once ahead cannot
        // supply the newest reading.
        if (reading->date >= cutoff && reading->date <= now) sorted.push_back(reading);
    }
    // Stored readings come in date order already; only a list that is not is sorted.
    const auto earlier = [](const Reading* a, const Reading* b) { return a->date < b->date; };
    // The stable sort keeps readings of equal date in the order given, which decides which of them
    // counts as the newest.
    if (!std::is_sorted(sorted.begin(), sorted.end(), earlier)) std::stable_sort(sorted.begin(), sorted.end(), earlier);
    std::vector<HistoryFinding> findings;
    if (sorted.empty()) return findings;

    // Built once and shared with errorsWeekOverWeek, which looks at many ends within the same
    // points.
    const auto errors = pointsOf(sorted, Counter::dataErrors, now);
    if (const auto rose = riseOver(errors, now)) {
        // Neither rise finding calls for a tier, so applyingHistory lets them lower the score but
        // not raise the tier. They are judged as of now alone, hence never held.
        findings.push_back({HistoryFinding::Rule::errorsRising, std::nullopt,
                            formatted("Pelloran's readings show data errors rose over the last 7 days (%@ to %@).",
                                      {historyCount(rose->then), historyCount(rose->now)}),
                            std::nullopt, false});
    }
    if (const auto entries = rise(sorted, Counter::errorLogEntries, now)) {
        findings.push_back(
            {HistoryFinding::Rule::errorLogRising, std::nullopt,
             formatted("Pelloran's readings show the drive's error-log count rose over the last 7 days (%@ to %@).",
                       {historyCount(entries->then), historyCount(entries->now)}),
             std::nullopt, false});
    }
    // The order of the pushes is the order in which applyingHistory adds the sentences to the
    // summary.
    if (auto finding = shortForecast(sorted, now, forecast, fromReadings)) findings.push_back(std::move(*finding));
    if (auto finding = spareDrop(sorted, now)) findings.push_back(std::move(*finding));
    if (auto finding = errorsWeekOverWeek(sorted, errors, now)) findings.push_back(std::move(*finding));
    return findings;
}

std::vector<HistoryFinding> evaluate(const std::vector<Reading>& readings, Support::Date now,
                                     const std::optional<DriveKit::LifeForecast>& forecast, bool fromReadings)
{
    std::vector<const Reading*> pointers;
    pointers.reserve(readings.size());
    for (const auto& reading : readings) pointers.push_back(&reading);
    // The pointers lead into the caller's list and serve only during this call; the findings keep
    // copies of what they need.
    return evaluate(pointers, now, forecast, fromReadings);
}

} // namespace Pelloran::HistoryRules
