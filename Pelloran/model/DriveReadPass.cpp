/*
 * Reads the attached drives once and turns them into sorted summaries. run() takes a snapshot of
 * the device tree, lets a few threads share out the discovered drives, and collects what
 * ReadPassRun::read returns for each. That method picks the source of health data by transport and
 * takes the drive's device lock before it sends commands. Afterwards run() sorts the summaries,
 * lists the stored USB reports that match no attached drive, and brings the volumes up to date
 * from a second snapshot.
 */
#include "Pelloran/model/DriveReadPass.h"

#include "DriveKit/discovery/Discovery.h"
#include "DriveKit/smart/IOStats.h"
#include "DriveKit/smart/SMARTStatus.h"
#include "DriveKit/smart/nvme/NVMeReader.h"
#include "Pelloran/catalog/PelloranText.h"
#include "Pelloran/model/LimitedSummary.h"
#include "Pelloran/model/ReportSummaries.h"
#include "Pelloran/model/StopAfterTimeoutClients.h"
#include "Platform/OperatingSystem.h"
#include "Platform/devicetree/DeviceTree.h"
#include "Platform/filesystem/FileSystemSpace.h"
#include "Platform/smart/BlockStatistics.h"
#include "Platform/smart/SMARTClients.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace Pelloran {

namespace {

using DriveKit::Drive;
using DriveKit::Transport;

// A missing SMART service means there is no health data to be had; other failures are classified
// by their code.
LimitedCause causeOf(const DriveKit::NVMeReader::Failure& failure)
{
    if (failure.kind() == DriveKit::NVMeReader::Failure::Kind::noSMARTService) return LimitedCause::noHealthData;
    return limitedCauseOf(failure.code());
}

// One pass over one discovery.
struct ReadPassRun {
    // The references are borrowed from run(), which joins its threads before any of them goes out
    // of scope. The threads share one const pass.
    const DriveReadPass::Services& services;
    const Platform::DeviceSnapshot& snapshot;
    const USBReports& reports;
    bool readLiveATA;

    const Platform::MountConventions& conventions() const { return snapshot.conventions(); }
    VolumeContext volumes() const { return VolumeContext{*services.fileSystems, conventions()}; }

    // ATA SMART reaches the drive in place through the system.
    bool offersATASMART(const Drive& drive) const
    {
        const auto* media = snapshot.matchingBSDName(drive.bsdName);
        return media && DriveKit::Discovery::hasATASMART(snapshot, *media);
    }

    // The fallback when health can't be read. It still reads the I/O statistics, so a limited
    // drive can show its error counters.
    DriveSummary limited(const Drive& drive, LimitedCause cause) const
    {
        const auto statistics = DriveKit::IOStats::read(*services.statistics, *services.clock, drive.bsdName);
        const LimitedFacts facts{ErrorCounters::of(statistics, conventions()), services.usbReadable, cause};
        auto summary = limitedSummary(drive, facts, conventions());
        summary.insight = DriveInsight::limited(drive, conventions());
        return summary;
    }

    // Finding the key is not enough: the report must also pass handOverReportBelongsTo. The
    // pointer leads into the caller's map and is null when no report fits.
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

    std::optional<DriveSummary> read(const Drive& drive) const;
};

std::optional<DriveSummary> ReadPassRun::read(const Drive& drive) const
{
    const bool nvme = drive.transport == Transport::internalNVMe || drive.transport == Transport::externalNVMe;
    const bool ataInPlace = drive.transport == Transport::other && offersATASMART(drive);
    // Linux: a disk inside the computer that offers no health data (virtio,
    // eMMC, SAS) is still the person's disk, often the system disk, and is
    // listed as limited. A Mac leaves every other drive out.
    const bool internalWithoutHealth = drive.transport == Transport::other && !ataInPlace && drive.isInternal &&
                                       conventions().kind() == Platform::MountConventions::Kind::linux;
    if (drive.transport == Transport::other && !ataInPlace && !internalWithoutHealth) return std::nullopt;

    // The drive's own pass/fail status comes from the ATA SMART client for a
    // USB drive and a disk with ATA SMART in place; the others carry theirs.
    const bool ataStatus = drive.transport == Transport::usb || ataInPlace;
    const DriveKit::HealthReport* report = drive.transport == Transport::usb ? handOverReport(drive) : nullptr;
    // NVMe drives are sent commands even when readLiveATA is off. With it on, a USB drive with a
    // stored report needs the lock too, because its pass/fail status is still asked for below.
    const bool sendsCommands = nvme || (readLiveATA && ataStatus);

    // One wrapper serves both the health read and the status query of this drive, and is not
    // shared with other drives.
    StopAfterTimeoutClients clients(*services.smart);
    auto hold = sendsCommands ? services.deviceLocks->acquire(drive.bsdName, services.deviceWaitLimit)
                              : std::optional<DeviceLocks::Hold>();
    // An empty hold can also mean that no lock was needed, so this tells the two cases apart.
    const bool busyElsewhere = sendsCommands && !hold;

    std::optional<DriveSummary> summary;
    // Tested first, so that no branch below sends a command without the lock.
    if (busyElsewhere) {
        summary = limited(drive, LimitedCause::notAnswering);
    } else if (nvme) {
        const auto health = DriveKit::NVMeReader::read(clients, drive.bsdName);
        summary = health.ok() ? nvmeSummary(drive, health.value(), conventions()) : limited(drive, causeOf(health.error()));
    } else if (drive.transport == Transport::usb) {
        // A stored report wins, live reads allowed or not.
        if (report) summary = ataSummary(drive, *report, std::nullopt, conventions());
        else if (readLiveATA) summary = liveATA(drive, clients);
        else summary = limited(drive, LimitedCause::noHealthData);
    } else if (ataInPlace) {
        summary = readLiveATA ? liveATA(drive, clients) : limited(drive, LimitedCause::noHealthData);
    } else {
        summary = limited(drive, LimitedCause::noHealthData);
    }

    // Without live reads the summary keeps the status it came with and gets no status row.
    if (readLiveATA) {
        auto status = summary->smartStatus;
        if (ataStatus) {
            // Here a missing hold means the lock was not obtained, so the drive is not asked and
            // counts as not supported.
            status = hold ? DriveKit::smartStatusOfATADrive(clients, drive.bsdName) : DriveKit::SMARTStatus::notSupported;
        }
        summary->insight.general.push_back(DriveSummary::Field{insightRowTitle(InsightRow::smartStatus),
                                                               DriveKit::smartStatusLabel(status), "",
                                                               std::string(insightRowRawValue(InsightRow::smartStatus))});
        summary->smartStatus = status;
        // The status comes before the finishing step here so that a RAID
        // member's sentence still ends the line it may replace.
        if (ataStatus && status == DriveKit::SMARTStatus::failing) applyFailingStatus(*summary);
    }
    // No more commands follow, so the lock is given up before the volumes are looked at and others
    // need not wait for that.
    hold.reset();
    return finishSummary(std::move(summary), drive, volumes());
}

} // namespace

// Only the device tree and the operating system can make this fail. The clock, the device locks,
// the wait limit and the number of parallel reads are not set here and keep the values Services
// starts with.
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
    services.usbReadable = system.value().usbHandOver;
    return services;
}

DriveReadPass::DriveReadPass(Services services) : services_(std::move(services)) {}

DriveReadPass::Result DriveReadPass::run(const USBReports& usbReports, bool readLiveATA) const
{
    const auto snapshot = services_.tree->snapshot();
    const auto drives = DriveKit::Discovery::allDrives(snapshot);
    const ReadPassRun pass{services_, snapshot, usbReports, readLiveATA};

    // Each drive is read on its own; a slow or hanging drive holds only its own slot.
    std::vector<std::optional<DriveSummary>> read(drives.size());
    // Each index is handed out once, and a thread writes only to the slot of the index it drew, so
    // the results need no mutex.
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t index = next++; index < drives.size(); index = next++) read[index] = pass.read(drives[index]);
    };
    {
        // The calling thread counts as one helper. With parallelReads 4 and three drives this is
        // 3: two workers and the caller. With no drives it is 0, no worker starts and work()
        // returns at once.
        const std::size_t helpers = std::min(std::max<std::size_t>(services_.parallelReads, 1), drives.size());
        // std::jthread joins when destroyed, so all slots are filled once this block ends.
        std::vector<std::jthread> workers;
        for (std::size_t i = 1; i < helpers; ++i) workers.emplace_back(work);
        work();
    }

    Result result;
    for (auto& summary : read) {
        if (summary) result.summaries.push_back(std::move(*summary));
    }
    // The slots follow discovery order whichever thread finished first, and a stable sort keeps
    // that order for drives that compare equal.
    std::stable_sort(result.summaries.begin(), result.summaries.end(), DriveSummary::sortsBefore);

    for (const auto& stored : usbReports) {
        // The key alone does not keep a report: if a drive with the same key has another registry
        // ID, the report is listed as stale.
        const bool attached = std::any_of(drives.begin(), drives.end(), [&](const Drive& drive) {
            return usbKey(drive) == stored.first && handOverReportBelongsTo(stored.second, drive);
        });
        if (!attached) result.staleReportKeys.push_back(stored.first);
    }

    // Volumes may have been mounted or unmounted while the drives were read.
    const auto fresh = services_.tree->snapshot();
    // Only volumes are renewed. A drive that has gone since the first snapshot keeps its summary,
    // and one that has since arrived is not added.
    result.summaries = refreshVolumes(std::move(result.summaries), DriveKit::Discovery::allDrives(fresh),
                                      VolumeContext{*services_.fileSystems, fresh.conventions()});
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
    // A registry ID of 0 identifies nothing, so two zeros do not count as a match.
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
    // A drive already failing or failed keeps its own title and line. Any other tier, limited
    // included, is moved to failing; its earlier findings stay and the new one is added after
    // them.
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

} // namespace Pelloran
