/*
 * Decides what a drive's Health report contains and words the sentences that describe it. make()
 * fills a plan from the drive summary and its share context: the sections in print order, whether
 * there is a serial number, the volume names and the number of readings. contentsSentence() then
 * turns that stored state into prose, with phrase() wording one section at a time, so both depend
 * on a plan that is already filled. The static functions need no plan and take what they word from
 * their arguments.
 */
#include "Pelloran/rules/sharemodel/ReportPlan.h"

#include "DriveKit/discovery/DriveNaming.h"

#include "DriveKit/text/HealthText.h"
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/benchmark/BenchVerdict.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/model/KeptWords.h"
#include "Pelloran/rules/model/OverviewWording.h"
#include "Pelloran/rules/model/VolumeNaming.h"
#include "Pelloran/rules/sharemodel/SerialText.h"
#include "Support/ListText.h"
#include "Support/PieceLine.h"

#include <algorithm>

namespace Pelloran {

namespace {

bool hasPart(const std::vector<ReportPlan::Part>& parts, ReportPlan::Part part)
{
    return std::find(parts.begin(), parts.end(), part) != parts.end();
}

} // namespace

ReportPlan ReportPlan::make(const DriveSummary& drive, const ShareContext& context)
{
    // Every later test reads `own`, not `context`: for a drive whose id is its BSD name the copy
    // has no readings, so none can reach the temperature test or the readings count.
    const ShareContext own = context.forDrive(drive);
    ReportPlan plan;
    plan.parts = {Part::summary, Part::information};
    // Indicators and problems go in as a pair, and phrase() looks for the indicators part alone to
    // choose the summary's wording.
    if (!drive.insight.indicators.empty()) {
        plan.parts.push_back(Part::indicators);
        plan.parts.push_back(Part::problems);
    }
    // Both conditions are needed: a drive outside the limited tier gets no counters section even
    // when its health log has rows.
    if (drive.tier == Tier::limited && !drive.healthLog.empty()) plan.parts.push_back(Part::counters);
    // This tests whether a temperature is known, not its value, so a highest temperature of 0
    // still earns the section.
    if (own.maxTemperature(drive)) plan.parts.push_back(Part::temperature);
    // The section depends on the drive's identity, not on stored readings. With zero readings it
    // is still listed, and phrase() switches to a wording without a count.
    if (drive.id != drive.bsdName) plan.parts.push_back(Part::history);
    if (!drive.selfTests.empty()) plan.parts.push_back(Part::selfTests);
    if (own.benchmark) {
        const BenchVerdict verdict(own.benchmark->runs, own.benchmark->ceilingMBps, own.benchmark->link, own.benchmark->date);
        // A saved benchmark is not enough by itself: one whose verdict comes out at level none
        // gets no section.
        if (verdict.level != BenchVerdict::Level::none) plan.parts.push_back(Part::benchmark);
    }
    // A scan that finished no read has nothing to report and is left out; one read is enough.
    if (own.scan && own.scan->result.readsDone >= 1) plan.parts.push_back(Part::surfaceScan);
    plan.parts.push_back(Part::readSource);
    plan.parts.push_back(Part::methodology);
    plan.hasSerial = SerialText::serialNumber(drive).has_value();
    plan.volumes = volumeNames(drive);
    plan.readings = static_cast<std::int64_t>(own.readings.size());
    return plan;
}

// These strings are what partFromRaw() matches, so changing one stops text that holds the old
// spelling from being recognised. The switch has no default, which lets a compiler that checks
// enum switches point out a newly added part; the return after it serves only values outside the
// enum.
std::string_view ReportPlan::rawValue(Part part)
{
    switch (part) {
    case Part::summary: return "summary";
    case Part::information: return "information";
    case Part::indicators: return "indicators";
    case Part::problems: return "problems";
    case Part::counters: return "counters";
    case Part::temperature: return "temperature";
    case Part::history: return "history";
    case Part::selfTests: return "selfTests";
    case Part::benchmark: return "benchmark";
    case Part::surfaceScan: return "surfaceScan";
    case Part::readSource: return "readSource";
    case Part::methodology: return "methodology";
    }
    return "summary";
}

// Searches allParts by exact, case-sensitive comparison with rawValue(). A new part must therefore
// be added to that array as well as to the switch, or its string gives none here.
std::optional<ReportPlan::Part> ReportPlan::partFromRaw(std::string_view raw)
{
    for (const Part part : allParts) {
        if (rawValue(part) == raw) return part;
    }
    return std::nullopt;
}

std::string ReportPlan::title(Part part)
{
    switch (part) {
    case Part::summary: return text("Summary");
    case Part::information: return text("Drive information");
    case Part::indicators: return text("Health indicators");
    case Part::problems: return text("Problems");
    case Part::counters: return text("Error counters");
    case Part::temperature: return text("Temperature");
    case Part::history: return text("History");
    case Part::selfTests: return text("Self-test log");
    case Part::benchmark: return text("Last benchmark");
    case Part::surfaceScan: return text("Last surface scan");
    case Part::readSource: return text("How Pelloran read it");
    case Part::methodology: return text("How to read this report");
    }
    return {};
}

// Words one section as an item of the contents list, which is why most phrases start in lower
// case. It reads parts, hasSerial and readings, so the same section can be worded differently in
// two plans.
std::string ReportPlan::phrase(Part part) const
{
    switch (part) {
    case Part::summary:
        return hasPart(parts, Part::indicators) ? text("The health score and tier, the forecast and the key figures")
                                                : text("What Pelloran could see of its health");
    case Part::information:
        return hasSerial
                   ? text("drive information, with only the serial number’s last few characters unless you include all of it")
                   : text("drive information");
    case Part::indicators: return text("every health indicator and its status");
    case Part::problems: return text("the problem counts");
    case Part::counters: return text("macOS’s error counters");
    case Part::temperature: return text("the highest temperature in 30 days");
    case Part::history:
        // The count is passed twice: unsigned to choose the plural form and as the argument that
        // is printed. The test for at least 1 also keeps a negative number out of the unsigned
        // cast.
        return readings >= 1 ? formattedPlural("a summary of Pelloran’s %lld readings", static_cast<std::uint64_t>(readings),
                                               {readings})
                             : text("Pelloran’s history with it");
    case Part::selfTests: return text("the drive’s self-test log");
    case Part::benchmark: return text("its last benchmark");
    case Part::surfaceScan: return text("its last surface scan");
    case Part::readSource: return text("how Pelloran read it");
    case Part::methodology: return text("how to read the report");
    }
    return {};
}

// Builds the list of phrases in the order of parts, then adds whole sentences: the reason when
// history is absent, the volume names if there are any, and the closing assurance. With no volumes
// neither volume sentence is added.
std::string ReportPlan::contentsSentence() const
{
    std::vector<std::string> phrases;
    for (const Part part : parts) phrases.push_back(phrase(part));
    std::vector<std::string> sentences{formatted("report.contents", {semicolonList(phrases)})};
    if (!hasPart(parts, Part::history)) sentences.push_back(noHistoryReason());
    if (volumes.size() == 1) sentences.push_back(formatted("It names the drive’s volume, %@.", {quotedList(volumes)}));
    if (volumes.size() > 1) sentences.push_back(formatted("It names the drive’s volumes, %@.", {quotedList(volumes)}));
    sentences.push_back(text("No app names, no files."));
    return DriveKit::LocalFormat::sentences(sentences);
}

// Folds the items from the left, feeding the text so far into a localised pattern. For a, b, c the
// "next" pattern joins a and b, then the "last" pattern joins that result and c. Two items use
// only the "last" pattern, one item comes back unchanged, and none gives an empty string.
std::string ReportPlan::semicolonList(const std::vector<std::string>& items)
{
    if (items.empty()) return {};
    std::string joined = items.front();
    for (std::size_t index = 1; index < items.size(); ++index) {
        const bool last = index + 1 == items.size();
        joined = formatted(last ? "list.semicolon.last" : "list.semicolon.next", {joined, items[index]});
    }
    return joined;
}

std::vector<std::string> ReportPlan::volumeNames(const DriveSummary& drive)
{
    // The names the Volumes row lists, as they were before the row joined
    // them for reading; a drive whose insight has no such row (one summed up
    // without its information rows), by its listed volumes.
    if (DriveSummary::Field::first("Volumes", drive.insight.general)) return drive.insight.volumeNames;
    std::vector<std::string> names;
    for (const auto& volume : drive.volumes) names.push_back(volume.name);
    return VolumeNaming::distinct(names);
}

std::string ReportPlan::quotedList(const std::vector<std::string>& names)
{
    std::vector<std::string> quoted;
    // A name of a few words stays on one line, whatever a view's width.
    for (const auto& name : names) quoted.push_back(formatted("“%@”", {DriveKit::LocalFormat::unbrokenName(name)}));
    return Support::ListText::narrowAnd(quoted, Support::Locale::current());
}

// Takes its names from volumeNames(), as make() does, so the note and the contents sentence name
// the same volumes. None means there is no name to disclose.
std::optional<std::string> ReportPlan::volumeNote(const DriveSummary& drive)
{
    const auto names = volumeNames(drive);
    if (names.empty()) return std::nullopt;
    if (names.size() == 1) return formatted("Includes the volume name %@.", {quotedList(names)});
    return formatted("Includes the volume names %@.", {quotedList(names)});
}

// The text is looked up once, on the first call, and the reference stays valid until the program
// ends.
const std::string& ReportPlan::noHistoryReason()
{
    static const std::string reason =
        text("No history: the drive reports no serial number, so Pelloran can’t tell its past readings from other drives’.");
    return reason;
}

const std::vector<std::string>& ReportPlan::readingNotes()
{
    static const std::vector<std::string> notes{
        text("The health score starts from the life the drive has left, can’t be higher than its spare capacity, and "
             "drops for errors. The tier comes from the warning rules, not from the number: a drive with half its life "
             "left and no problems is still healthy."),
        text("Rated endurance is the manufacturer’s estimate, not a failure date. Many SSDs keep working well past 100%. "
             "The forecast is how long that rating lasts at the rate this drive has been written to."),
        text("This is a local report. Pelloran made it on one Mac from what the drive reports about itself; it hasn’t "
             "been independently verified."),
    };
    return notes;
}

// A computed forecast wins. Without one, the used life decides, derived from the life left when it
// isn't given directly: 0 left gives 100 used, which reads as past the rating, while 40 left gives
// 60 and falls through to the tier's wording.
std::string ReportPlan::forecastText(const DriveSummary& drive)
{
    if (drive.forecast) return OverviewWording::forecastYears(drive.forecast->lowYears, drive.forecast->highYears);
    std::optional<std::int64_t> used = drive.lifeUsed;
    if (!used && drive.lifeLeft) used = 100 - *drive.lifeLeft;
    if (used && *used >= 100) return text("Past its rated endurance");
    return drive.tier == Tier::limited ? text("Not available") : text("Not enough data yet");
}

std::string ReportPlan::driveLine(const DriveSummary& drive)
{
    std::vector<std::string> pieces;
    // The model is left out when it equals the drive's name, so the line then starts with the
    // kind.
    if (drive.model != drive.name) pieces.push_back(drive.model);
    pieces.push_back(drive.kindShown());
    // A negative capacity becomes 0 before the unsigned cast, which would otherwise turn -1 into
    // an enormous size.
    pieces.push_back(DriveKit::HealthText::bytes(static_cast<std::uint64_t>(std::max<std::int64_t>(drive.capacityBytes, 0))));
    return Support::PieceLine::joined(pieces);
}

std::string ReportPlan::noScoreReason(const DriveSummary& drive)
{
    switch (drive.kind) {
    case DriveSummary::Kind::usb:
        // An unknown bridge state counts as no bridge. Both paths of this case return, so control
        // can't run on into the SD card case.
        if (drive.usbNVMeBridge.value_or(false)) {
            return text("Its USB enclosure has an NVMe bridge, which doesn’t pass the drive’s health data to the Mac, so "
                        "there’s no health score. Below is what macOS can see of it.");
        }
        return text("Pelloran hasn’t read this drive’s health data over USB, so there’s no health score. Below is what "
                    "macOS can see of it.");
    case DriveSummary::Kind::sdCard:
        return text("SD cards don’t report health data, so there’s no health score. Below is what macOS can see of it.");
    default:
        return text("Pelloran couldn’t read this drive’s health data, so there’s no health score. Below is what macOS can "
                    "see of it.");
    }
}

std::string ReportPlan::shareName(const std::string& model, const std::string& name)
{
    if (KeptWords::namesNoDrive(model)) return DriveKit::nameShown(name);
    return model;
}

} // namespace Pelloran
