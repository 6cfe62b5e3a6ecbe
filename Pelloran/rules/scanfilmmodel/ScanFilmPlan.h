#pragma once

#include "Support/Result.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Pelloran {

// Everything that shapes a scan film, read from its JSON plan: the frame
// count and rate, the clock and scan schedule keys, strikes and calm
// intervals, the fly-in and fly-out, the takes and the side files. Times in
// the plan are film seconds (frame ÷ fps).
struct ScanFilmPlan {
    // The limits a plan is held to when decoded, so the film's images and its
    // frame loop stay a size a machine can render.
    static constexpr double maxFps = 240;
    static constexpr std::int64_t maxFrames = 100'000;
    static constexpr double maxSize = 2048;   // points
    static constexpr double maxScale = 8;
    static constexpr double maxCanvas = 8192; // points per side
    static constexpr double maxPixels = 16384; // pixels per side of any picture
    static constexpr double maxRate = 100'000; // simulated seconds per film second

    // What the film writes into its folder beside the takes' folders; no take
    // may be named so, as no two takes may share a name.
    static constexpr std::string_view dockFolder = "dock";
    static constexpr std::string_view panelFolder = "panel";
    static constexpr std::string_view tooltipFolder = "tooltip";
    static constexpr std::string_view framesFile = "frames.json";

    struct Take {
        enum class Kind { globe, card };
        std::string name;
        Kind kind = Kind::globe;
        std::int64_t from = 0;
        std::int64_t to = 0; // exclusive
        std::optional<std::vector<double>> canvas; // [width, height] points
        std::optional<std::vector<double>> center; // [x, y] on the canvas
        double scale = 2;
        bool flyIn = false;
        bool flyOut = false;
        std::int64_t step = 1; // at least 1
        bool operator==(const Take&) const = default;
    };
    struct FlyIn {
        double start = 0;
        double end = 0;
        std::uint64_t seed = 0;
        double bend = 0;
        bool operator==(const FlyIn&) const = default;
    };
    struct FlyOut {
        double clipStart = 0;
        double speed = 1;
        std::uint64_t seed = 0;
        std::map<std::string, std::vector<double>> falcons;
        bool operator==(const FlyOut&) const = default;
    };

    double fps = 60;
    std::int64_t frames = 0;
    std::uint64_t seed = 1;
    double size = 330;
    bool dark = true;
    std::vector<std::vector<double>> clock{{0, 1}};
    std::vector<std::vector<double>> scan;
    std::vector<double> strikes;
    std::vector<std::vector<double>> calm;
    bool turnsWhenDone = true;
    std::optional<FlyIn> flyIn;
    std::optional<FlyOut> flyOut;
    std::vector<Take> takes;
    std::optional<std::string> usage;
    std::optional<std::vector<std::int64_t>> panel;
    std::vector<std::int64_t> tooltips;
    std::optional<std::string> icon;

    bool operator==(const ScanFilmPlan&) const = default;

    // The plan of a JSON text: a missing "frames", a value of the wrong type,
    // an unknown take kind, a number out of its range or a take name that is
    // no folder of its own is an error that names the key.
    static Support::Result<ScanFilmPlan, std::string> decodeText(std::string_view text);
    static Support::Result<ScanFilmPlan, std::string> decode(const nlohmann::json& document);

    // Whether film time `t` lies in a calm interval [a, b).
    bool isCalm(double t) const;
    // How many strike times s fall in frame f: (f − 1)/fps < s ≤ f/fps.
    std::int64_t strikesInFrame(std::int64_t frame) const;
    // The take's canvas in points: its own, or a square of the plan's size.
    std::pair<double, double> canvasOf(const Take& take) const;

    static std::string_view rawValue(Take::Kind kind);
};

} // namespace Pelloran
