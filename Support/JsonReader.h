#pragma once

#include "Support/IsoDate.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Support {

// Reads the fields of one JSON object strictly: a required key that is missing
// or of another type, a number with a fraction where an integer is due, or an
// integer out of range records an error; optional keys read as absent when
// missing or null. Keys the reader is not asked about are ignored. After the
// first error every further read returns a neutral value, so a decoder reads
// all its fields and checks `ok()` once at the end.
class JsonReader {
public:
    explicit JsonReader(const nlohmann::json& object, std::string context = {});

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    std::string string(std::string_view key);
    std::optional<std::string> optionalString(std::string_view key);
    bool boolean(std::string_view key);
    std::optional<bool> optionalBoolean(std::string_view key);
    std::int64_t int64(std::string_view key);
    std::optional<std::int64_t> optionalInt64(std::string_view key);
    std::uint64_t uint64(std::string_view key);
    std::optional<std::uint64_t> optionalUInt64(std::string_view key);
    int integer(std::string_view key);
    std::optional<int> optionalInteger(std::string_view key);
    double number(std::string_view key);
    std::optional<double> optionalNumber(std::string_view key);
    Date date(std::string_view key);
    std::optional<Date> optionalDate(std::string_view key);
    // The raw value of a required key (objects and arrays that a nested decoder reads).
    const nlohmann::json& value(std::string_view key);
    const nlohmann::json* optionalValue(std::string_view key);

    // Records an error found by the caller (an unknown enumeration text, say).
    void fail(std::string message);

private:
    const nlohmann::json* find(std::string_view key, bool required);
    template <class T>
    std::optional<T> integral(std::string_view key, bool required);

    const nlohmann::json& object_;
    std::string context_;
    std::string error_;
};

// The JSON number as an integer of the given range, or nothing: fractions,
// non-numbers and values out of range are refused; 3.0 reads as 3.
std::optional<std::int64_t> jsonInt64(const nlohmann::json& value);
std::optional<std::uint64_t> jsonUInt64(const nlohmann::json& value);

} // namespace Support
