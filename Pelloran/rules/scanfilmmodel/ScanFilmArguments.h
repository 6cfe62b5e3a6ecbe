#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Pelloran {

// The launch arguments and side files of a scan-film run.
namespace ScanFilmArguments {

struct UsageSample {
    double cpu = 0;            // percent of one core
    std::uint64_t memory = 0;  // bytes
    bool operator==(const UsageSample&) const = default;
};

struct FrameRange {
    std::int64_t first = 0;
    std::int64_t last = 0; // included
    bool contains(std::int64_t frame) const { return first <= frame && frame <= last; }
    bool operator==(const FrameRange&) const = default;
};

// The argument right after the first occurrence of `flag` (whole-argument
// match), whatever it is; none when the flag is absent or last.
std::optional<std::string> flagValue(std::string_view flag, const std::vector<std::string>& arguments);
// "--only": names split at ",", empty pieces dropped, nothing trimmed.
std::set<std::string> takeNames(std::string_view value);
// "--frames": first-last, two decimal integers (an optional "+"), last ≥ first; anything else is none.
std::optional<FrameRange> parseFrameRange(std::string_view value);
// One line of the usage file: "cpu, memory" (more fields ignored); comments and bad lines are none.
std::optional<UsageSample> usageSample(std::string_view line);
// The whole usage file; none when it cannot be read or is not UTF-8.
std::optional<std::vector<UsageSample>> readUsageSamples(const std::filesystem::path& file);
// A path the plan names, taken relative to the plan's folder unless absolute.
std::filesystem::path besidePlan(const std::filesystem::path& plan, const std::string& named);

} // namespace ScanFilmArguments

} // namespace Pelloran
