#include "Pelloran/rules/model/DriveReadPass.h"

#include "DriveKit/discovery/Discovery.h"
#include "DriveKit/smart/IOStats.h"
#include "DriveKit/smart/SMARTStatus.h"
#include "DriveKit/smart/ata/ATASMARTLib.h"
#include "DriveKit/smart/nvme/NVMeReader.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/model/LimitedSummary.h"
#include "Pelloran/rules/model/ReportSummaries.h"
#include "Pelloran/rules/model/StopAfterTimeoutClients.h"
#include "Platform/OperatingSystem.h"
#include "Platform/devicetree/DeviceTree.h"
#include "Platform/filesystem/FileSystemSpace.h"
#include "Platform/smart/BlockStatistics.h"
#include "Platform/smart/SMARTClients.h"
#include "Platform/usbaccess/USBDeviceAccess.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace Pelloran {

namespace {

using DriveKit::Drive;
using DriveKit::Transport;

LimitedCause causeOf(const DriveKit::NVMeReader::Failure& failure)
{
    if (failure.kind() == DriveKit::NVMeReader::Failure::Kind::noSMARTService) return LimitedCause::noHealthData;
    return limitedCauseOf(failure.code());
}

// The Health-data row of the drive's own verdict. A status that was asked
// and got no answer says so; one not asked because the drive sleeps, too.
DriveSummary::Field smartStatusRow(const std::string& value)
{
    return DriveSummary::Field{insightRowTitle(InsightRow::smartStatus), value, "",
                               std::string(insightRowRawValue(InsightRow::smartStatus))};
}

// The drive's S.M.A.R.T. status and its Health-data row. An ATA drive's
// own verdict of failing caps it; this comes before the finishing step so
// that a RAID member's sentence still ends the line it may replace.
void applySMARTStatus(DriveSummary& summary, DriveKit::SMARTStatus verdict, const std::string& shown, bool ata)
{
    summary.insight.general.push_back(smartStatusRow(shown));
    summary.smartStatus = verdict;
    if (ata && verdict == DriveKit::SMARTStatus::failing) applyFailingStatus(summary);
}

bool timedOut(Platform::IOReturn code)
{
    return code == Platform::IOReturnCode::timeout || code == Platform::IOReturnCode::notResponding;
}

// One pass over one discovery.
struct ReadPassRun {
    const DriveReadPass::Services& services;
    const Platform::DeviceSnapshot& snapshot;
    const USBReports& reports;
    bool readLiveATA;
    const DriveReadPass::Options& options;
    const std::set<std::string>& usbHandOverKeys; // the drives the hand-over may take this refresh

    const Platform::MountConventions& conventions() const { return snapshot.conventions(); }
    VolumeContext volumes() const { return VolumeContext{*services.fileSystems, conventions()}; }

    // ATA SMART reaches the drive in place through the system.
    bool offersATASMART(const Drive& drive) const
    {
        const auto* media = snapshot.matchingBSDName(drive.bsdName);
        return media && DriveKit::Discovery::hasATASMART(snapshot, *media);
    }

    DriveSummary limited(const Drive& drive, LimitedCause cause) const
    {
        const auto statistics = DriveKit::IOStats::read(*services.statistics, *services.clock, drive.bsdName);
        const bool handOver = usbHandOverKeys.count(usbKey(drive)) > 0;
        LimitedFacts facts{ErrorCounters::of(statistics, conventions()), handOver, cause};
        facts.systemAllowsUSBHandOver = services.systemAllowsUSBHandOver;
        auto summary = limitedSummary(drive, facts, conventions());
        summary.insight = DriveInsight::limited(drive, summary.isInsideComputer());
        return summary;
    }

    const DriveKit::HealthReport* handOverReport(const Drive& drive) const
    {
        const auto found = reports.find(usbKey(drive));
        if (found == reports.end() || !handOverReportBelongsTo(found->second, drive)) return nullptr;
        return &found->second;
    }

    DriveSummary liveATA(const Drive& drive, const Platform::SMARTClients& clients) const
    {
        auto live = liveATASummary(drive, clients, conventions());
        if (live.ok()) return std::move(live).value();
        return limited(drive, live.error());
    }

    // The drive answers that it has spun down. Any other answer, or none,
    // reads as awake: the read goes on and meets what the drive does.
    static bool asleep(const Platform::SMARTClients& clients, const Drive& drive)
    {
        const auto mode = DriveKit::ATASMARTLib::powerMode(clients, drive.bsdName);
        return mode.ok() && mode.value() == DriveKit::ATASMARTLib::PowerMode::standby;
    }

    // What read() gives for one drive: its summary, and whether it is the one
    // the previous pass gave (kept because the drive sleeps).
    struct Read {
        std::optional<DriveSummary> summary;
        bool kept = false;
    };

    Read read(const Drive& drive) const;
};

ReadPassRun::Read ReadPassRun::read(const Drive& drive) const
{
    const bool nvme = drive.transport == Transport::internalNVMe || drive.transport == Transport::externalNVMe;
    const bool ataInPlace = drive.transport == Transport::other && offersATASMART(drive);
    // Linux: a disk inside the computer that offers no health data (virtio,
    // eMMC, SAS) is still the person's disk, often the system disk, and is
    // listed as limited. A Mac leaves every other drive out.
    const bool internalWithoutHealth = drive.transport == Transport::other && !ataInPlace && drive.isInternal &&
                                       conventions().kind() == Platform::MountConventions::Kind::linux;
    if (drive.transport == Transport::other && !ataInPlace && !internalWithoutHealth) return {};

    // The drive's own pass/fail status comes from the ATA SMART client for a
    // USB drive and a disk with ATA SMART in place; the others carry theirs.
    const bool ataStatus = drive.transport == Transport::usb || ataInPlace;
    const DriveKit::HealthReport* report = drive.transport == Transport::usb ? handOverReport(drive) : nullptr;
    const bool sendsATA = readLiveATA && ataStatus;
    const bool sendsCommands = nvme || sendsATA;

    StopAfterTimeoutClients clients(*services.smart);
    auto hold = sendsCommands ? services.deviceLocks->acquire(drive.bsdName, services.deviceWaitLimit)
                              : std::optional<DeviceLocks::Hold>();
    const bool busyElsewhere = sendsCommands && !hold;

    // A drive that spun down is woken only by a read someone asked for; until
    // then it shows what it showed.
    const bool sleeping = sendsATA && hold && !options.wakeSleepingDrives && asleep(clients, drive);
    if (sleeping) {
        if (const auto* kept = previousSummaryOf(drive, options.previous)) return {*kept, true};
    }

    // The verdict first: a drive that stops answering part way through its
    // read has still said whether it is failing.
    std::optional<Support::Result<DriveKit::SMARTStatus, Platform::IOReturn>> status;
    if (sendsATA && hold && !sleeping) status = DriveKit::askATASMARTStatus(clients, drive.bsdName);

    std::optional<DriveSummary> summary;
    if (busyElsewhere) {
        summary = limited(drive, LimitedCause::notAnswering);
    } else if (nvme) {
        const auto health = DriveKit::NVMeReader::read(clients, drive.bsdName);
        summary = health.ok() ? nvmeSummary(drive, health.value(), conventions()) : limited(drive, causeOf(health.error()));
    } else if (report) {
        // A stored report wins, live reads allowed or not.
        summary = ataSummary(drive, *report, std::nullopt, conventions());
    } else if (!sendsATA) {
        summary = limited(drive, LimitedCause::noHealthData);
    } else if (sleeping) {
        summary = limited(drive, LimitedCause::asleep);
    } else {
        summary = liveATA(drive, clients);
    }

    if (readLiveATA) {
        auto verdict = summary->smartStatus;
        std::string shown = DriveKit::smartStatusLabel(verdict);
        if (ataStatus) {
            // The system's answer; without one, the verdict the drive's data
            // gives when a hand-over read it (not supported otherwise).
            const bool answered = status && status->ok();
            verdict = answered ? status->value() : summary->smartStatus;
            shown = DriveKit::smartStatusLabel(verdict);
            if (!answered && verdict == DriveKit::SMARTStatus::notSupported) {
                if (sleeping) {
                    shown = text("Not asked: the drive is asleep");
                } else if ((status && !status->ok() && timedOut(status->error())) || busyElsewhere) {
                    shown = text("Didn't answer");
                }
            }
        }
        applySMARTStatus(*summary, verdict, shown, ataStatus);
    }
    hold.reset();
    return {finishSummary(std::move(summary), drive, volumes()), false};
}

} // namespace

Support::Result<DriveReadPass::Services, std::string> DriveReadPass::Services::forMachine(const Platform::Machine& machine)
{
    auto tree = Platform::DeviceTree::forMachine(machine);
    if (!tree.ok()) return Support::failure(tree.error());
    const auto system = Platform::OperatingSystem::of(machine);
    if (!system.ok()) return Support::failure(system.error());
    Services services;
    services.tree = std::shared_ptr<const Platform::DeviceTree>(std::move(tree).value());
    services.smart = Platform::SMARTClients::forMachine(machine);
    services.statistics = Platform::BlockStatistics::forMachine(machine);
    services.fileSystems = Platform::FileSystemSpace::forMachine(machine);
    services.systemAllowsUSBHandOver = system.value().usbHandOver;
    services.usbAccess = Platform::USBDeviceAccess::forMachine(machine);
    return services;
}

DriveReadPass::DriveReadPass(Services services) : services_(std::move(services)) {}

DriveReadPass::Result DriveReadPass::run(const USBReports& usbReports, bool readLiveATA, const Options& options) const
{
    const auto snapshot = services_.tree->snapshot();
    const auto drives = DriveKit::Discovery::allDrives(snapshot);

    // Asked once per drive for the whole refresh, so no text of a drive
    // offers what the window does not: each USB drive's own device is one
    // this user may take over, or not.
    std::set<std::string> handOverKeys;
    if (services_.handsOverUSB && services_.systemAllowsUSBHandOver) {
        for (const auto& drive : drives) {
            if (drive.transport != Transport::usb || !drive.usb) continue;
            if (!services_.usbAccess || services_.usbAccess->mayOpen(drive.usb->locationID)) handOverKeys.insert(usbKey(drive));
        }
    }
    const ReadPassRun pass{services_, snapshot, usbReports, readLiveATA, options, handOverKeys};

    // Each drive is read on its own; a slow or hanging drive holds only its own slot.
    std::vector<ReadPassRun::Read> read(drives.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t index = next++; index < drives.size(); index = next++) read[index] = pass.read(drives[index]);
    };
    {
        const std::size_t helpers = std::min(std::max<std::size_t>(services_.parallelReads, 1), drives.size());
        std::vector<std::jthread> workers;
        for (std::size_t i = 1; i < helpers; ++i) workers.emplace_back(work);
        work();
    }

    Result result;
    result.usbAccessAvailable = !handOverKeys.empty();
    result.usbHandOverKeys = handOverKeys;
    for (auto& one : read) {
        if (!one.summary) continue;
        if (one.kept) result.unread.push_back(one.summary->id);
        result.summaries.push_back(std::move(*one.summary));
    }
    std::stable_sort(result.summaries.begin(), result.summaries.end(), DriveSummary::sortsBefore);

    for (const auto& stored : usbReports) {
        const bool attached = std::any_of(drives.begin(), drives.end(), [&](const Drive& drive) {
            return usbKey(drive) == stored.first && handOverReportBelongsTo(stored.second, drive);
        });
        if (!attached) result.staleReportKeys.push_back(stored.first);
    }

    // Volumes may have been mounted or unmounted while the drives were read.
    const auto fresh = services_.tree->snapshot();
    result.summaries = refreshVolumes(std::move(result.summaries), DriveKit::Discovery::allDrives(fresh),
                                      VolumeContext{*services_.fileSystems, fresh.conventions()});

    // A drive that did not come back after its hand-over is still the one
    // its check just read: listed from that report, nothing of it mounted,
    // until it is back.
    for (const auto& key : options.awayAfterHandOver) {
        const auto stored = usbReports.find(key);
        if (stored == usbReports.end() || stored->second.drive.transport != Transport::usb) continue;
        const bool attached = std::any_of(drives.begin(), drives.end(), [&](const Drive& drive) { return usbKey(drive) == key; });
        if (attached) continue;
        Drive away = stored->second.drive;
        for (auto& volume : away.volumes) volume.mountPoint.reset();
        away.hostsBootVolume = false;
        // Its S.M.A.R.T. status follows the report, as while it was attached
        // with the system giving no verdict.
        auto fromReport = ataSummary(away, stored->second, std::nullopt, pass.conventions());
        const auto verdict = fromReport.smartStatus;
        applySMARTStatus(fromReport, verdict, DriveKit::smartStatusLabel(verdict), true);
        auto summary = finishSummary(std::move(fromReport), away, pass.volumes());
        if (!summary) continue;
        result.unread.push_back(summary->id);
        result.summaries.push_back(std::move(*summary));
        std::stable_sort(result.summaries.begin(), result.summaries.end(), DriveSummary::sortsBefore);
    }
    return result;
}

bool DriveSummary::sortsBefore(const DriveSummary& a, const DriveSummary& b)
{
    const bool aFirst = a.isSystemDisk();
    const bool bFirst = b.isSystemDisk();
    if (aFirst != bFirst) return aFirst;
    return a.name < b.name;
}

bool handOverReportBelongsTo(const DriveKit::HealthReport& report, const Drive& drive)
{
    if (drive.transport != Transport::usb || !drive.usb || !report.drive.usb) return false;
    if (usbKey(report.drive) != usbKey(drive)) return false;
    return drive.usb->registryID != 0 && drive.usb->registryID == report.drive.usb->registryID;
}

std::vector<DriveSummary> refreshVolumes(std::vector<DriveSummary> summaries, const std::vector<Drive>& drives,
                                         const VolumeContext& context)
{
    for (auto& summary : summaries) {
        const auto fresh = std::find_if(drives.begin(), drives.end(),
                                        [&](const Drive& drive) { return drive.bsdName == summary.bsdName; });
        if (fresh != drives.end()) applyVolumes(summary, *fresh, context);
    }
    return summaries;
}

void applyFailingStatus(DriveSummary& summary)
{
    // As the judgement caps the score of a drive that is failing now.
    constexpr std::int64_t failingScoreCap = 20;
    if (summary.score && *summary.score > failingScoreCap) summary.score = failingScoreCap;
    if (summary.tier == Tier::failing || summary.tier == Tier::failed) return;
    const std::string finding =
        text("The drive itself reports that it is failing. Copy what matters on it to another drive now.");
    summary.findings.push_back(finding);
    summary.tier = Tier::failing;
    summary.title = DriveSummary::pageTitle(Tier::failing, summary.kind == DriveSummary::Kind::internalSSD,
                                            summary.readOnly.value_or(false));
    // The drive line of a failing drive is its worst finding alone, and no
    // finding of a drive rated better than failing was worse than this one.
    summary.line = finding;
}

const DriveSummary* previousSummaryOf(const Drive& drive, const std::vector<DriveSummary>& previous)
{
    const auto found = std::find_if(previous.begin(), previous.end(), [&](const DriveSummary& summary) {
        if (summary.bsdName != drive.bsdName || summary.capacityBytes != drive.sizeBytes) return false;
        return drive.transport != Transport::usb || summary.usbKey == usbKey(drive);
    });
    return found == previous.end() ? nullptr : &*found;
}

} // namespace Pelloran
