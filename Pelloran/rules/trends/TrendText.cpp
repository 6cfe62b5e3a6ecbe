/*
 * Words three charts from a list of daily entries, oldest first. For the spoken text, summary()
 * hands the list to one builder per chart, which gathers the values that exist with present(),
 * phrases them and joins the sentences. For the line over a chart, readout() words a single day,
 * or falls back to latest(), which searches the list from its newest end or asks TrendSeries for
 * the hottest day. Missing values travel as empty optionals until one of these callers picks the
 * replacement words. Nothing is kept between calls.
 */
#include "Pelloran/rules/trends/TrendText.h"

#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/model/TierName.h"
#include "Support/ListText.h"

#include <algorithm>

namespace Pelloran::TrendText {

namespace {

using Day = TrendSeries::Day;
using DriveKit::LocalFormat::count;
using DriveKit::LocalFormat::percent;

// The unsigned count that formattedPlural takes apart from the signed argument it prints.
std::uint64_t dayCount(const std::vector<Day>& days) { return days.size(); }

// "No readings on %lld days.", or nothing when every day has readings.
std::string gapSentence(const std::vector<Day>& days)
{
    // Only `read` decides here. A day with a reading that lacks, say, a temperature is no gap,
    // even though the temperature chart has nothing for it.
    const auto unread = static_cast<std::uint64_t>(std::count_if(days.begin(), days.end(), [](const Day& day) { return !day.read; }));
    // The summaries append this result unchecked, so the empty string then goes into their
    // sentence list as an entry.
    if (unread == 0) return {};
    return formattedPlural("No readings on %lld days.", unread, {static_cast<std::int64_t>(unread)});
}

// The number is the length of the whole list, so 30 days of which 4 are unread still make "last 30
// days"; gapSentence tells of the 4.
std::string heading(Chart chart, const std::vector<Day>& days)
{
    const auto n = static_cast<std::int64_t>(days.size());
    switch (chart) {
    case Chart::temperature: return formattedPlural("Temperature, last %lld days.", dayCount(days), {n});
    case Chart::score: return formattedPlural("Health score, last %lld days.", dayCount(days), {n});
    case Chart::life: return formattedPlural("Life used and spare, last %lld days.", dayCount(days), {n});
    }
    return {};
}

// Collects one optional field, named by a member pointer, in day order and skips days without it.
// Scores of 91, none and 88 give {91, 88}: the front is the oldest value and the back the newest,
// but positions no longer match indexes into `days`.
template <typename Field>
std::vector<std::int64_t> present(const std::vector<Day>& days, Field field)
{
    std::vector<std::int64_t> values;
    for (const Day& day : days) {
        if (const auto& value = day.*field) values.push_back(*value);
    }
    return values;
}

std::string temperatureSummary(const std::vector<Day>& days, const TimeStyle& style)
{
    const auto highs = present(days, &Day::tempHigh);
    const auto lows = present(days, &Day::tempLow);
    // Both lists must hold something before the extremes below are dereferenced; on an empty list
    // minmax_element returns the end iterator.
    if (highs.empty() || lows.empty()) return DriveKit::LocalFormat::sentences({heading(Chart::temperature, days), noDataText(Chart::temperature)});
    // Highs of 38, 45 and 41 with lows of 30, 33 and 29 are told as highs from 38 to 45 and lows
    // from 29 to 33.
    const auto [lowestHigh, highestHigh] = std::minmax_element(highs.begin(), highs.end());
    const auto [lowestLow, highestLow] = std::minmax_element(lows.begin(), lows.end());
    std::vector<std::string> sentences{
        heading(Chart::temperature, days),
        formatted("Daily highs from %@ to %@, lows from %@ to %@.",
                  {temperature(*lowestHigh), temperature(*highestHigh), temperature(*lowestLow), temperature(*highestLow)}),
    };
    // The ranges above span the whole list, this only its last 30 days. In a 90-day list that
    // peaked at 52 on its tenth day, this sentence may name a lower figure. The index counts into
    // the same list that was passed in, so it can pick the day directly.
    if (const auto hottest = TrendSeries::hottestOfLast30(days)) {
        sentences.push_back(formatted("Highest in the last 30 days: %@, on %@.",
                                      {temperature(hottest->temperature), day(days[hottest->index], style)}));
    }
    sentences.push_back(gapSentence(days));
    return DriveKit::LocalFormat::sentences(sentences);
}

std::string scoreSummary(const std::vector<Day>& days, const TimeStyle& style)
{
    const auto scores = present(days, &Day::score);
    // front(), back() and the minimum below all need at least one score.
    if (scores.empty()) return DriveKit::LocalFormat::sentences({heading(Chart::score, days), noDataText(Chart::score)});
    // Scores of 91, 84 and 88 read as 91 at first, 88 latest, lowest 84.
    std::vector<std::string> sentences{
        heading(Chart::score, days),
        formatted("%@ at first, %@ latest, lowest %@.",
                  {count(scores.front()), count(scores.back()), count(*std::min_element(scores.begin(), scores.end()))}),
    };
    // tierChanges lists only the changes, so the status the run began with has to be found here.
    // Without a status on any day, the summary says nothing about status.
    const auto first = std::find_if(days.begin(), days.end(), [](const Day& day) { return day.tier.has_value(); });
    if (first != days.end()) {
        const auto changes = TrendSeries::tierChanges(days);
        if (changes.empty()) {
            sentences.push_back(formatted("Status %@ throughout.", {tierName(*first->tier)}));
        } else {
            std::vector<std::string> entries;
            entries.reserve(changes.size());
            for (const auto& change : changes) {
                // Each entry names the new status and the day it began. The old one needs no
                // mention, since it is the entry before or the opening status.
                entries.push_back(formatted("%@ from %@", {tierName(change.to), day(days[change.index], style)}));
            }
            sentences.push_back(formatted("Status %@, then %@.",
                                          {tierName(*first->tier), Support::ListText::standardAnd(entries, style.locale)}));
        }
    }
    sentences.push_back(gapSentence(days));
    return DriveKit::LocalFormat::sentences(sentences);
}

std::string lifeSummary(const std::vector<Day>& days)
{
    const auto used = present(days, &Day::lifeUsed);
    const auto spare = present(days, &Day::spare);
    // Only when both fields are missing does the general message stand in. With one of them
    // present, the other gets its own "not reported" sentence below.
    if (used.empty() && spare.empty()) return DriveKit::LocalFormat::sentences({heading(Chart::life, days), noDataText(Chart::life)});
    std::vector<std::string> sentences{heading(Chart::life, days)};
    if (used.empty()) {
        sentences.push_back(text("Life used not reported."));
    } else if (used.front() != used.back()) {
        sentences.push_back(formatted("Life used from %@ to %@.", {percent(used.front()), percent(used.back())}));
    } else {
        sentences.push_back(formatted("Life used %@ throughout.", {percent(used.front())}));
    }
    if (spare.empty()) {
        sentences.push_back(text("Spare capacity not reported."));
    } else {
        const auto [lowest, highest] = std::minmax_element(spare.begin(), spare.end());
        // Equal ends alone don't prove a steady value: 100, 90, 100 starts and ends alike, yet its
        // lowest, 90, must be told. Only when the extremes agree too is it "throughout".
        if (spare.front() != spare.back() || *lowest != *highest) {
            sentences.push_back(formatted("Spare capacity from %@ to %@, lowest %@.",
                                          {percent(spare.front()), percent(spare.back()), percent(*lowest)}));
        } else {
            sentences.push_back(formatted("Spare capacity %@ throughout.", {percent(spare.front())}));
        }
    }
    sentences.push_back(gapSentence(days));
    return DriveKit::LocalFormat::sentences(sentences);
}

// Nothing comes back when the day lacks the chart's values; readout() then says "not reported".
std::optional<std::string> values(Chart chart, const Day& day)
{
    switch (chart) {
    case Chart::temperature: return temperatureValues(day);
    case Chart::score: return scoreValues(day);
    case Chart::life: return lifeValues(day);
    }
    return std::nullopt;
}

// The newest day whose field is present.
template <typename Field>
const Day* latestWith(const std::vector<Day>& days, Field field)
{
    // The days run oldest first, so the first hit from the back is the newest.
    const auto found = std::find_if(days.rbegin(), days.rend(), [field](const Day& day) { return (day.*field).has_value(); });
    // The pointer leads into the caller's vector and holds only while that vector is alive and
    // unchanged.
    return found == days.rend() ? nullptr : &*found;
}

// For temperature this is the 30-day high, not the newest reading; the other two charts show their
// newest day with a value.
std::string latest(Chart chart, const std::vector<Day>& days)
{
    switch (chart) {
    case Chart::temperature: {
        const auto hottest = TrendSeries::hottestOfLast30(days);
        return hottest ? formatted("30-day high %@", {temperature(hottest->temperature)}) : std::string();
    }
    case Chart::score: {
        const Day* day = latestWith(days, &Day::score);
        // The day was chosen for having a score, so scoreValues returns text and the empty
        // fallback isn't reached.
        return day ? formatted("Latest %@", {scoreValues(*day).value_or(std::string())}) : std::string();
    }
    case Chart::life: {
        const Day* day = latestWith(days, &Day::lifeUsed);
        // Spare alone decides only when no day at all has life used. A newer day with just a spare
        // value is passed over for an older one with life used.
        if (!day) day = latestWith(days, &Day::spare);
        return day ? formatted("Latest %@", {lifeValues(*day).value_or(std::string())}) : std::string();
    }
    }
    return {};
}

} // namespace

std::string title(Chart chart)
{
    switch (chart) {
    case Chart::temperature: return text("Temperature");
    case Chart::score: return text("Health score");
    case Chart::life: return text("Life used · Spare");
    }
    return {};
}

std::string noDataText(Chart chart)
{
    switch (chart) {
    case Chart::temperature: return text("Pelloran has no temperature readings for this drive.");
    case Chart::score: return text("Pelloran has no health scores for this drive.");
    case Chart::life: return text("This drive doesn’t report its wear or its spare capacity.");
    }
    return {};
}

std::string range(const TrendSeries& series)
{
    // Signed and unsigned forms of one number: the first is printed, the second is the separate
    // count.
    const auto n = static_cast<std::uint64_t>(series.days.size());
    return formattedPlural("Last %lld days", n, {static_cast<std::int64_t>(n)});
}

std::string readout(Chart chart, const std::vector<Day>& days, std::optional<std::int64_t> hovered, const TimeStyle& style)
{
    // The sign is tested before the cast to unsigned, so the comparison sees the true index. With
    // 30 days, 0 to 29 pick a day, while -1 and 30 show the latest values.
    if (hovered && *hovered >= 0 && static_cast<std::uint64_t>(*hovered) < days.size()) {
        const Day& shown = days[static_cast<std::size_t>(*hovered)];
        std::string shownValues;
        // A day without readings and a day whose readings lack this chart's values are told apart.
        if (!shown.read) shownValues = text("no readings");
        else shownValues = values(chart, shown).value_or(text("not reported"));
        return formatted("%@ · %@", {day(shown, style), shownValues});
    }
    return latest(chart, days);
}

std::string summary(Chart chart, const std::vector<Day>& days, const TimeStyle& style)
{
    switch (chart) {
    case Chart::temperature: return temperatureSummary(days, style);
    case Chart::score: return scoreSummary(days, style);
    // Takes no style because its sentences name no day.
    case Chart::life: return lifeSummary(days);
    }
    return {};
}

std::string day(const Day& day, const TimeStyle& style) { return DayText::weekdayDayMonth(day.date, style); }
std::string shortDay(const Day& day, const TimeStyle& style) { return DayText::dayMonth(day.date, style); }

std::string temperature(std::int64_t celsius) { return DriveKit::LocalFormat::celsius(celsius); }

std::optional<std::string> temperatureValues(const Day& day)
{
    if (!day.tempHigh || !day.tempLow) return std::nullopt;
    // A day with a single temperature has equal extremes and shows one number: 41 and 41 give just
    // 41, while 45 and 38 give both with their labels.
    if (*day.tempHigh == *day.tempLow) return temperature(*day.tempHigh);
    return formatted("%@ high, %@ low", {temperature(*day.tempHigh), temperature(*day.tempLow)});
}

std::optional<std::string> scoreValues(const Day& day)
{
    // The score is the day's lowest and the status its worst, each folded on its own, so the two
    // may stem from different readings.
    if (day.score && day.tier) return formatted("%@ · %@", {count(*day.score), tierName(*day.tier)});
    if (day.score) return count(*day.score);
    if (day.tier) return tierName(*day.tier);
    return std::nullopt;
}

std::optional<std::string> lifeValues(const Day& day)
{
    // Either value may be missing alone; the wording then names only the one there is.
    if (day.lifeUsed && day.spare) return formatted("%@ used · spare %@", {percent(*day.lifeUsed), percent(*day.spare)});
    if (day.lifeUsed) return formatted("%@ used", {percent(*day.lifeUsed)});
    if (day.spare) return formatted("spare %@", {percent(*day.spare)});
    return std::nullopt;
}

} // namespace Pelloran::TrendText
