#pragma once

#include "Support/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace DriveKit {

// How long a drive's rated write endurance will last at the rate it is being
// written: a range of years with a confidence, and four worded forms of it.
struct LifeForecast {
    // How far the estimate can be trusted. Stored as "low", "medium", "high".
    enum class Confidence { low, medium, high };

    // The class of the range after rounding, from which every worded form is
    // built. `low` is the low end of a range or the one number a case carries;
    // `high` is the high end of `years` and `months`, else 0.
    struct Span {
        enum class Kind {
            years,             // low–high years, low < high
            aboutYears,        // about `low` years (2 or more)
            yearsToTwentyPlus, // from `low` (1 to 19) to 20 years or more
            months,            // low–high months, 1 ≤ low < high
            aboutMonths,       // about `low` months (2 or more)
            underMonths,       // less than `low` months (2 or more)
            twentyPlusYears,   // 20 years or more
            aboutAMonth,       // about one month
            underAMonth,       // less than one month
        };

        Kind kind = Kind::underAMonth;
        std::int64_t low = 0;
        std::int64_t high = 0;

        bool operator==(const Span&) const = default;
    };

    double lowYears = 0;  // low end of the remaining life, years
    double highYears = 0; // high end of the remaining life, years
    Confidence confidence = Confidence::low;
    bool usesPrior = false; // the estimate rests on the assumed endurance rating, not measured wear

    // No forecast is made for a drive with less power-on time (30 days).
    static constexpr std::uint64_t minimumPowerOnHours = 720;

    // The forecast from a drive's own lifetime counters alone; nothing when no
    // data has been written, under 720 power-on hours, or above 99 % used.
    static std::optional<LifeForecast> bootstrap(std::int64_t percentageUsed, std::uint64_t writtenBytes,
                                                 std::uint64_t powerOnHours, std::int64_t capacityBytes);

    // The rounded range. An end that is not a number counts as 0, and counts
    // too large for a signed 64-bit integer are held at its limit, so every
    // forecast has a span.
    Span span() const;

    // The worded forms, in the user's language, computed afresh on each call:
    std::string text() const;         // the bare range: "5–9 years", "about a month"
    std::string headline() const;     // the range starting a line: "About a month"
    std::string leftPhrase() const;   // a clause: "5–9 years left"
    std::string leftSentence() const; // a sentence: "5–9 years left at your current usage."

    // {"lowYears", "highYears", "confidence", "usesPrior"}, all required.
    nlohmann::json toJson() const;
    static Support::Result<LifeForecast, std::string> fromJson(const nlohmann::json& json);

    bool operator==(const LifeForecast&) const = default;
};

std::string_view forecastConfidenceRawValue(LifeForecast::Confidence confidence);
// Exactly "low", "medium" or "high"; nothing for any other text.
std::optional<LifeForecast::Confidence> forecastConfidenceFromRawValue(std::string_view rawValue);

} // namespace DriveKit

template <>
struct std::hash<DriveKit::LifeForecast> {
    std::size_t operator()(const DriveKit::LifeForecast& forecast) const noexcept;
};
