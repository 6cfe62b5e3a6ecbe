/*
 * Turns a drive and its judged health report into the DriveSummary the app shows. An NVMe reading
 * and a live ATA read are judged here through HealthRules, while ataSummary also takes a report
 * judged elsewhere. reportSummary fills the common fields first, then the NVMe and ATA functions
 * set wear, spare, errors, forecast, line and insight on the result, so their assignments must
 * come after that call. Only liveATASummary sends commands to the drive, and only it can fail,
 * with a LimitedCause. Nothing is kept between calls except the note table in nvmeLogNote.
 */
#include "Pelloran/rules/model/ReportSummaries.h"

#include "DriveKit/discovery/DriveNaming.h"
#include "DriveKit/health/HealthRules.h"
#include "DriveKit/smart/SMARTStatus.h"
#include "DriveKit/smart/ata/ATARawReading.h"
#include "DriveKit/smart/ata/ATASMARTLib.h"
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/model/DriveLine.h"
#include "Support/Logger.h"
#include "Support/Numbers.h"

#include <array>
#include <map>

namespace Pelloran {

namespace {

using DriveKit::Transport;

// Takes the text by value and edits that copy, so the caller's link is untouched. "PCIe 4.0 ×4"
// becomes "4.0 ×4". The space belongs to the searched word, so a "PCIe" that ends the text without
// one stays.
std::string withoutEveryPCIe(std::string link)
{
    constexpr std::string_view word = "PCIe ";
    // After an erase the rest of the text has moved down to `at`, so the search goes on from the
    // same position, not past it. Each pass shortens the text, which ends the loop.
    for (auto at = link.find(word); at != std::string::npos; at = link.find(word, at)) link.erase(at, word.size());
    return link;
}

// How the app groups the drive. A drive of transport `other` is read here only
// when it offers ATA SMART in place (a SATA disk on the system's ATA driver),
// and it stays in the group of other drives. The machine's own SSD is a Mac's
// internal NVMe SSD; on Linux only the internal NVMe SSD that holds "/": a
// second one inside the computer is another internal drive.
DriveSummary::Kind reportKind(const DriveKit::Drive& drive, const Platform::MountConventions& conventions)
{
    // There is no default: external NVMe drives and SD cards leave the switch and are grouped as
    // Thunderbolt by the last return. A transport added without its own case would land there too.
    switch (drive.transport) {
    case Transport::internalNVMe:
        if (conventions.kind() == Platform::MountConventions::Kind::mac || drive.hostsBootVolume) {
            return DriveSummary::Kind::internalSSD;
        }
        return DriveSummary::Kind::other;
    case Transport::usb: return DriveSummary::Kind::usb;
    case Transport::other: return DriveSummary::Kind::other;
    case Transport::externalNVMe:
    case Transport::sdCard: break;
    }
    return DriveSummary::Kind::thunderbolt;
}

// Widens the number and keeps its absence: a missing value stays missing and never becomes 0,
// which would read as a real score or temperature.
std::optional<std::int64_t> optionalInt(std::optional<int> value)
{
    if (!value) return std::nullopt;
    return *value;
}

} // namespace

// Takes the read source and the health log by value because both are moved into the summary at the
// end. Fields that depend on the protocol are left for the caller to set.
DriveSummary reportSummary(const DriveKit::Drive& drive, const DriveKit::HealthReport& report, std::string readSource,
                           std::vector<DriveSummary::Field> healthLog, const Platform::MountConventions& conventions)
{
    DriveSummary summary;
    // A missing or empty serial falls back to the BSD name. SameDrive::serialOf relies on this: an
    // id equal to bsdName means that no serial is known. A drive "sda" without a serial gets the
    // id "sda" and so is told apart by its place.
    summary.id = report.serial && !report.serial->empty() ? *report.serial : drive.bsdName;
    summary.bsdName = drive.bsdName;
    summary.name = DriveKit::shownDriveName(drive, conventions);
    summary.model = report.model;
    summary.kind = reportKind(drive, conventions);
    summary.isInternal = drive.isInternal;
    const auto verdict = report.verdict();
    summary.tier = DriveKit::tierOf(verdict);
    summary.score = optionalInt(report.score);
    // The title is made from the tier and the kind, so both must be set before this line.
    summary.title = DriveSummary::pageTitle(summary.tier, summary.kind == DriveSummary::Kind::internalSSD, report.isReadOnly);
    for (const auto& finding : report.findings) summary.findings.push_back(finding.message);
    summary.lifeLeft = optionalInt(report.lifeRemainingPercent);
    summary.temperatureC = optionalInt(report.temperatureC);
    summary.powerOnHours = report.powerOnHours;
    summary.dataWrittenBytes = report.dataWrittenBytes;
    summary.capacityBytes = drive.sizeBytes;
    // Without link data the link, its ceiling and its note all keep their defaults.
    if (drive.link) {
        summary.link = drive.link->current;
        summary.ceilingMBps = drive.link->ceilingMBps;
        summary.linkNote = linkNote(*drive.link);
    }
    summary.readSource = std::move(readSource);
    summary.healthLog = std::move(healthLog);
    summary.isRAIDMember = drive.isRAIDMember;
    summary.readOnly = report.isReadOnly;
    summary.flaggedSignals = flaggedSignals(report.findings);
    // The SATA link is read from the report here, so a caller that adds it must do so before
    // calling, as liveATASummary does.
    summary.transferMode = DriveKit::TransferMode::make(drive, report.sataLink);
    // A starting value. nvmeSummary replaces it, and ataSummary does so only for a USB hand-over,
    // so a live ATA summary leaves these functions with it unchanged.
    summary.smartStatus = DriveKit::SMARTStatus::notSupported;
    return summary;
}

// Rests on `capable` alone: the current speed is not compared here, so any filled `capable` gives
// a note.
std::optional<std::string> linkNote(const DriveKit::LinkInfo& link)
{
    if (!link.capable) return std::nullopt;
    return formatted("Supports %@", {DriveKit::LocalFormat::code(withoutEveryPCIe(*link.capable))});
}

// Judges the reading once and uses that report for the tier, findings, forecast and log rows,
// while wear, spare and error figures are copied from the reading itself.
DriveSummary nvmeSummary(const DriveKit::Drive& drive, const DriveKit::NVMeHealth& health,
                         const Platform::MountConventions& conventions)
{
    const auto report = DriveKit::HealthRules::evaluate(health, drive);
    auto summary = reportSummary(drive, report, nvmeReadSource(drive.transport == Transport::internalNVMe),
                                 healthLogRows(report.details, true), conventions);
    // Copied without a clamp: NVMe lets this figure pass 100 once a drive has outlived its rated
    // endurance, so code that computes 100 minus it must expect a negative result.
    summary.lifeUsed = health.percentageUsed;
    summary.spare = health.availableSpare;
    summary.dataErrors = health.mediaErrors;
    summary.forecast = report.forecast;
    // Reads the tier set by reportSummary and the wear set just above, so it cannot move before
    // either.
    summary.line = driveLine(summary.tier, summary.lifeUsed, report.forecast, report.findings);
    summary.insight = DriveInsight::nvme(health, drive);
    // Comes from the critical warning alone, not from the verdict, so the status and the tier are
    // derived separately and need not agree.
    summary.smartStatus = DriveKit::smartStatusFromCriticalWarning(health.criticalWarning);
    return summary;
}

// The missing read source is what marks a USB hand-over, and it is tested twice: for the text and
// for the status. An empty string counts as present and would select neither.
DriveSummary ataSummary(const DriveKit::Drive& drive, const DriveKit::HealthReport& report,
                        const std::optional<std::string>& readSource, const Platform::MountConventions& conventions)
{
    std::string source = readSource
                             ? *readSource
                             : text("ATA SMART over USB, read through the enclosure's bridge. Pelloran unmounts the drive "
                                    "for a few seconds while it reads, then macOS mounts it again.");
    // The raw values as the drive's family has the rules read them.
    auto summary = reportSummary(drive, report, std::move(source),
                                 ataLogRows(report.attributes, report.ata ? report.ata->family.ignored : std::set<std::uint8_t>{}),
                                 conventions);
    // ATA reports give life remaining, so it is turned round to match the NVMe figure: 93 percent
    // left becomes 7 used. Without a figure, wear stays unset instead of reading as 0.
    if (report.lifeRemainingPercent) summary.lifeUsed = 100 - static_cast<std::int64_t>(*report.lifeRemainingPercent);
    if (report.ata) {
        summary.spare = optionalInt(report.ata->spare);
        const auto& reported = report.ata->reportedUncorrectable;
        const auto& offline = report.ata->offlineUncorrectable;
        // One counter is enough: 3 reported and no offline count gives 3. When the drive has
        // neither, the errors stay unset, which differs from a known count of 0. The saturating
        // sum keeps two huge raw counts from wrapping round to a small one.
        if (reported || offline) {
            summary.dataErrors = Support::Numbers::saturatingAdd(reported.value_or(0), offline.value_or(0));
        }
    }
    summary.forecast = report.forecast;
    summary.line = driveLine(summary.tier, summary.lifeUsed, report.forecast, report.findings);
    summary.insight = DriveInsight::ata(report, drive);
    if (!readSource) summary.smartStatus = DriveKit::smartStatusFromAttributes(report.attributes);
    return summary;
}

// The attributes are read first and decide the outcome: if they fail or are empty, the function
// returns before any further command is sent. The self-test log and IDENTIFY only add to the
// report.
Support::Result<DriveSummary, LimitedCause> liveATASummary(const DriveKit::Drive& drive, const Platform::SMARTClients& clients,
                                                          const Platform::MountConventions& conventions)
{
    using DriveKit::ATASMARTLib;
    const auto attributes = ATASMARTLib::readAttributes(clients, drive.bsdName);
    if (!attributes.ok()) {
        const auto& failure = attributes.error();
        // A drive that is not capable ends with the same cause as an empty attribute list below.
        // Other failures carry a code that limitedCauseOf turns into the cause.
        if (failure.kind() == ATASMARTLib::ReadFailure::Kind::notCapable) return Support::failure(LimitedCause::noHealthData);
        return Support::failure(limitedCauseOf(failure.code()));
    }
    if (attributes.value().empty()) return Support::failure(LimitedCause::noHealthData);

    // A USB drive the system reads itself, or a disk on the system's own ATA driver.
    const std::string source =
        drive.transport == Transport::usb
            ? text("ATA SMART through macOS's own USB storage driver, read live without unmounting anything.")
            : text("ATA SMART through the system's own disk driver, read live without unmounting anything.");
    const auto selfTests = ATASMARTLib::selfTestLog(clients, drive.bsdName);
    const auto identity = ATASMARTLib::identify(clients, drive.bsdName);
    // Not a failure of the read: the drive is still judged from its attributes, only without an
    // identity and a SATA link.
    if (!identity.ok()) {
        Support::Logger("refresh").info("{}: no SATA link from IDENTIFY ({})", drive.bsdName, identity.error().description());
    }
    // A disk read in place, and on Linux a USB drive too, is judged with its
    // identity: its serial is what ties its history to it when the system
    // names the disks in another order (sda and sdb swap), and what tells
    // two disks of one model apart. A Mac's USB drive is judged without it.
    const bool judgedWithIdentity = drive.transport != Transport::usb ||
                                    conventions.kind() == Platform::MountConventions::Kind::linux;
    std::optional<DriveKit::ATAIdentity> judgedIdentity;
    if (judgedWithIdentity && identity.ok()) judgedIdentity = identity.value();
    auto report = DriveKit::HealthRules::evaluate(judgedIdentity, attributes.value(), drive, source, selfTests);
    // Set even when the identity was withheld from judging, so a Mac's USB drive can still show
    // its link. It must precede ataSummary, where the transfer mode is made from it.
    report.sataLink = identity.ok() ? identity.value().sataLink : std::nullopt;

    // As long as the report's source holds a text, ataSummary keeps off its hand-over branch, with
    // neither the unmounting text nor a status from the attributes.
    auto summary = ataSummary(drive, report, report.source, conventions);
    summary.liveUSBHealth = drive.transport == Transport::usb;
    summary.selfTests = report.selfTests;
    return summary;
}

// Marks a fixed slot per signal, then lists the marked slots, so the order of the findings does
// not matter: temp, life, temp gives "life", "temp".
std::vector<std::string> flaggedSignals(const std::vector<DriveKit::Finding>& findings)
{
    using Signal = DriveKit::Finding::Signal;
    std::array<bool, 4> seen{};
    for (const auto& finding : findings) {
        if (finding.verdict == DriveKit::Verdict::healthy || finding.verdict == DriveKit::Verdict::unknown) continue;
        // A finding without a signal, or with one of the four that set no slot below, is not
        // flagged here, but reportSummary still lists its message.
        if (!finding.signal) continue;
        switch (*finding.signal) {
        case Signal::life: seen[0] = true; break;
        case Signal::spare: seen[1] = true; break;
        case Signal::errors: seen[2] = true; break;
        case Signal::temp: seen[3] = true; break;
        case Signal::sectors:
        case Signal::selfTest:
        case Signal::drive:
        case Signal::connection: break;
        }
    }
    // Each name's position must match the slot set in the switch. A new signal needs a slot, a
    // name and a larger size in both arrays.
    constexpr std::array<std::string_view, 4> names{"life", "spare", "errors", "temp"};
    std::vector<std::string> flagged;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (seen[i]) flagged.emplace_back(names[i]);
    }
    return flagged;
}

std::vector<DriveSummary::Field> healthLogRows(const std::vector<DriveKit::Detail>& details, bool nvmeNotes)
{
    std::vector<DriveSummary::Field> rows;
    rows.reserve(details.size());
    for (const auto& detail : details) {
        // The note is looked up by the key, not by the label, so the label's wording can change
        // without losing it.
        rows.push_back(DriveSummary::Field{detail.label, detail.value, nvmeNotes ? nvmeLogNote(detail.key) : std::string(),
                                           detail.key});
    }
    return rows;
}

std::vector<DriveSummary::Field> ataLogRows(const std::vector<DriveKit::ATAAttribute>& attributes,
                                           const std::set<std::uint8_t>& ignored)
{
    using DriveKit::LocalFormat::count;
    std::vector<DriveSummary::Field> rows;
    rows.reserve(attributes.size());
    for (const auto& attribute : attributes) {
        // The number first: two attributes may share a name, never a number.
        // An attribute without a name of its own is named by its number alone.
        const std::string number = std::to_string(attribute.id);
        const std::string name = attribute.name();
        // Depends on name() giving exactly "Attribute 230" for a nameless attribute 230. With any
        // other wording the label would carry the number twice.
        std::string label = name == "Attribute " + number ? name : number + " " + name;
        // The order is fixed by the numbered placeholders in both formats below: current, worst,
        // threshold.
        const std::vector<Support::FormatArgument> normalized{count(attribute.value), count(attribute.worst),
                                                              count(attribute.threshold)};
        std::string note = attribute.isPrefailure()
                               ? formatted("Current %1$@ \u00B7 worst %2$@ \u00B7 threshold %3$@ \u00B7 pre-failure", normalized)
                               : formatted("Current %1$@ \u00B7 worst %2$@ \u00B7 threshold %3$@", normalized);
        rows.push_back(DriveSummary::Field{std::move(label), ataRawValueText(DriveKit::ATARawReading::of(attribute, ignored)),
                                           std::move(note), "Attribute " + number});
    }
    return rows;
}

std::string ataRawValueText(const DriveKit::ATARawReading& reading)
{
    using DriveKit::LocalFormat::celsius;
    if (reading.kind != DriveKit::ATARawReading::Kind::temperature) return DriveKit::LocalFormat::count(reading.count);
    // The range is shown only when both ends are known; with one missing, the other is dropped
    // too.
    if (!reading.lowestC || !reading.highestC) return celsius(reading.temperatureC);
    return formatted("%1$@ (lowest %2$@, highest %3$@)",
                     {celsius(reading.temperatureC), celsius(*reading.lowestC), celsius(*reading.highestC)});
}

// Follows the transport, not the drive's kind: a second internal NVMe drive on Linux is grouped as
// other but still gets the internal text.
std::string nvmeReadSource(bool internal)
{
    return internal ? text("NVMe SMART, read live from the internal SSD.")
                    : text("NVMe SMART over Thunderbolt, read live without unmounting anything.");
}

// Returns a reference to static storage, so it stays valid after the call. Keys must match
// exactly, including case.
const std::string& nvmeLogNote(std::string_view key)
{
    // Built once, thread-safely, in the language of that moment.
    static const std::map<std::string, std::string, std::less<>> notes{
        {"Critical warning", text("Any bit set means trouble")},
        {"Available spare", text("Reserve for worn-out blocks")},
        {"Available spare threshold",
         formatted("Below this is critical (unless it's %@ or more)", {DriveKit::LocalFormat::percent(90)})},
        {"Percentage used", text("Of rated write endurance")},
        {"Unsafe shutdowns", text("Lost power without a clean stop")},
        {"Media and data integrity errors", text("Should be 0")},
        {"Error log entries", text("Often harmless")},
    };
    // Static because a reference to it is returned for keys without a note; a local string would
    // be gone by then.
    static const std::string none;
    const auto found = notes.find(key);
    return found == notes.end() ? none : found->second;
}

} // namespace Pelloran
