#pragma once

#include "DriveKit/health/LifeForecast.h"
#include "DriveKit/writes/Calendar.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/ForecastHistory.h"
#include "Pelloran/rules/model/Reading.h"
#include "Support/IsoDate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

// What the Forecast page shows of a drive's stored readings: how many days
// of writes set the pace, the chart's points of life used, the line on how
// the estimate was made and the confidence badge. Worked out when the
// readings or the drive change, not while the what-if slider moves.
struct ForecastBasis {
    std::optional<std::int64_t> writeDays; // days the write rate covers, to the nearest day
    bool historyEnabled = false;            // the readings alone make a forecast
    std::optional<std::vector<ForecastHistory::Point>> points;
    std::string basis;                      // the line under the headline
    DriveKit::LifeForecast::Confidence level = DriveKit::LifeForecast::Confidence::low;
    std::int64_t readingCount = 0;          // every stored reading of the drive
    std::string confidenceLine;             // "Medium confidence · 42 readings"

    static ForecastBasis of(const DriveSummary& drive, const std::vector<Reading>& rows, Support::Date now,
                            const DriveKit::Calendar& calendar);

    bool operator==(const ForecastBasis&) const = default;
};

// The forecast with a share of the writes left out (0 to 0.6): the years it
// shows, the years gained and the words over it.
struct WhatIfFigures {
    double writeLess = 0; // the share, held to 0…0.6 (a value that is not a number counts as 0)
    double factor = 1;    // 1 / (1 − writeLess)
    double shownLow = 0;  // the drive's forecast × factor; 0 without one
    double shownHigh = 0;
    double gain = 0;      // the middle of the forecast × (factor − 1)
    std::string label;    // "At your current usage", "If you write 20% less"
    std::string headline; // the shown years, or why there is no forecast

    static WhatIfFigures of(const DriveSummary& drive, double writeLess);
};

// The what-if slider's steps of 5 % from 0 to 60 %.
namespace WhatIfSteps {

inline constexpr double stepSize = 0.05;
inline constexpr double maximum = 0.6;
inline constexpr int segmentCount = 12;

// The value to the nearest step, 0 to 12, and its percent, 0 to 60.
int step(double value);
int percent(double value);
// The value a drag to x on a track of the width gives: the nearest step.
double dragValue(double x, double trackWidth);
// One step up (at most 0.6) and down (at least 0).
double increment(double value);
double decrement(double value);
// Where the 2-pt thumb's left edge stands, centred on the value's point of the track.
double thumbX(double value, double trackWidth);

// The 12 segments of the track, 3 pt apart, sharing its width.
struct Segment {
    double x = 0;
    double width = 0;
};
std::vector<Segment> segments(double trackWidth);

} // namespace WhatIfSteps

} // namespace Pelloran
