#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/FreeSpace.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Pelloran {

// One volume of a drive as the widget's Volumes stat draws it: its name, its
// free space when read, whether it is a Time Machine backup and whether it is
// low on space. Built fresh for each drawing.
struct VolumeBar {
    std::string name;
    std::optional<FreeSpace> space;
    bool isTimeMachine = false;
    bool isLow = false;
    std::string id; // the mount point, or the drive's id for a bar of the drive itself

    // A bar per volume of the drive, in the drive's order; without a volume
    // list, one bar for the drive's own space (named after its volume, else
    // the drive); none without either. A volume is low when it is no backup,
    // has a total above 0 and less than `lowPercent` percent of it free.
    static std::vector<VolumeBar> bars(const DriveSummary& drive, std::int64_t lowPercent);

    // The share used, for the rail: 0 without figures, 1 for a total below 1.
    double usedFraction() const;
    // "140 GB free", "▲ 9 GB free" when low, "—" without figures.
    std::string freeText() const;
    // What a screen reader says for the bar.
    std::string voiceOverText() const;

    bool operator==(const VolumeBar&) const = default;
};

// What one place of a volume grid shows: a bar, or how many bars were left out.
struct VolumeCell {
    std::variant<VolumeBar, std::int64_t> content;

    bool isMore() const { return std::holds_alternative<std::int64_t>(content); }
    bool operator==(const VolumeCell&) const = default;
};

// The cells of a grid of at most `limit` places: every bar when they fit;
// else, with `moreInLastPlace`, the first limit − 1 bars and a count of the
// others in the last place, without it the first `limit` bars alone.
std::vector<VolumeCell> volumeCells(const std::vector<VolumeBar>& bars, std::int64_t limit, bool moreInLastPlace);

} // namespace Pelloran
