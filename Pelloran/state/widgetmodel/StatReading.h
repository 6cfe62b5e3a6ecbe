#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Pelloran {

struct FreeSpace;

// One widget figure made ready to draw: the number drawn large, the unit
// drawn small beside it, a note under it and, when the figure reads as one
// phrase, that phrase. It carries no colour, and nothing for a missing figure.
struct StatReading {
    std::string number;                // "87", "206.6", "5–9"
    std::string unit;                  // "%", "TB", "°C", "years"; may be empty
    std::optional<std::string> note;   // "of rated life", "lifetime", "41% free"
    std::optional<std::string> whole;  // "91%", "206.6 TB", "1,234 days", "~5 years"

    // The figure as one phrase: `whole`; else the number and the unit joined
    // by the one rule for a figure with its unit; else the number alone.
    std::string text() const;

    // A byte count in the one byte-count style, split as a phrase is: "1.2 TB"
    // and "1.2TB" both give "1.2" and "TB".
    static StatReading bytes(std::uint64_t count, std::optional<std::string> note);
    // The free bytes of a space, with the note "41% free".
    static StatReading freeSpace(const FreeSpace& space);
    // Whole days of power-on time ("1,234" and "days"), the hours in the note ("29,616 h").
    static StatReading powerOn(std::uint64_t hours);
    // Splits a phrase where its figure ends (DriveKit::LocalFormat::figureAndUnit:
    // after its last digit, keeping "+" and the like with the number): "~5
    // years" gives "~5" and "years", "5–20+ years" "5–20+" and "years";
    // without a digit at its last space; without a space, all number.
    static StatReading split(std::string_view phrase);
    // Number and unit of a whole text that holds the integer text: "91%" with
    // "91" gives "91" and "%"; a whole text without it is all number.
    static StatReading fromWhole(std::string whole, const std::string& integer);

    // The share of the total that is free, to the nearest whole percent
    // (halves away from zero); 0 when the total is below 1.
    static std::int64_t freePercent(const FreeSpace& space);
    // The text trimmed of spaces, line breaks and invisible control and
    // direction marks at both ends.
    static std::string trimmed(std::string_view text);

    bool operator==(const StatReading&) const = default;
};

} // namespace Pelloran
