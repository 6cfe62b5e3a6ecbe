#pragma once

#include "Pelloran/rules/scanfilmmodel/ScanFilmFrame.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

// One rendered take in frames.json.
struct ScanFilmTakeInfo {
    std::string name;
    std::string kind; // "globe" or "card"
    std::int64_t from = 0;
    std::int64_t to = 0;
    double scale = 2;
    std::int64_t step = 1;
    std::optional<std::vector<double>> canvas;
    std::optional<std::vector<double>> center;
    std::optional<std::vector<std::int64_t>> pixels;
    std::optional<std::vector<double>> globe;
    bool operator==(const ScanFilmTakeInfo&) const = default;
};

// One tooltip picture in frames.json.
struct ScanFilmTooltipInfo {
    std::string file;
    std::string place;
    std::string finding;
    std::optional<std::vector<double>> size; // points
    bool operator==(const ScanFilmTooltipInfo&) const = default;
};

// frames.json: the whole film's description.
struct ScanFilmInfo {
    double fps = 60;
    double size = 330;
    std::int64_t reads = 0;
    std::uint64_t totalBytes = 0;
    std::vector<ScanFilmTakeInfo> takes;
    std::map<std::string, ScanFilmTooltipInfo> tooltips;
    std::vector<ScanFilmFrame> frames;

    nlohmann::json toJson() const;
    // Compact, one line, keys sorted at every level.
    std::string encoded() const;
};

} // namespace Pelloran
