#pragma once

#include "Pelloran/rules/benchmark/SavedBenchmark.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/Reading.h"
#include "Pelloran/rules/scan/SavedScan.h"
#include "Pelloran/rules/sharemodel/ShareFormat.h"
#include "Support/IsoDate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Pelloran {

// What a shared document of a drive needs beside its summary: the drive's
// stored readings, the last refresh, its last benchmark and scan, whether the
// serial is shown whole, when the document is made and the app's version.
struct ShareContext {
    std::vector<Reading> readings; // the drive's, in the store's order; none without a lasting identity
    std::optional<Support::Date> lastRefresh;
    std::optional<SavedBenchmark> benchmark;
    std::optional<SavedScan> scan;
    bool fullSerial = false;
    Support::Date generated{};
    AppVersion version;

    // The context of a drive from what the app keeps: `allReadings` are the
    // store's readings of every drive, of which the drive's own are taken.
    static ShareContext make(const DriveSummary& drive, const std::vector<Reading>& allReadings,
                             std::optional<Support::Date> lastRefresh, std::optional<SavedBenchmark> benchmark,
                             std::optional<SavedScan> scan, Support::Date now);

    // The later of the newest reading and the last refresh; none when neither exists.
    std::optional<Support::Date> lastCheck() const;
    // The highest temperature of the readings of the 30 days before `generated`
    // and the drive's current one; none when none is known.
    std::optional<std::int64_t> maxTemperature(const DriveSummary& drive) const;
    // A copy without readings when the drive has no lasting identity (its id is its BSD name).
    ShareContext forDrive(const DriveSummary& drive) const;
};

// What the stored readings of a drive say, for the report's History section.
struct HistorySummary {
    std::optional<Support::Date> since;
    std::int64_t count = 0;
    std::optional<std::uint64_t> writtenBytes;
    std::optional<std::string> span; // "7 months"

    HistorySummary(const std::vector<Reading>& readings, Support::Date now);
    std::string sentence() const;

    bool operator==(const HistorySummary&) const = default;
};

// The figures shared documents lead with, as (label, value) pairs.
namespace ShareFigures {

using Figure = std::pair<std::string, std::string>;

std::vector<Figure> keyFigures(const DriveSummary& drive, std::optional<std::int64_t> maxTemperature);
std::optional<std::string> spareText(const DriveSummary& drive);
// The number at the start of a power-on text and " h" ("1,234 hours (2 years)"
// gives "1,234 h"). A blank between two digits groups them, as the no-break
// and narrow no-break spaces do in French; any other blank, a letter or "("
// ends the number. A text that does not begin with one is returned whole.
std::string hoursText(const std::string& text);

} // namespace ShareFigures

} // namespace Pelloran
