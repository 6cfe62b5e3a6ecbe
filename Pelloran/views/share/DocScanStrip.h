#pragma once

#include "DriveKit/scan/ScanMap.h"
#include "Pelloran/views/share/DocLayout.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Pelloran {

// A saved scan's map as one bar: the drive's start on the left, its end on
// the right, each run of regions coloured by what its reads found, with five
// position ticks under it.
namespace DocScanStrip {

struct Kind {
    enum class Case { fine, notRead, slow, unreadable } kind = Case::notRead;
    int level = 0; // fine only: 0…3, faster regions higher

    bool operator==(const Kind&) const = default;
};

struct Run {
    std::int64_t from = 0; // first region
    std::int64_t to = 0;   // the region after the last
    Kind kind;

    bool operator==(const Run&) const = default;
};

// The speed fine regions are measured against: the 90th percentile of the
// recorded speeds of read regions; 0 without any.
double referenceSpeed(const DriveKit::ScanMap& map);
// The map's regions folded into runs, in order, without gaps.
std::vector<Run> runs(const DriveKit::ScanMap& map);
// Tick 0 is a bare 0; ticks 1 to 4 the byte positions of quarters of the drive.
std::string tickText(int tick, std::uint64_t totalBytes);

} // namespace DocScanStrip

DocViewPtr makeScanStrip(const DriveKit::ScanMap& map, std::uint64_t totalBytes, const DocStyle& style);

} // namespace Pelloran
