#pragma once

#include "Pelloran/rules/benchmark/BenchmarkModel.h"
#include "Pelloran/rules/benchmark/SavedBenchmark.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/Reading.h"
#include "Pelloran/rules/model/SystemStats.h"
#include "Pelloran/rules/model/WritesBreakdown.h"
#include "Support/IsoDate.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Pelloran {

// A live read and write speed, in bytes per second, as the store samples them.
struct LiveSpeed {
    double read = 0;
    double write = 0;
    bool operator==(const LiveSpeed&) const = default;
};

// Everything the drive overview page shows, gathered by its host from the
// drive store and the preferences. The page keeps no model of its own: a new
// input redraws it.
struct OverviewInput {
    DriveSummary drive;
    std::optional<Support::Date> lastRefresh; // when the store last applied a refresh
    Support::Date now{};                      // the moment the page is drawn for
    LiveSpeed speed;                          // the latest sample; 0 when the store has none
    LiveSpeed peak;                           // the highest read and write seen
    std::vector<LiveSpeed> history;           // oldest first, at most the last 60 samples
    SystemStats system;
    std::uint64_t benchmarkOtherDrivesBytes = 0; // written by benchmarks to drives other than the internal SSD
    std::vector<Reading> readings;               // this drive's latest stored readings, oldest first (the card lists four)
    std::int64_t lowSpacePercent = 10;
    std::int64_t checkMinutes = 10;
    bool autoCheckUSB = true;
    bool usbAvailable = false;            // the USB hand-over works on this computer
    std::set<std::string> approvedUSB;    // usbSignature values the user approved
    bool away = false;                    // the drive is away after its hand-over: nothing needing it is offered
    bool heroOnly = false;                // render runs: the page ends after the hero
    bool operator==(const OverviewInput&) const = default;
};

// The blocks of the page, top to bottom.
enum class OverviewBlock { hero, volumes, activity, writesAndTip, checksAndHow };
std::vector<OverviewBlock> overviewBlocks(const DriveSummary& drive, bool heroOnly);

// The score dial's side in points: larger for the computer's own SSD.
double dialSize(DriveSummary::Kind kind);

// Whether a page showing `shown` shows the same given `next`, but for the
// activity card's live figures (the speeds, their peaks and the chart) and
// nothing else. Every field but those, the moment and the system's counters
// is compared whole; the moment and the counters, which change without
// changing what a block shows, are compared by what the blocks of the page
// that read them show (the hero's facts, and where the drive's page has them
// the Readings card, the Writes card and the tip). Such an input changes the
// live figures in place; any other change builds the page again.
bool differsInLiveFiguresOnly(const OverviewInput& shown, const OverviewInput& next);

// ---- Hero.

enum class BackupButton { none, checkBackups, backUpNow };
struct HeroContent {
    std::optional<std::string> model; // shown in the meter row, upper-cased by the view
    std::string devicePath;           // "/dev/disk4", never localized
    std::string title;
    std::string line;
    bool advice = false;                      // the advice row: a drive in Warning or worse
    BackupButton backup = BackupButton::none; // its backup button, when there is a setting to open
    bool operator==(const HeroContent&) const = default;
};
// Without a backup setting to open on this computer the advice row keeps
// only "What should I do?".
HeroContent heroContent(const DriveSummary& drive, bool backupSettingsReachable = true);

// The S.M.A.R.T. mark under the dial: "S.M.A.R.T. %@" split around the
// status word, so the word can take its own colour.
struct SmartMarkText {
    std::string before;
    std::string status;
    std::string after;
    std::string tooltip;
    bool warns = false; // the drive itself says it is failing
    bool operator==(const SmartMarkText&) const = default;
};
// `readOverUSB`: the drive's data came through a USB hand-over (a USB
// drive not read live through the system), and so did its verdict.
SmartMarkText smartMarkText(DriveKit::SMARTStatus status, bool readOverUSB = false);

// ---- Hero facts.

struct HeroFactValue {
    std::string label; // stored in normal case; the view upper-cases it
    std::string value;
    std::optional<std::string> note;
    std::optional<std::string> tooltip;
    bool warn = false;
    bool operator==(const HeroFactValue&) const = default;
};
std::vector<HeroFactValue> heroFacts(const DriveSummary& drive, std::optional<Support::Date> lastRefresh,
                                     Support::Date now, std::int64_t lowSpacePercent);

// ---- Activity card.

// A speed in bytes per second as whole megabytes per second, cut toward
// zero. A figure that is not a number, infinite, negative or beyond what
// the count holds never reaches the integer conversion: it reads 0, or the
// largest count when it is too large.
std::int64_t wholeMegabytesPerSecond(double bytesPerSecond);

struct ActivityFigures {
    std::optional<std::string> header; // the link, with its ceiling when known
    std::string read;                  // "%lld", no grouping
    std::string write;
    std::string readPeak;              // "Peak %lld MB/s"
    std::string writePeak;
    bool operator==(const ActivityFigures&) const = default;
};
ActivityFigures activityFigures(const DriveSummary& drive, LiveSpeed speed, LiveSpeed peak);

// What the card shows of its drive's benchmark, from the phase of the card's
// benchmark model (none when the page has no model) and the drive's saved
// benchmark. The button offers the benchmark only when the host also gives
// the panel that shows the offer: without it an offer would have nowhere to
// appear and would leave the button switched off. A drive that is away
// (`away`) has nothing attached to measure: the button is off.
struct ActivityBenchmark {
    bool buttonEnabled = false;      // "Benchmark…": off while the offer waits or a benchmark runs
    bool showsPanel = false;         // the benchmark panel: every phase but idle
    bool showsLastBenchmark = false; // the last benchmark row
    bool operator==(const ActivityBenchmark&) const = default;
};
ActivityBenchmark activityBenchmark(const BenchmarkModel::Phase* phase, bool panelGiven,
                                    const std::optional<SavedBenchmark>& saved, bool away = false);
// The last benchmark row shows only while the model is idle, for a saved
// benchmark that measured something (its verdict has a level).
bool showsLastBenchmark(const std::optional<SavedBenchmark>& saved, BenchmarkModel::Phase::Case phase);

// The speed chart: where its lines run inside a w × h canvas.
struct ChartPoint {
    double x = 0;
    double y = 0;
    bool operator==(const ChartPoint&) const = default;
};
struct SpeedChartGeometry {
    bool drawn = false; // fewer than 2 samples: nothing at all, not even the baseline
    double top = 0;     // bytes per second at the top of the scale
    std::vector<ChartPoint> read;
    std::vector<ChartPoint> write;
};
// The floor under the scale's top, before its headroom.
inline constexpr double speedChartFloor = 50'000'000;
inline constexpr double speedChartHeadroom = 1.15;
// A sample that is not a finite number or below 0 is drawn as 0, so one bad
// reading neither breaks the lines nor flattens the scale.
SpeedChartGeometry speedChartGeometry(const std::vector<LiveSpeed>& samples, double width, double height);

// ---- Writes card.

struct WritesRow {
    std::string label;
    std::uint64_t bytes = 0;
    double fraction = 0; // of the total, 0 when the total is 0
    std::string value;
    bool operator==(const WritesRow&) const = default;
};
struct WritesContent {
    std::string total;
    std::vector<WritesRow> rows; // swap, Pelloran, everything else
    std::string since;           // "Since startup" or "Since %@"
    bool operator==(const WritesContent&) const = default;
};
// `formatDate` writes the boot date (abbreviated date, short time).
WritesContent writesContent(const SystemStats& system, std::uint64_t benchmarkOtherDrivesBytes,
                            const std::function<std::string(Support::Date)>& formatDate);
// What the card shows of the input: its boot date in the running locale.
WritesContent writesContent(const OverviewInput& input);

// ---- Checks card.

struct CheckRow {
    Support::Date date{};
    std::string when;    // the date as the row says it, against the input's moment
    int level = 0;       // filled bars of five
    std::string end;     // life left or the tier word
    bool rule = false;   // a hairline under the row
    bool operator==(const CheckRow&) const = default;
};
struct ChecksContent {
    std::string title;
    std::string header;
    std::vector<CheckRow> rows; // the last four readings, newest at the bottom
    std::optional<std::string> empty; // "First reading today." without readings
    std::string note;
    bool operator==(const ChecksContent&) const = default;
};
// Bars lit for a stored tier string: healthy 5 … failed 1; limited and unknown 0.
int readingLevel(std::string_view storedTier);
ChecksContent checksContent(const OverviewInput& input);

// ---- How card.

std::string howSentence(const DriveSummary& drive);

// ---- Tip card.

// Swap's share of what was written since startup, whole percent 0 to 100.
std::int64_t swapPercent(const SystemStats& system);

} // namespace Pelloran
