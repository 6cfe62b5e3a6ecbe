#pragma once

#include "DriveKit/health/LifeForecast.h"
#include "DriveKit/writes/WriteInterval.h"
#include "Pelloran/rules/writesmodel/WritesRiver.h"

#include <array>
#include <map>
#include <optional>
#include <string>

namespace Pelloran {

// The numbers and texts of the "Writes by app" page that do not depend on
// how it is drawn: each stream's write rate, its colour on the ramp, the
// focused stream, the stat panels' values and the list's facts.
struct WritesPageModel {
    using Kind = WritesRiver::Kind;
    using Rates = std::map<Kind, double>;

    // An sRGB colour with channels 0…1.
    struct Rgb {
        double red = 0;
        double green = 0;
        double blue = 0;
        bool operator==(const Rgb&) const = default;
    };
    using Ramp = std::array<Rgb, 3>;
    static const Ramp& lightRamp();
    static const Ramp& darkRamp();

    // The colour at `t` (clamped to 0…1) along the ramp's stops.
    static Rgb ramp(const Ramp& stops, double t);
    // The ramp colour of each app, tool and web-pages stream, busiest at the
    // violet end; the system stream and "Other apps" take their palette
    // colours from the caller.
    static std::map<Kind, Rgb> rampColors(const WritesRiver& river, const Ramp& stops);

    // Bytes per second of each own stream over the last interval (none for
    // "Other apps"); empty without an interval.
    static Rates rates(const WritesRiver& river, const std::optional<DriveKit::WriteInterval>& latest);
    static double totalRate(const Rates& rates);

    // The selected stream when the river has it, else the busiest; none without streams.
    static const WritesRiver::Stream* focus(const WritesRiver& river, const std::optional<Kind>& selected);

    // "Busiest": the first stream's name and share, or "–".
    static std::string busiestText(const WritesRiver& river);

    // The list's rail: the stream's share against the largest share.
    static double railFraction(const WritesRiver& river, const WritesRiver::Stream& stream);
    // "Busiest ten minutes": the clock time of the peak slot and its bytes; none without a peak.
    static std::optional<std::string> busiestSlotText(const WritesRiver& river, const WritesRiver::Stream& stream);
    // "Without its writes": the years the forecast's midpoint would gain if
    // the stream's share were not written; none for the system, "Other
    // apps", a share of 0 or 1, or no forecast.
    static std::optional<double> gainYears(const WritesRiver::Stream& stream,
                                           const std::optional<DriveKit::LifeForecast>& forecast);
};

} // namespace Pelloran
