#pragma once

#include "Pelloran/rules/trends/DayText.h"
#include "Pelloran/rules/trends/TrendSeries.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Every word of the History page's trend charts: their names, the message in
// place of a chart with nothing to draw, the range caption, the readout line
// over each chart and the summary a screen reader speaks for it. Pure
// functions of a series' days and the current language and locale.
namespace Pelloran::TrendText {

enum class Chart { temperature, score, life };
inline constexpr std::array<Chart, 3> allCharts{Chart::temperature, Chart::score, Chart::life};

// "Temperature", "Health score", "Life used · Spare".
std::string title(Chart chart);
// What stands in place of a chart whose kind the series has no values for.
std::string noDataText(Chart chart);

// "Last %lld days": every day of the series counts, read or not.
std::string range(const TrendSeries& series);

// The line over a chart: the hovered day's values ("Tue, 8 Oct · 91 ·
// Healthy"), or with no day hovered (or an index outside the days) the
// latest ones; empty when there is nothing to say.
std::string readout(Chart chart, const std::vector<TrendSeries::Day>& days, std::optional<std::int64_t> hovered,
                    const TimeStyle& style = TimeStyle::current());

// The chart told in sentences for a screen reader.
std::string summary(Chart chart, const std::vector<TrendSeries::Day>& days, const TimeStyle& style = TimeStyle::current());

// A day with its weekday ("Tue, 8 Oct"), and without it ("8 Oct").
std::string day(const TrendSeries::Day& day, const TimeStyle& style = TimeStyle::current());
std::string shortDay(const TrendSeries::Day& day, const TimeStyle& style = TimeStyle::current());

// A day's values for one chart; none when the day lacks them.
std::optional<std::string> temperatureValues(const TrendSeries::Day& day);
std::optional<std::string> scoreValues(const TrendSeries::Day& day);
std::optional<std::string> lifeValues(const TrendSeries::Day& day);

// A temperature as the charts write it: the whole number, then " °C".
std::string temperature(std::int64_t celsius);

} // namespace Pelloran::TrendText
