/*
 * Derives the page's figures from a finished WritesRiver and, for the rates, the latest interval,
 * keeping nothing between calls but the two constant ramps. It leans on the river's stream order:
 * rampColors spreads colours by position, and focus and busiestText take the front stream as the
 * busiest. Missing input and zero shares give an empty value, a zero or a dash.
 */
#include "Pelloran/rules/writesmodel/WritesPageModel.h"

#include "Support/PieceLine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Pelloran {

namespace {

WritesPageModel::Rgb rgb255(int red, int green, int blue)
{
    return {red / 255.0, green / 255.0, blue / 255.0};
}

// "Other apps" has no owner and fails the first test, so the owner is read only when there is one.
bool takesRampColor(const WritesRiver::Kind& kind)
{
    return kind.owner && kind.owner->kind() != DriveKit::WriteOwner::Kind::system;
}

} // namespace

const WritesPageModel::Ramp& WritesPageModel::lightRamp()
{
    static const Ramp ramp{rgb255(127, 60, 242), rgb255(173, 73, 192), rgb255(217, 98, 30)};
    return ramp;
}

const WritesPageModel::Ramp& WritesPageModel::darkRamp()
{
    static const Ramp ramp{rgb255(149, 105, 254), rgb255(196, 107, 200), rgb255(254, 132, 61)};
    return ramp;
}

WritesPageModel::Rgb WritesPageModel::ramp(const Ramp& stops, double t)
{
    // NaN is caught first because std::clamp would let it through, and converting it to an index
    // is undefined.
    const double clamped = std::isnan(t) ? 0 : std::clamp(t, 0.0, 1.0);
    const double x = clamped * static_cast<double>(stops.size() - 1);
    // The cap keeps stops[i + 1] in range at t = 1, where i is 1 and f is 1. With three stops, t =
    // 0.75 gives x = 1.5, i = 1 and f = 0.5, halfway between the second and third.
    const auto i = std::min(static_cast<std::size_t>(x), stops.size() - 2);
    const double f = x - static_cast<double>(i);
    const Rgb& from = stops[i];
    const Rgb& to = stops[i + 1];
    // std::lerp lands exactly on the stops at their ends.
    return {std::lerp(from.red, to.red, f), std::lerp(from.green, to.green, f), std::lerp(from.blue, to.blue, f)};
}

std::map<WritesPageModel::Kind, WritesPageModel::Rgb> WritesPageModel::rampColors(const WritesRiver& river, const Ramp& stops)
{
    std::vector<Kind> eligible;
    for (const auto& stream : river.streams) {
        if (takesRampColor(stream.kind)) eligible.push_back(stream.kind);
    }
    std::map<Kind, Rgb> colors;
    for (std::size_t i = 0; i < eligible.size(); ++i) {
        // Three eligible streams get 0, 0.5 and 1; a lone one gets 0, which also avoids dividing 0
        // by 0.
        const double t = eligible.size() == 1 ? 0 : static_cast<double>(i) / static_cast<double>(eligible.size() - 1);
        colors.emplace(eligible[i], ramp(stops, t));
    }
    return colors;
}

WritesPageModel::Rates WritesPageModel::rates(const WritesRiver& river, const std::optional<DriveKit::WriteInterval>& latest)
{
    Rates rates;
    if (!latest) return rates;
    const double seconds = std::chrono::duration<double>(latest->end - latest->start).count();
    // An empty or reversed interval gives no rates, so the division below has a positive divisor.
    if (!(seconds > 0)) return rates;
    for (const auto& stream : river.streams) {
        if (stream.kind.isOthers()) continue;
        const auto found = latest->byOwner.find(*stream.kind.owner);
        // A stream that is absent from the interval still gets an entry, with rate 0.
        const double bytes = found == latest->byOwner.end() ? 0.0 : static_cast<double>(found->second);
        rates[stream.kind] = bytes / seconds;
    }
    return rates;
}

// Writers folded into "Other apps" have no entry in the rates, so their bytes are not part of this
// sum.
double WritesPageModel::totalRate(const Rates& rates)
{
    double total = 0;
    for (const auto& [kind, rate] : rates) total += rate;
    return total;
}

// The result points into river.streams, so it must not outlive the river or a change to that
// vector. A selection that has dropped out of the river falls back to the front stream.
const WritesRiver::Stream* WritesPageModel::focus(const WritesRiver& river, const std::optional<Kind>& selected)
{
    if (river.streams.empty()) return nullptr;
    if (selected) {
        for (const auto& stream : river.streams) {
            if (stream.kind == *selected) return &stream;
        }
    }
    return &river.streams.front();
}

std::string WritesPageModel::busiestText(const WritesRiver& river)
{
    if (river.streams.empty()) return "\u2013";
    const auto& first = river.streams.front();
    return Support::PieceLine::joined({first.name, WritesRiver::shareText(first.share)});
}

double WritesPageModel::railFraction(const WritesRiver& river, const WritesRiver::Stream& stream)
{
    double top = river.streams.empty() ? 1.0 : 0.0;
    // The largest share is searched for because "Other apps" comes last yet can outweigh the front
    // stream: with shares 0.3 and 0.6 the first rail is 0.5.
    for (const auto& other : river.streams) top = std::max(top, other.share);
    if (!(top > 0)) return 0;
    return std::clamp(stream.share / top, 0.0, 1.0);
}

std::optional<std::string> WritesPageModel::busiestSlotText(const WritesRiver& river, const WritesRiver::Stream& stream)
{
    const auto peak = stream.peakSlot();
    if (!peak) return std::nullopt;
    return Support::PieceLine::joined({river.clockTime(river.slotStart(*peak)), writesByteText(stream.slots[*peak])});
}

std::optional<double> WritesPageModel::gainYears(const WritesRiver::Stream& stream,
                                                 const std::optional<DriveKit::LifeForecast>& forecast)
{
    if (!forecast || !stream.kind.owner || stream.kind.isSystem()) return std::nullopt;
    if (!(stream.share > 0 && stream.share < 1)) return std::nullopt;
    const double middle = (forecast->lowYears + forecast->highYears) / 2;
    // Lifetime is taken as inversely proportional to writes. A midpoint of 10 years and a share of
    // 0.2 give 10 * (1 / 0.8 - 1) = 2.5 years.
    const double gain = middle * (1 / (1 - stream.share) - 1);
    if (!std::isfinite(gain)) return std::nullopt;
    return gain;
}

} // namespace Pelloran
