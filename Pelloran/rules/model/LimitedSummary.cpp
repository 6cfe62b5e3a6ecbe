/*
 * Builds the summary of a drive without health data, along with the sentences and counter rows
 * that go into it. limitedSummary settles a few answers first (the cause, the bridge, whether
 * errors are tracked, whether a USB check is offered) and hands them to both limitedLine and
 * limitedReadSource, so the short and the long text agree. In both, a reason that belongs to the
 * cause comes first, and the reason drawn from the connection is the fallback. ErrorCounters::of
 * turns raw statistics into the counters that LimitedFacts carries, and errorCounterRows turns
 * those into rows of the health log. Nothing is kept between calls.
 */
#include "Pelloran/rules/model/LimitedSummary.h"

#include "DriveKit/discovery/DriveNaming.h"
#include "DriveKit/smart/SMARTPermission.h"
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/model/DriveLine.h"
#include "Pelloran/rules/model/InsightRow.h"
#include "Pelloran/rules/model/ReportSummaries.h"

namespace Pelloran {

namespace {

using DriveKit::Transport;

// Empty for a drive without USB details; the texts then name no bridge and the NVMe reason cannot
// apply.
std::optional<DriveKit::Bridge> bridgeOf(const DriveKit::Drive& drive)
{
    if (!drive.usb) return std::nullopt;
    return drive.usb->bridge();
}

DriveSummary::Kind limitedKind(Transport transport)
{
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a transport is added. The three that break share the return below.
    switch (transport) {
    case Transport::usb: return DriveSummary::Kind::usb;
    case Transport::sdCard: return DriveSummary::Kind::sdCard;
    case Transport::internalNVMe:
    case Transport::externalNVMe:
    case Transport::other: break;
    }
    return DriveSummary::Kind::other;
}

// What is watched instead of health data, after the reason.
std::string watchedInstead(bool tracksErrors)
{
    return tracksErrors ? text("Pelloran watches macOS's error counters for this drive, along with its speed and free space.")
                        : text("Pelloran watches this drive's speed and free space.");
}

// The reason for a cause other than the connection, with what to do about it.
std::optional<std::string> causeSentences(LimitedCause cause)
{
    auto reason = causeReason(cause);
    // Only a missing permission is something the user can act on, so the advice is added for that
    // cause alone. causeReason itself stays free of it.
    if (reason && cause == LimitedCause::needsPermission) {
        return joinSentences({reason, DriveKit::smartPermissionAdvice()});
    }
    // Still empty for noHealthData, which tells the caller to fall back on limitedReason.
    return reason;
}

} // namespace

LimitedCause limitedCauseOf(Platform::IOReturn status)
{
    // Permission is tested first, so it wins over the other two causes. Any status not recognised
    // here or in the next test ends as noHealthData.
    if (Platform::ioReturnNeedsPermission(status)) return LimitedCause::needsPermission;
    if (status == Platform::IOReturnCode::timeout || status == Platform::IOReturnCode::notResponding) {
        return LimitedCause::notAnswering;
    }
    return LimitedCause::noHealthData;
}

bool ErrorCounters::anyKept() const
{
    // Tests whether a counter is present, not its value: a counter that stands at 0 counts as
    // kept. A Mac drive without statistics therefore gives true, with four zeros from `of`.
    return readErrors || writeErrors || readRetries || writeRetries || errors;
}

ErrorCounters ErrorCounters::of(const std::optional<DriveKit::IOStats>& statistics,
                                const Platform::MountConventions& conventions)
{
    ErrorCounters counters;
    if (statistics) {
        counters.readErrors = statistics->readErrors;
        counters.writeErrors = statistics->writeErrors;
        counters.readRetries = statistics->readRetries;
        counters.writeRetries = statistics->writeRetries;
        counters.errors = statistics->errors;
    }
    // The platform decides what a missing counter means. On a Mac value_or fills only the gaps: a
    // count of 5 stays 5, an absent one becomes 0. `errors` is left as the statistics gave it on
    // both platforms.
    switch (conventions.kind()) {
    case Platform::MountConventions::Kind::mac:
        // A Mac's block-storage driver keeps all four from the moment it
        // starts: a drive without statistics has counted nothing yet.
        counters.readErrors = counters.readErrors.value_or(0);
        counters.writeErrors = counters.writeErrors.value_or(0);
        counters.readRetries = counters.readRetries.value_or(0);
        counters.writeRetries = counters.writeRetries.value_or(0);
        break;
    case Platform::MountConventions::Kind::linux:
        // Linux keeps no error or retry count per direction (those stay
        // absent); the SCSI layer's ioerr_cnt, where present, is `errors`.
        break;
    }
    return counters;
}

// The order of the tests matters. Another transport ends the question at once, and an NVMe bridge
// is ruled out before usbReadable is looked at, so such an enclosure is never told to use Check
// health. systemAllowsUSBHandOver counts only when the drive is not readable: USB, no bridge kind,
// false, false gives the macOS 27 sentence, and false, true gives the last one.
std::string limitedReason(Transport transport, std::optional<DriveKit::Bridge::Kind> bridgeKind, bool usbReadable,
                          bool systemAllowsUSBHandOver)
{
    if (transport != Transport::usb) return text("macOS doesn't report this drive's health.");
    if (bridgeKind == DriveKit::Bridge::Kind::nvme) {
        return text("Its enclosure has an NVMe bridge, and Pelloran reads health over USB from SATA drives only.");
    }
    if (usbReadable) return text("Check health reads it over USB: Pelloran borrows the drive for a few seconds.");
    if (!systemAllowsUSBHandOver) return text("Reading health data from USB drives needs macOS 27.");
    return text("macOS's own USB storage driver gets no health data through this enclosure.");
}

std::optional<std::string> causeReason(LimitedCause cause)
{
    switch (cause) {
    case LimitedCause::noHealthData: return std::nullopt;
    case LimitedCause::needsPermission: return DriveKit::smartPermissionReason();
    case LimitedCause::notAnswering: return text("The drive didn't answer when Pelloran asked for its health data.");
    case LimitedCause::asleep:
        return text("The drive is asleep, and Pelloran doesn't wake a drive to check it. Check now in the drive's menu "
                    "reads it at once.");
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return std::nullopt;
}

std::string limitedLine(const std::string& reason, bool tracksErrors)
{
    return joinSentences({reason, tracksErrors ? text("Pelloran still tracks its read and write errors.")
                                               : text("Pelloran still tracks its speed and free space.")});
}

// Collects sentences in reading order and joins them at the end: how the drive got its name, how
// it is connected, why there is no health data, what is watched instead. An SD card leaves early
// with one fixed text, so the other arguments have no effect on it.
std::string limitedReadSource(Transport transport, const std::optional<DriveKit::Bridge>& bridge, bool namedAfterVolume,
                              bool usbReadable, LimitedCause cause, bool tracksErrors, bool systemAllowsUSBHandOver)
{
    if (transport == Transport::sdCard) {
        return text("The card in the Mac's built-in SD reader. SD cards don't share health data with the Mac, so Pelloran "
                    "watches macOS's error counters for it, along with its speed and free space.");
    }
    std::vector<std::optional<std::string>> parts;
    if (transport == Transport::usb) {
        if (namedAfterVolume) parts.emplace_back(text("This enclosure doesn\u2019t report the drive\u2019s model, so Pelloran names it after its volume."));
        // rfind with position 0 can match only at the start, so this is a "does not begin with 0x"
        // test. A vendor held as "0x1234" is a bare number, and the plain USB sentence is used
        // instead of showing it.
        if (bridge && bridge->vendor.rfind("0x", 0) != 0) {
            parts.emplace_back(formatted("Connected over USB through its %@.", {bridge->displayName()}));
        } else {
            parts.emplace_back(text("Connected over USB."));
        }
        // A cause of its own outranks everything known about the connection. The branches after it
        // follow the order of tests in limitedReason and must keep matching it, because each picks
        // the closing sentence that fits the reason it asks for.
        if (const auto reason = causeSentences(cause)) {
            parts.emplace_back(reason);
            parts.emplace_back(watchedInstead(tracksErrors));
        } else if (bridge && bridge->kind == DriveKit::Bridge::Kind::nvme) {
            parts.emplace_back(limitedReason(transport, bridge->kind, usbReadable));
            parts.emplace_back(text("Instead, Pelloran watches macOS's error counters for this drive, along with its speed and free space."));
        } else if (usbReadable) {
            // NVMe bridges were dealt with in the branch above, so no bridge kind needs passing
            // from here on.
            parts.emplace_back(limitedReason(transport, std::nullopt, true));
            parts.emplace_back(text("Until you run it, Pelloran watches macOS's error counters for this drive, along with its speed and free space."));
        } else if (!systemAllowsUSBHandOver) {
            parts.emplace_back(limitedReason(transport, std::nullopt, false, false));
            parts.emplace_back(text("Until then, Pelloran watches macOS's error counters for this drive, along with its speed and free space."));
        } else {
            parts.emplace_back(limitedReason(transport, std::nullopt, false, true));
            parts.emplace_back(text("Instead, Pelloran watches macOS's error counters for this drive, along with its speed and free space."));
        }
        return joinSentences(parts);
    }
    if (namedAfterVolume) parts.emplace_back(text("This drive doesn\u2019t report its model, so Pelloran names it after its volume."));
    const auto reason = causeSentences(cause);
    // For a transport other than USB limitedReason looks at nothing but the transport, so the
    // remaining arguments make no difference.
    parts.emplace_back(reason ? *reason : limitedReason(transport, std::nullopt, usbReadable));
    parts.emplace_back(watchedInstead(tracksErrors));
    return joinSentences(parts);
}

std::vector<DriveSummary::Field> errorCounterRows(const ErrorCounters& counters)
{
    std::vector<DriveSummary::Field> rows;
    const auto add = [&](std::string label, std::string_view key, std::optional<std::uint64_t> count) {
        // An absent counter gives no row, while a count of 0 does: the log tells "none so far"
        // from "not kept".
        if (!count) return;
        rows.push_back(DriveSummary::Field{std::move(label), DriveKit::LocalFormat::count(*count), text("Since connected"),
                                           std::string(key)});
    };
    // The order of this list is the order of the rows.
    for (const auto& [row, count] : {std::pair{InsightRow::readErrors, counters.readErrors},
                                     std::pair{InsightRow::writeErrors, counters.writeErrors},
                                     std::pair{InsightRow::readRetries, counters.readRetries},
                                     std::pair{InsightRow::writeRetries, counters.writeRetries}}) {
        add(insightRowTitle(row), insightRowRawValue(row), count);
    }
    // The total is shown only when neither direction has its own error count, so failures are not
    // listed twice. With `errors` at 3 and the rest absent, the log has this single row; with four
    // zeros from a Mac, it has the four rows above and not this one.
    if (!counters.readErrors && !counters.writeErrors) add(text("Read and write errors"), ioErrorsRowKey, counters.errors);
    return rows;
}

DriveSummary limitedSummary(const DriveKit::Drive& drive, const LimitedFacts& facts,
                            const Platform::MountConventions& conventions)
{
    // Worked out once from the counters, so that the line and the read source make the same
    // promise about errors.
    const bool tracksErrors = facts.counters.anyKept();
    // Check health is never offered for a member of a RAID set
    // (DriveSummary::offersUSBCheck): its texts do not offer it either.
    const bool checkOffered = facts.usbReadable && !drive.isRAIDMember && !drive.raid;
    // SD cards get no health commands, so nothing but their connection keeps them from health data.
    const LimitedCause cause = drive.transport == Transport::sdCard ? LimitedCause::noHealthData : facts.cause;
    const auto bridge = bridgeOf(drive);

    DriveSummary summary;
    // No serial was read, so the id is the BSD name. DriveSummary::knownKey takes an id equal to
    // the BSD name as "no serial" and, without a USB signature, builds the key from the name and
    // capacity set below; changing how either is filled changes the key the drive is remembered
    // under.
    summary.id = drive.bsdName;
    summary.bsdName = drive.bsdName;
    // On Linux the startup drive is named as it is once its health can be read
    // (after its root file system), so installing the helper does not rename it;
    // a Mac's unread drives keep their display name.
    const bool startupNamed = conventions.kind() == Platform::MountConventions::Kind::linux;
    // Kept whole rather than as text, because its fromVolume flag is needed further down. A Linux
    // drive for which startupDriveName gives nothing falls back on its display name.
    const DriveKit::DisplayName shown =
        startupNamed ? DriveKit::startupDriveName(drive, conventions).value_or(DriveKit::displayName(drive, conventions))
                     : DriveKit::displayName(drive, conventions);
    summary.name = DriveKit::shownName(shown);
    summary.model = DriveInsight::reportedModel(drive);
    summary.kind = limitedKind(drive.transport);
    summary.isInternal = drive.isInternal;
    summary.tier = Tier::limited;
    if (drive.transport == Transport::sdCard) {
        summary.title = text("SD cards don't report health data.");
        summary.line = tracksErrors ? text("Pelloran tracks its read and write errors, its speed and its free space.")
                                    : text("Pelloran tracks its speed and its free space.");
    } else {
        summary.title = DriveSummary::pageTitle(Tier::limited, false, false);
        const auto reason = causeSentences(cause);
        // checkOffered is passed here, not facts.usbReadable, so a RAID member is not pointed to
        // Check health.
        summary.line = limitedLine(reason ? *reason
                                          : limitedReason(drive.transport, bridge ? std::optional(bridge->kind) : std::nullopt,
                                                          checkOffered, facts.systemAllowsUSBHandOver),
                                   tracksErrors);
    }
    summary.capacityBytes = drive.sizeBytes;
    // Without a link both fields keep their defaults.
    if (drive.link) {
        summary.link = drive.link->current;
        summary.ceilingMBps = drive.link->ceilingMBps;
    }
    // Both halves are needed: a drive with a real model needs no explanation of its name, and one
    // without may be named after something other than its volume.
    const bool namedAfterVolume = !DriveKit::hasRealModel(drive) && shown.fromVolume;
    summary.readSource = limitedReadSource(drive.transport, bridge, namedAfterVolume, checkOffered, cause,
                                           tracksErrors, facts.systemAllowsUSBHandOver);
    summary.healthLog = errorCounterRows(facts.counters);
    summary.isRAIDMember = drive.isRAIDMember;
    summary.transferMode = DriveKit::TransferMode::make(drive, std::nullopt);
    // Set whatever the cause, so a sleeping drive or one lacking permission carries this status
    // too; the texts alone tell the causes apart.
    summary.smartStatus = DriveKit::SMARTStatus::notSupported;
    return summary;
}

} // namespace Pelloran
