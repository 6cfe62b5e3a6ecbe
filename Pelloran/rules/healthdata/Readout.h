#pragma once

#include "Pelloran/rules/model/DriveSummary.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The readout: the card of six key figures that the drive overview shows
// under its hero. Which six depends on the drive: wear, writes, temperature,
// power-on time, errors and spare for a drive with health data; capacity,
// free space, file system and error counts for an SD card; capacity, link,
// speed ceiling and error counts for a drive without health data. Pure
// functions of the drive and the facts given; the view draws what they say.
namespace Pelloran::Readout {

// One cell of the grid.
struct Cell {
    std::string key;                 // stable: selects the explanation and the flag
    std::string label;               // the caption, in normal case (the view upper-cases it)
    std::string value;               // the figure as shown; "—" when absent
    std::string unit;                // after the value; may be empty
    std::string foot;                // the note under the value; may be empty
    std::optional<double> leds;      // 0…1 for the level lights; none hides them
    std::optional<std::string> info; // behind the ⓘ button; none hides it
    bool operator==(const Cell&) const = default;
};

// What the cells need to know besides the drive.
struct Facts {
    // The drive's highest temperature of the last 30 days, with its current
    // one (°C); asked only for a drive with health data.
    std::function<std::optional<std::int64_t>()> recentMax;
    // USB drives can be handed over to the application for a health read now.
    bool usbAccessAvailable = false;
    // The operating system allows the hand-over at all (a Mac from macOS 27; Linux always).
    bool systemHasUSBHandOver = true;
};

// The six cells with their explanations.
std::vector<Cell> cells(const DriveSummary& drive, const Facts& facts);
// The same six without explanations.
std::vector<Cell> plainCells(const DriveSummary& drive, const Facts& facts);
// The read and write error cells from the error counters of the health log.
// A counter the log does not carry, or carries as no plain number, reads
// "—": the system does not count it, which is not the same as 0 errors.
std::vector<Cell> errorCells(const std::vector<DriveSummary::Field>& log, const std::string& foot);
// The note of the "Health data" cell of a drive without health data.
std::string healthDataNote(DriveSummary::Kind kind, bool nvmeBridge, bool handOver, bool systemHasHandOver);
// The keys of the cells flagged as a cause for concern.
std::set<std::string> flaggedKeys(const DriveSummary& drive);
// The cells in two rows: the first three, then the rest.
std::pair<std::vector<Cell>, std::vector<Cell>> rows(const std::vector<Cell>& cells);
// "42% free": the free share of an SD card's volume.
std::string freeNote(const FreeSpace& space);
// "30-day max 52 °C".
std::string maxNote(std::int64_t celsius);
// The drive's own critical spare level, read from its health log; none
// without the row or a number in it.
std::optional<std::int64_t> spareThreshold(const DriveSummary& drive);

// The level lights: 16 segments, this many of them lit for the fraction
// (none at or below 0, all from 1 on, halves rounded away from zero).
inline constexpr int ledSegments = 16;
int litSegments(double fraction);

} // namespace Pelloran::Readout
