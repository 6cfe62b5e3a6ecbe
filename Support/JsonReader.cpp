/*
 * Typed accessors look a key up through find(), check the stored type and record the first problem
 * in error_; from then on find() answers null, so later reads give neutral values. The required
 * text, boolean, number and date forms first use find() to record a missing key, then call their
 * optional twin, while integers go through integral() and on to jsonInt64 or jsonUInt64. The
 * reader holds only a reference to the object, which must outlive the reader and the pointers and
 * references it gives out.
 */
#include "Support/JsonReader.h"

#include "Support/Numbers.h"

#include <cmath>
#include <limits>

namespace Support {

namespace {
// Gives value() something to refer to when its key is missing. The object is static, so the
// reference stays valid after the call.
const nlohmann::json& nullJson()
{
    static const nlohmann::json value;
    return value;
}
} // namespace

std::optional<std::int64_t> jsonInt64(const nlohmann::json& value)
{
    // is_number_integer() is true for unsigned storage as well, so the second test leaves unsigned
    // values to the range check below.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        // 9223372036854775808 is one past the signed maximum and is refused here, before the cast
        // could make it negative.
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(unsignedValue);
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // 3.5 truncates to 3 and is refused, as is NaN, which never equals itself. The range is
        // left to checkedInt64.
        if (std::trunc(number) != number) return std::nullopt;
        return Numbers::checkedInt64(number);
    }
    return std::nullopt;
}

std::optional<std::uint64_t> jsonUInt64(const nlohmann::json& value)
{
    // Must come before the signed branch: is_number_integer() also accepts unsigned storage, and a
    // value above the int64 maximum would turn negative there and be refused.
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer()) {
        // Parsed text stores non-negative integers as unsigned, but values built
        // in code may hold them as signed.
        const auto signedValue = value.get<std::int64_t>();
        if (signedValue < 0) return std::nullopt;
        return static_cast<std::uint64_t>(signedValue);
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (std::trunc(number) != number) return std::nullopt;
        return Numbers::checkedUInt64(number);
    }
    return std::nullopt;
}

JsonReader::JsonReader(const nlohmann::json& object, std::string context)
    : object_(object), context_(std::move(context))
{
    if (!object_.is_object()) fail("expected an object");
}

// Keeps the first error and drops later ones. ok() tests whether error_ is empty, so a message
// given without a context needs some text.
void JsonReader::fail(std::string message)
{
    if (!error_.empty()) return;
    error_ = context_.empty() ? std::move(message) : context_ + ": " + message;
}

const nlohmann::json* JsonReader::find(std::string_view key, bool required)
{
    if (!ok()) return nullptr;
    const auto found = object_.find(key);
    // A key holding null counts as missing: {"a": null} fails a required read and is simply absent
    // for an optional one.
    if (found == object_.end() || found->is_null()) {
        if (required) fail("the key \"" + std::string(key) + "\" is missing");
        return nullptr;
    }
    return &*found;
}

std::string JsonReader::string(std::string_view key)
{
    if (!find(key, true)) return {};
    return optionalString(key).value_or(std::string());
}

std::optional<std::string> JsonReader::optionalString(std::string_view key)
{
    const auto* value = find(key, false);
    if (!value) return std::nullopt;
    // Optional covers absence only; a present value of another type, such as 5 where text is due,
    // is still an error.
    if (!value->is_string()) {
        fail("the key \"" + std::string(key) + "\" is not text");
        return std::nullopt;
    }
    return value->get<std::string>();
}

bool JsonReader::boolean(std::string_view key)
{
    if (!find(key, true)) return false;
    return optionalBoolean(key).value_or(false);
}

std::optional<bool> JsonReader::optionalBoolean(std::string_view key)
{
    const auto* value = find(key, false);
    if (!value) return std::nullopt;
    if (!value->is_boolean()) {
        fail("the key \"" + std::string(key) + "\" is not a boolean");
        return std::nullopt;
    }
    return value->get<bool>();
}

template <class T>
std::optional<T> JsonReader::integral(std::string_view key, bool required)
{
    const auto* value = find(key, required);
    if (!value) return std::nullopt;
    std::optional<T> result;
    if constexpr (std::is_same_v<T, std::uint64_t>) {
        result = jsonUInt64(*value);
    } else {
        const auto wide = jsonInt64(*value);
        // The range is tested on the 64-bit value before narrowing: 3000000000 passes for int64
        // but leaves `result` empty for a 32-bit int.
        if (wide && *wide >= std::numeric_limits<T>::min() && *wide <= std::numeric_limits<T>::max()) {
            result = static_cast<T>(*wide);
        }
    }
    if (!result) fail("the key \"" + std::string(key) + "\" is not an integer in range");
    return result;
}

std::int64_t JsonReader::int64(std::string_view key) { return integral<std::int64_t>(key, true).value_or(0); }
std::optional<std::int64_t> JsonReader::optionalInt64(std::string_view key)
{
    return integral<std::int64_t>(key, false);
}
std::uint64_t JsonReader::uint64(std::string_view key) { return integral<std::uint64_t>(key, true).value_or(0); }
std::optional<std::uint64_t> JsonReader::optionalUInt64(std::string_view key)
{
    return integral<std::uint64_t>(key, false);
}
int JsonReader::integer(std::string_view key) { return integral<int>(key, true).value_or(0); }
std::optional<int> JsonReader::optionalInteger(std::string_view key) { return integral<int>(key, false); }

double JsonReader::number(std::string_view key)
{
    if (!find(key, true)) return 0;
    return optionalNumber(key).value_or(0);
}

std::optional<double> JsonReader::optionalNumber(std::string_view key)
{
    const auto* value = find(key, false);
    if (!value) return std::nullopt;
    if (!value->is_number()) {
        fail("the key \"" + std::string(key) + "\" is not a number");
        return std::nullopt;
    }
    return value->get<double>();
}

Date JsonReader::date(std::string_view key)
{
    if (!find(key, true)) return Date{};
    return optionalDate(key).value_or(Date{});
}

std::optional<Date> JsonReader::optionalDate(std::string_view key)
{
    // A value that is not text has already been reported by optionalString, so only text that does
    // not parse is reported below.
    const auto text = optionalString(key);
    if (!text) return std::nullopt;
    auto parsed = parseIsoDate(*text);
    if (!parsed) fail("the key \"" + std::string(key) + "\" is not an ISO 8601 date");
    return parsed;
}

const nlohmann::json& JsonReader::value(std::string_view key)
{
    const auto* found = find(key, true);
    return found ? *found : nullJson();
}

const nlohmann::json* JsonReader::optionalValue(std::string_view key) { return find(key, false); }

} // namespace Support
