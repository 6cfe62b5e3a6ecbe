#pragma once

#include "Pelloran/rules/model/SharedFileScan.h"

#include "Support/JsonScan.h"
#include "Support/Numbers.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The value readers the pieces of SharedFileScan share: each reads one value
// of the kind due and says what it gave.
namespace Pelloran::SharedFileScan::scanning {

using Support::JsonScan;
using Kind = JsonScan::Kind;

// What one key's value gave: nothing (null, which reads as a missing key),
// a value of the type due, or something else. A record reads when every
// required key gave a value and no key gave something else; of a key given
// twice, the last counts, as it does in a parsed document.
enum class Got : unsigned char { none, good, bad };

inline bool required(Got got) { return got == Got::good; }
inline bool allowed(Got got) { return got != Got::bad; }

// A value of another kind than the one due: passed over, and bad.
inline Got passOver(JsonScan& scan)
{
    scan.skipValue();
    return Got::bad;
}

// A value that is null reads as absent; anything but `due` is bad. True when
// the caller is to read a value of kind `due`.
inline bool expect(JsonScan& scan, Kind due, Got& got)
{
    const Kind kind = scan.peek();
    if (kind == due) return true;
    if (kind == Kind::null) {
        (void)scan.null();
        got = Got::none;
    } else if (kind != Kind::invalid) {
        got = passOver(scan);
    } else {
        got = Got::bad;
    }
    return false;
}

inline Got text(JsonScan& scan, std::string& out)
{
    Got got = Got::bad;
    if (!expect(scan, Kind::string, got)) return got;
    std::string_view value;
    if (!scan.string(value)) return Got::bad;
    out.assign(value);
    return Got::good;
}

inline Got text(JsonScan& scan, std::optional<std::string>& out)
{
    std::string value;
    const Got got = text(scan, value);
    if (got == Got::good) {
        out = std::move(value);
    } else {
        out.reset();
    }
    return got;
}

inline Got flag(JsonScan& scan, bool& out)
{
    Got got = Got::bad;
    if (!expect(scan, Kind::boolean, got)) return got;
    return scan.boolean(out) ? Got::good : Got::bad;
}

inline Got flag(JsonScan& scan, std::optional<bool>& out)
{
    bool value = false;
    const Got got = flag(scan, value);
    if (got == Got::good) {
        out = value;
    } else {
        out.reset();
    }
    return got;
}

// Integers as Support::jsonInt64 and jsonUInt64 take them: a number with no
// fraction, in range (3.0 reads as 3).
inline std::optional<std::int64_t> wholeSigned(const JsonScan::Number& number)
{
    switch (number.type) {
    case JsonScan::Number::Type::integer: return number.integer;
    case JsonScan::Number::Type::unsigned_:
        if (number.unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(number.unsignedValue);
    case JsonScan::Number::Type::floating:
        if (std::trunc(number.floating) != number.floating) return std::nullopt;
        return Support::Numbers::checkedInt64(number.floating);
    }
    return std::nullopt;
}

inline std::optional<std::uint64_t> wholeUnsigned(const JsonScan::Number& number)
{
    switch (number.type) {
    case JsonScan::Number::Type::unsigned_: return number.unsignedValue;
    case JsonScan::Number::Type::integer:
        if (number.integer < 0) return std::nullopt;
        return static_cast<std::uint64_t>(number.integer);
    case JsonScan::Number::Type::floating:
        if (std::trunc(number.floating) != number.floating) return std::nullopt;
        return Support::Numbers::checkedUInt64(number.floating);
    }
    return std::nullopt;
}

template <class T, class Convert>
Got integral(JsonScan& scan, std::optional<T>& out, Convert&& convert)
{
    out.reset();
    Got got = Got::bad;
    if (!expect(scan, Kind::number, got)) return got;
    JsonScan::Number number;
    if (!scan.number(number)) return Got::bad;
    out = convert(number);
    return out ? Got::good : Got::bad;
}

inline Got int64(JsonScan& scan, std::optional<std::int64_t>& out) { return integral(scan, out, &wholeSigned); }
inline Got uint64(JsonScan& scan, std::optional<std::uint64_t>& out) { return integral(scan, out, &wholeUnsigned); }

inline Got int64(JsonScan& scan, std::int64_t& out)
{
    std::optional<std::int64_t> value;
    const Got got = int64(scan, value);
    out = value.value_or(0);
    return got;
}

inline Got real(JsonScan& scan, double& out)
{
    Got got = Got::bad;
    if (!expect(scan, Kind::number, got)) return got;
    JsonScan::Number number;
    if (!scan.number(number)) return Got::bad;
    out = number.asDouble();
    return Got::good;
}

inline Got date(JsonScan& scan, Support::Date& out)
{
    Got got = Got::bad;
    if (!expect(scan, Kind::string, got)) return got;
    std::string_view value;
    if (!scan.string(value)) return Got::bad;
    const auto parsed = Support::parseIsoDate(value);
    if (!parsed) return Got::bad;
    out = *parsed;
    return Got::good;
}

// A list read as a kept one is, of which no element is kept (see Unkept).
template <class T>
struct UnkeptList {
    T item{};
};

template <class T>
constexpr bool isUnkeptList = false;
template <class T>
constexpr bool isUnkeptList<UnkeptList<T>> = true;

// A list whose every element must read; a null element does not.
template <class List, class Decode>
Got list(JsonScan& scan, List& out, Decode&& decode)
{
    if constexpr (!isUnkeptList<List>) out.clear();
    Got got = Got::bad;
    if (!expect(scan, Kind::array, got)) return got;
    if (!scan.beginArray()) return Got::bad;
    bool allRead = true;
    bool first = true;
    while (scan.element(first)) {
        if constexpr (isUnkeptList<List>) {
            if (decode(scan, out.item) != Got::good) allRead = false;
        } else {
            typename List::value_type item{};
            if (decode(scan, item) == Got::good) {
                out.push_back(std::move(item));
            } else {
                allRead = false;
            }
        }
    }
    return allRead && !scan.failed() ? Got::good : Got::bad;
}

template <class T, class Decode>
Got list(JsonScan& scan, std::optional<std::vector<T>>& out, Decode&& decode)
{
    std::vector<T> items;
    const Got got = list(scan, items, decode);
    if (got == Got::good) {
        out = std::move(items);
    } else {
        out.reset();
    }
    return got;
}

// An object decoded by `members`, which is handed each key in turn and
// answers whether the object as a whole read.
template <class Members, class Check>
Got object(JsonScan& scan, Members&& members, Check&& check)
{
    Got got = Got::bad;
    if (!expect(scan, Kind::object, got)) return got;
    if (!scan.beginObject()) return Got::bad;
    bool first = true;
    std::string_view key;
    while (scan.member(first, key)) members(key);
    return !scan.failed() && check() ? Got::good : Got::bad;
}

template <class T, class Decode>
Got record(JsonScan& scan, std::optional<T>& out, Decode&& decode)
{
    T value{};
    const Got got = decode(scan, value);
    if (got == Got::good) {
        out = std::move(value);
    } else {
        out.reset();
    }
    return got;
}

// One drive summary, every required key read and every key as it is due;
// `keep` says whether its health log and insight are kept.
Got driveSummary(JsonScan& scan, DriveSummary& out, Keep keep);

} // namespace Pelloran::SharedFileScan::scanning
