/*
 * Gathers numbered reads into regions, keeps a state and a speed for each, and works out which
 * bytes a region stands for. A read's number goes through regionOfRead to a region, which mark
 * then updates; the other queries read the outcome back. The length of states sets the number of
 * regions, while speeds are bounded by their own array, because a stored map can hold arrays of
 * different lengths.
 */
#include "DriveKit/scan/ScanMap.h"

#include "Support/JsonReader.h"
#include "Support/Numbers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace DriveKit {

namespace {

// floor(fraction × totalBytes) in double precision, kept within 0 … totalBytes.
std::uint64_t shareOf(double fraction, std::uint64_t totalBytes)
{
    const double bytes = std::floor(fraction * static_cast<double>(totalBytes));
    const auto value = Support::Numbers::checkedUInt64(bytes);
    // Without a 64-bit value, a positive product stands for the whole drive and a negative one or
    // NaN for nothing.
    if (!value) return bytes > 0 ? totalBytes : 0;
    return std::min(*value, totalBytes);
}

template <class T>
bool readArray(const nlohmann::json& json, std::vector<T>& out)
{
    if (!json.is_array()) return false;
    out.reserve(json.size());
    for (const auto& element : json) {
        // Small non-negative integers, however the JSON value stores them.
        const auto value = Support::jsonInt64(element);
        // The upper bound is the element type's own: 255 for states, 65535 for speeds. A state of
        // 200 therefore loads and is later taken as notRead, while a speed of 65536 refuses the
        // list.
        if (!value || *value < 0 || *value > std::numeric_limits<T>::max()) return false;
        out.push_back(static_cast<T>(*value));
    }
    return true;
}

} // namespace

std::optional<ScanMap::State> ScanMap::stateFromRaw(std::int64_t raw)
{
    if (raw < 0 || raw > 3) return std::nullopt;
    return static_cast<State>(raw);
}

ScanMap::ScanMap(std::int64_t planned, std::int64_t regions) : readsPlanned(std::max<std::int64_t>(planned, 0))
{
    // Never more regions than reads: 500 reads get 500 regions, 100000 reads get the 2048 asked
    // for.
    const auto size = regions < 0 ? 0 : std::min(readsPlanned, regions);
    states.assign(static_cast<std::size_t>(size), static_cast<std::uint8_t>(State::notRead));
    mbps.assign(static_cast<std::size_t>(size), 0);
}

ScanMap::State ScanMap::state(std::int64_t region) const
{
    if (region < 0 || region >= count()) return State::notRead;
    return stateFromRaw(states[static_cast<std::size_t>(region)]).value_or(State::notRead);
}

std::int64_t ScanMap::speed(std::int64_t region) const
{
    if (region < 0 || static_cast<std::uint64_t>(region) >= mbps.size()) return 0;
    return mbps[static_cast<std::size_t>(region)];
}

std::int64_t ScanMap::regionOfRead(std::int64_t read) const
{
    const auto regions = count();
    // A stored map may carry regions but no plan: there is nothing to divide by.
    if (regions == 0 || readsPlanned <= 0) return 0;
    // Read 5000 of 10000 in 2048 regions gives 5000 × 2048 ÷ 10000 = 1024. The product is taken in
    // 128 bits because it could overflow 64 with a large stored plan.
    const auto scaled = static_cast<Support::Numbers::Int128>(read) * regions / readsPlanned;
    if (scaled < 0) return 0;
    // A read number at or past the plan lands in the last region: read 10000 of 10000 would scale
    // to 2048, one past the end.
    if (scaled > regions - 1) return regions - 1;
    return static_cast<std::int64_t>(scaled);
}

ScanMap::ByteRange ScanMap::byteRange(std::int64_t region, std::uint64_t totalBytes) const
{
    const auto regions = count();
    // As an unsigned number a negative region becomes huge, so this one comparison refuses both
    // ends.
    if (regions == 0 || static_cast<std::uint64_t>(region) >= static_cast<std::uint64_t>(regions)) return {};
    const auto whole = static_cast<double>(regions);
    ByteRange range;
    range.lower = shareOf(static_cast<double>(region) / whole, totalBytes);
    // A region's upper end is computed just like the next one's lower end, so neighbours leave no
    // gap: 1000 bytes in 3 regions give 0–333, 333–666 and 666–1000.
    range.upper = region == regions - 1 ? totalBytes : shareOf(static_cast<double>(region + 1) / whole, totalBytes);
    return range;
}

std::map<ScanMap::State, std::int64_t> ScanMap::tally() const
{
    std::map<State, std::int64_t> counts;
    // Unknown raw values count as notRead, so the counts add up to the number of regions.
    for (const auto raw : states) ++counts[stateFromRaw(raw).value_or(State::notRead)];
    return counts;
}

void ScanMap::mark(std::int64_t region, State newState, std::optional<double> megabytesPerSecond)
{
    if (region < 0 || region >= count()) return;
    const auto index = static_cast<std::size_t>(region);
    const auto stored = stateFromRaw(states[index]).value_or(State::notRead);
    // The enum's numbers rank the outcomes, so a fine read never hides an earlier slow or failed
    // one. Renumbering the states would change which of them wins.
    if (static_cast<std::uint8_t>(newState) > static_cast<std::uint8_t>(stored)) {
        states[index] = static_cast<std::uint8_t>(newState);
    }
    // A stored map's speeds may be shorter than its states.
    if (!megabytesPerSecond || index >= mbps.size()) return;
    // The range is checked on the double, before the cast, since converting NaN or a number too
    // large for 16 bits is undefined.
    const double rounded = Support::Numbers::roundHalfAwayFromZero(*megabytesPerSecond);
    if (!(rounded > 0)) mbps[index] = 0; // also NaN
    else if (rounded > 65535.0) mbps[index] = 65535;
    else mbps[index] = static_cast<std::uint16_t>(rounded);
}

nlohmann::json ScanMap::toJson() const
{
    return nlohmann::json{{"readsPlanned", readsPlanned}, {"states", states}, {"mbps", mbps}};
}

Support::Result<ScanMap, std::string> ScanMap::fromJson(const nlohmann::json& json)
{
    Support::JsonReader reader(json, "scan map");
    ScanMap map;
    map.readsPlanned = reader.int64("readsPlanned");
    const auto& states = reader.value("states");
    const auto& speeds = reader.value("mbps");
    if (!reader.ok()) return Support::failure(reader.error());
    if (!readArray(states, map.states)) return Support::failure(std::string("scan map: \"states\" is not a list of bytes"));
    if (!readArray(speeds, map.mbps)) {
        return Support::failure(std::string("scan map: \"mbps\" is not a list of speeds from 0 to 65535"));
    }
    return map;
}

} // namespace DriveKit
