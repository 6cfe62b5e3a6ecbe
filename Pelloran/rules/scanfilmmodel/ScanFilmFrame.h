#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

// What happens in one frame of a scan film, as frames.json lists it:
// progress, the Dock tile state, where the head, new bolts, new orbit throws
// and problem regions stand on the globe (fractions of the globe size), and
// how many fly-in or fly-out points land. Absent fields have no key.
struct ScanFilmFrame {
    std::int64_t f = 0;
    double t = 0; // simulated seconds, 4 decimals
    std::int64_t reads = 0;
    std::int64_t pct = 0;
    std::optional<std::string> dock;
    std::optional<std::vector<double>> head;
    std::optional<std::vector<std::vector<double>>> bolts;
    std::optional<std::vector<std::vector<double>>> thrown;
    std::optional<std::vector<std::vector<double>>> problems;
    std::optional<std::int64_t> landed;
    std::optional<std::int64_t> falcon;

    nlohmann::json toJson() const;
    bool operator==(const ScanFilmFrame&) const = default;
};

// A film number for frames.json: a whole value (63) is written without a
// fraction, so readers see 63, not 63.0; others as they are.
nlohmann::json filmNumber(double value);
nlohmann::json filmNumbers(const std::vector<double>& values);
// Rounds to 4 decimal places, halves away from zero.
double roundedToFour(double value);

} // namespace Pelloran
