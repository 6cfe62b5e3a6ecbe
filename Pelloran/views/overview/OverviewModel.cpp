/*
 * Turns a drive's summary, its readings and the live counters into the texts, numbers and flags
 * that the overview page draws. The functions keep no state and build no widgets: each takes plain
 * input and returns a value, which the views lay out, as the hero does with heroContent and
 * heroFacts. overviewBlocks decides which blocks a drive gets and in what order.
 * differsInLiveFiguresOnly runs several of these functions on two inputs and compares the results,
 * so a change in what they return also changes its answer.
 */
#include "Pelloran/views/overview/OverviewModel.h"
#include "Pelloran/views/overview/DateText.h"

#include "DriveKit/text/HealthText.h"
#include "Pelloran/rules/benchmark/BenchVerdict.h"
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/model/OverviewWording.h"
#include "Pelloran/rules/model/TierName.h"
#include "Pelloran/rules/trends/TrendGeometry.h"
#include "Support/NumberText.h"
#include "Support/Numbers.h"
#include "Support/PieceLine.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>

namespace Pelloran {

namespace {

bool isInternal(const DriveSummary& drive) { return drive.kind == DriveSummary::Kind::internalSSD; }

// Negative counts become 0 before the cast; otherwise -1 would turn into
// 18,446,744,073,709,551,615 bytes.
std::string byteCount(std::int64_t bytes)
{
    return DriveKit::HealthText::bytes(static_cast<std::uint64_t>(std::max<std::int64_t>(bytes, 0)));
}

// A chart value: a finite, non-negative number of bytes per second.
double plotted(double value) { return std::isfinite(value) && value > 0 ? value : 0.0; }

} // namespace

// The order of the vector is the order of the blocks, and the hero leads in each case.
// differsInLiveFiguresOnly also relies on this list to know which figures are on the page.
std::vector<OverviewBlock> overviewBlocks(const DriveSummary& drive, bool heroOnly)
{
    std::vector<OverviewBlock> blocks{OverviewBlock::hero};
    if (heroOnly) return blocks;
    if (isInternal(drive)) {
        blocks.push_back(OverviewBlock::activity);
        blocks.push_back(OverviewBlock::writesAndTip);
        return blocks;
    }
    // A single ordinary volume gets no volumes block, but a single Time Machine volume does.
    const bool timeMachineAlone = drive.volumes.size() == 1 && drive.volumes.front().isTimeMachine;
    if (drive.volumes.size() >= 2 || timeMachineAlone) blocks.push_back(OverviewBlock::volumes);
    blocks.push_back(OverviewBlock::activity);
    blocks.push_back(OverviewBlock::checksAndHow);
    return blocks;
}

double dialSize(DriveSummary::Kind kind) { return kind == DriveSummary::Kind::internalSSD ? 236 : 208; }

HeroContent heroContent(const DriveSummary& drive, bool backupSettingsReachable)
{
    HeroContent hero;
    // The model is left out when it would only repeat the drive's name, and for a limited drive
    // whose model is marked hidden. An internal drive does not show it here at all.
    const bool modelShown = !isInternal(drive) && !drive.model.empty() && drive.model != drive.name &&
                            !(drive.modelHidden && drive.tier == Tier::limited);
    if (modelShown) hero.model = drive.model;
    hero.devicePath = "/dev/" + drive.bsdName;
    hero.title = drive.title;
    hero.line = drive.line;
    // The forecast's span is one value: a line never breaks inside "14–20+ años".
    if (drive.forecast) {
        const std::string span = drive.forecast->text();
        const std::string held = DriveKit::LocalFormat::unbrokenValue(span);
        // The search resumes behind the replacement, so it moves on even if the held form contains
        // the span again. An empty span is kept out because it would match at any position.
        for (auto at = span.empty() ? std::string::npos : hero.line.find(span); at != std::string::npos;
             at = hero.line.find(span, at + held.size())) {
            hero.line.replace(at, span.size(), held);
        }
    }
    switch (drive.tier) {
    case Tier::warning: hero.backup = BackupButton::checkBackups; break;
    case Tier::failing:
    case Tier::failed: hero.backup = BackupButton::backUpNow; break;
    default: hero.backup = BackupButton::none; break;
    }
    // Settled before the next line can drop the button: a failing drive whose backup settings
    // can't be reached still gets its advice, just without the backup button.
    hero.advice = hero.backup != BackupButton::none;
    if (!backupSettingsReachable) hero.backup = BackupButton::none;
    return hero;
}

SmartMarkText smartMarkText(DriveKit::SMARTStatus status, bool readOverUSB)
{
    // The status word is a placeholder of the whole text, so a language may
    // put it anywhere; it is found again to colour it on its own.
    static constexpr std::string_view marker = "\x1f";
    const std::string whole = formatted("S.M.A.R.T. %@", {std::string(marker)});
    SmartMarkText mark;
    const auto at = whole.find(marker);
    // If a translation has lost the placeholder, the whole text goes before the status and nothing
    // after it, so the status word still appears, at the end.
    mark.before = at == std::string::npos ? whole : whole.substr(0, at);
    mark.after = at == std::string::npos ? std::string() : whole.substr(at + marker.size());
    mark.status = DriveKit::smartStatusLabel(status);
    mark.tooltip = OverviewWording::smartTooltip(status, readOverUSB);
    // Only a failing status warns; an unsupported or unread one keeps the ordinary colour.
    mark.warns = status == DriveKit::SMARTStatus::failing;
    return mark;
}

// The first three facts are present for any drive: forecast, last check, and either the link or
// the drive's size and kind. A fourth follows only when there are several volumes or the free
// space is known.
std::vector<HeroFactValue> heroFacts(const DriveSummary& drive, std::optional<Support::Date> lastRefresh,
                                     Support::Date now, std::int64_t lowSpacePercent)
{
    std::vector<HeroFactValue> facts;
    facts.push_back({text("Forecast"), OverviewWording::forecastHeadline(drive.forecast, drive.lifeUsed, drive.tier),
                     std::nullopt, std::nullopt, false});
    facts.push_back({text("Last check"), OverviewWording::lastCheck(lastRefresh, now), std::nullopt, std::nullopt, false});
    // An internal drive shows its size and kind even if its link is known.
    if (!isInternal(drive) && drive.link) {
        facts.push_back({text("overview.link"), *drive.link, drive.linkNote, std::nullopt, false});
    } else {
        const std::string kind = isInternal(drive) ? text("Apple SSD") : drive.kindShown();
        facts.push_back({text("Drive"), Support::PieceLine::joined({byteCount(drive.capacityBytes), kind}), std::nullopt, std::nullopt,
                         false});
    }
    // With two or more volumes their count takes the place of the free space, even when
    // drive.space is set.
    if (drive.volumes.size() >= 2) {
        const bool timeMachine = std::any_of(drive.volumes.begin(), drive.volumes.end(),
                                             [](const auto& volume) { return volume.isTimeMachine; });
        facts.push_back({text("Volumes"),
                         OverviewWording::volumeCount(static_cast<std::int64_t>(drive.volumes.size()), timeMachine),
                         std::nullopt, std::nullopt, false});
    } else if (drive.space) {
        const auto& space = *drive.space;
        double share = 0;
        bool warn = false;
        // A total of 0 skips the division and leaves the share at 0 without a warning, since
        // nothing is known to be low.
        if (space.total >= 1) {
            share = static_cast<double>(space.free) / static_cast<double>(space.total) * 100.0;
            // The exact share is compared, not the rounded one shown. With a limit of 10, 24 GB
            // free of 250 GB is 9.6%: it reads 10% and still warns.
            warn = share < static_cast<double>(lowSpacePercent);
        }
        const auto shown = Support::Numbers::checkedInt64(Support::Numbers::roundHalfAwayFromZero(share)).value_or(0);
        facts.push_back({text("overview.free"), Support::PieceLine::joined({byteCount(space.free), DriveKit::LocalFormat::percent(shown)}),
                         std::nullopt, FreeSpace::explanation(), warn});
    }
    return facts;
}

// Gives decimal megabytes, so 1,598,000,000 bytes per second becomes 1598. NaN, negative values
// and minus infinity give 0; plus infinity and results too large for the integer give its maximum.
std::int64_t wholeMegabytesPerSecond(double bytesPerSecond)
{
    if (!std::isfinite(bytesPerSecond)) {
        return bytesPerSecond > 0 ? std::numeric_limits<std::int64_t>::max() : 0;
    }
    if (bytesPerSecond <= 0) return 0;
    return Support::Numbers::checkedInt64(bytesPerSecond / 1'000'000.0).value_or(std::numeric_limits<std::int64_t>::max());
}

ActivityFigures activityFigures(const DriveSummary& drive, LiveSpeed speed, LiveSpeed peak)
{
    ActivityFigures figures;
    // The header is set only for a drive with a known link.
    if (drive.link) figures.header = OverviewWording::activityHeader(*drive.link, drive.ceilingMBps);
    // Ungrouped, so the rolling figure keeps its width, in the locale's digits.
    const Support::Locale locale = Support::Locale::current();
    figures.read = Support::NumberText::ungroupedInteger(wholeMegabytesPerSecond(speed.read), locale);
    figures.write = Support::NumberText::ungroupedInteger(wholeMegabytesPerSecond(speed.write), locale);
    figures.readPeak = formattedFigure("Peak %lld MB/s", {wholeMegabytesPerSecond(peak.read)});
    figures.writePeak = formattedFigure("Peak %lld MB/s", {wholeMegabytesPerSecond(peak.write)});
    return figures;
}

ActivityBenchmark activityBenchmark(const BenchmarkModel::Phase* phase, bool panelGiven,
                                    const std::optional<SavedBenchmark>& saved, bool away)
{
    using Case = BenchmarkModel::Phase::Case;
    ActivityBenchmark shown;
    // Without a phase the benchmark counts as idle, so a saved result can still be recalled.
    const Case kind = phase ? phase->kind : Case::idle;
    // The button is off while a benchmark runs or waits for confirmation. With no phase, no panel
    // or the drive away, buttonEnabled keeps its initial value.
    if (phase && panelGiven && !away) shown.buttonEnabled = kind != Case::running && kind != Case::confirm;
    // The panel does not depend on `away`: a benchmark that has left idle keeps its panel when the
    // drive goes.
    shown.showsPanel = phase && panelGiven && kind != Case::idle;
    shown.showsLastBenchmark = showsLastBenchmark(saved, kind);
    return shown;
}

bool showsLastBenchmark(const std::optional<SavedBenchmark>& saved, BenchmarkModel::Phase::Case phase)
{
    if (phase != BenchmarkModel::Phase::Case::idle || !saved) return false;
    // The saved runs are judged afresh, and a verdict of level none means there is nothing worth
    // recalling.
    return BenchVerdict(saved->runs, saved->ceilingMBps, saved->link, saved->date).level != BenchVerdict::Level::none;
}

SpeedChartGeometry speedChartGeometry(const std::vector<LiveSpeed>& samples, double width, double height)
{
    SpeedChartGeometry chart;
    const std::size_t n = samples.size();
    // A line needs two points, and the x formula below divides by n - 1, which would be 0 for a
    // single sample.
    if (n < 2) return chart;
    // Starting from the floor keeps the scale from shrinking to tiny speeds, which would make a
    // nearly idle drive look busy. It also keeps chart.top from being 0 when all samples are.
    double highest = speedChartFloor;
    for (const auto& sample : samples) highest = std::max({highest, plotted(sample.read), plotted(sample.write)});
    chart.drawn = true;
    // A sample near the largest double would make the top infinite and put
    // every point, the spike too, on the bottom line.
    chart.top = std::min(highest * speedChartHeadroom, std::numeric_limits<double>::max());
    // Samples are spread evenly from 0 to the width, and y grows downwards: a speed of 0 lies at
    // height - 2 and chart.top at 4. With a height of 100, half of chart.top lands at 98 - 94 ×
    // 0.5 = 51; with a width of 300, four samples stand at 0, 100, 200 and 300.
    const auto point = [&](std::size_t index, double value) {
        return ChartPoint{width * static_cast<double>(index) / static_cast<double>(n - 1),
                          (height - 2) - (height - 6) * (plotted(value) / chart.top)};
    };
    chart.read.reserve(n);
    chart.write.reserve(n);
    for (std::size_t index = 0; index < n; ++index) {
        chart.read.push_back(point(index, samples[index].read));
        chart.write.push_back(point(index, samples[index].write));
    }
    return chart;
}

WritesContent writesContent(const SystemStats& system, std::uint64_t benchmarkOtherDrivesBytes,
                            const std::function<std::string(Support::Date)>& formatDate)
{
    const auto writes = WritesBreakdown::of(system.writtenSinceBootBytes, system.swapOutBytesSinceBoot,
                                            system.selfWrittenBytes, benchmarkOtherDrivesBytes);
    WritesContent content;
    content.total = DriveKit::HealthText::bytes(writes.total);
    const auto row = [&](std::string label, std::uint64_t bytes) {
        // With nothing written the fraction is 0 rather than 0/0. A NaN would also never equal
        // itself when differsInLiveFiguresOnly compares the rows.
        const double fraction =
            writes.total == 0 ? 0.0 : static_cast<double>(bytes) / static_cast<double>(writes.total);
        return WritesRow{std::move(label), bytes, fraction, DriveKit::HealthText::bytes(bytes)};
    };
    content.rows.push_back(row(text("Swap"), writes.swap));
    content.rows.push_back(row(OverviewWording::ownWritesLabel(), writes.pelloran));
    content.rows.push_back(row(text("Everything else"), writes.other));
    // An empty formatDate is tested as well, because calling an empty std::function throws.
    content.since = system.bootDate && formatDate ? formatted("Since %@", {formatDate(*system.bootDate)})
                                                  : text("Since startup");
    return content;
}

// A tier that has no level counts as 0.
int readingLevel(std::string_view storedTier) { return tierLevel(tierFromRawValue(storedTier)).value_or(0); }

ChecksContent checksContent(const OverviewInput& input)
{
    const auto& drive = input.drive;
    ChecksContent content;
    content.title = drive.kind == DriveSummary::Kind::usb ? text("Checks") : text("Readings");
    // The schedule is worded for drives that need no USB check first. For the rest, checking on
    // plugging in needs all three: the setting, a known signature, and that signature among the
    // approved ones.
    if (!drive.offersUSBCheck(input.usbAvailable)) {
        content.header = formatted("Live \u00b7 every %lld min", {input.checkMinutes});
    } else if (input.autoCheckUSB && drive.usbSignature && input.approvedUSB.count(*drive.usbSignature) > 0) {
        content.header = text("When it\u2019s plugged in");
    } else {
        content.header = text("When you check it");
    }
    const auto& list = input.readings;
    // Only the last four readings are shown: of six, those at index 2 to 5. The size is tested
    // first because the unsigned subtraction would wrap for a shorter list.
    const std::size_t first = list.size() > 4 ? list.size() - 4 : 0;
    for (std::size_t index = first; index < list.size(); ++index) {
        const auto& reading = list[index];
        // The last field is true for each row that has another below it, so it is false only for
        // the final one.
        content.rows.push_back({reading.date, readingDateText(reading.date, input.now), readingLevel(reading.tier),
                                OverviewWording::pastReading(reading.lifeLeft, reading.tier), index + 1 < list.size()});
    }
    if (content.rows.empty()) content.empty = text("First reading today.");
    content.note = OverviewWording::readingsNote();
    return content;
}

std::string howSentence(const DriveSummary& drive)
{
    // The set's details win over the plain member flag, so a drive with both gets the fuller
    // sentence.
    if (drive.raid) {
        return formattedPlural("%@ It\u2019s one of %lld drives in the %@ %@, so Pelloran never takes it over.",
                               static_cast<std::uint64_t>(std::max<std::int64_t>(drive.raid->memberCount, 0)),
                               {drive.readSource, drive.raid->memberCount, drive.raid->setName, drive.raid->levelText()});
    }
    if (drive.isRAIDMember) {
        return formatted("%@ It\u2019s a member of a software RAID set, so Pelloran never takes it over.",
                         {drive.readSource});
    }
    return drive.readSource;
}

std::int64_t swapPercent(const SystemStats& system)
{
    if (system.writtenSinceBootBytes == 0) return 0;
    // Capped at 1 because the two counters may disagree; more swap than total writes still gives
    // 100. Swap of 3 GB in 8 GB written is 37.5% and becomes 38.
    const double share = std::min(1.0, static_cast<double>(system.swapOutBytesSinceBoot) /
                                           static_cast<double>(system.writtenSinceBootBytes));
    return Support::Numbers::checkedInt64(Support::Numbers::roundHalfAwayFromZero(share * 100.0)).value_or(0);
}

WritesContent writesContent(const OverviewInput& input)
{
    return writesContent(input.system, input.benchmarkOtherDrivesBytes,
                         [](Support::Date date) { return abbreviatedDateAndTime(date); });
}

// Tells whether the page could keep its blocks and refresh just the live speeds. It is also true
// when nothing has changed. First all steady input must match, then the texts made from the moment
// and the counters must come out the same.
bool differsInLiveFiguresOnly(const OverviewInput& shown, const OverviewInput& next)
{
    // Every input but these is compared whole.
    OverviewInput rest = next;
    // These fields take the shown values, so any difference left lies elsewhere. A field added to
    // OverviewInput is therefore compared in full unless it is also listed here.
    rest.speed = shown.speed;
    rest.peak = shown.peak;
    rest.history = shown.history;
    rest.now = shown.now;
    rest.system = shown.system;
    if (rest != shown) return false;
    // The moment and the counters, as the blocks of the page that read them
    // show them; a block the page does not show reads nothing.
    const auto blocks = [](const OverviewInput& input) {
        const auto onPage = overviewBlocks(input.drive, input.heroOnly);
        const auto has = [&onPage](OverviewBlock block) {
            return std::find(onPage.begin(), onPage.end(), block) != onPage.end();
        };
        // Stays empty for a block that is not on the page, so changes in its counters cannot make
        // the two sides differ.
        std::optional<ChecksContent> checks;
        if (has(OverviewBlock::checksAndHow)) checks = checksContent(input);
        std::optional<std::pair<WritesContent, OverviewWording::Tip>> writesAndTip;
        if (has(OverviewBlock::writesAndTip)) {
            auto writes = writesContent(input);
            // A row shows its words and its rail, drawn to the thousandth of its width.
            for (auto& row : writes.rows) {
                // The raw count changes with nearly any write, while the row's text shows it only
                // as formatted; that text is still compared.
                row.bytes = 0;
                // Fractions of 0.41237 and 0.41241 both become 412 and count as equal.
                row.fraction = std::round(row.fraction * 1000);
            }
            writesAndTip.emplace(std::move(writes), OverviewWording::tip(input.drive.tier, swapPercent(input.system)));
        }
        // The hero facts need no test, since the hero is on the page in each case. They carry the
        // moment through the wording of the last check.
        return std::make_tuple(heroFacts(input.drive, input.lastRefresh, input.now, input.lowSpacePercent),
                               std::move(checks), std::move(writesAndTip));
    };
    return blocks(shown) == blocks(next);
}

} // namespace Pelloran
