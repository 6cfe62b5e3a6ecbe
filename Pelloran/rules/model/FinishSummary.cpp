#include "Pelloran/rules/model/FinishSummary.h"

#include "DriveKit/discovery/DriveNaming.h"
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/model/FreeSpace.h"
#include "Pelloran/rules/model/VolumeNaming.h"
#include "Platform/devicetree/DeviceText.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <regex>

namespace Pelloran {

namespace {

using DriveKit::Transport;

std::string lowerASCII(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string replacingEvery(std::string text, std::string_view what, std::string_view with)
{
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
    return text;
}

// The machine's own SSD, whose free space is that of the startup data volume:
// a Mac's internal NVMe SSD; on Linux only the internal NVMe SSD that holds
// "/" (another internal NVMe drive is measured by its own volumes).
bool measuredAtStartupData(const DriveKit::Drive& drive, const Platform::MountConventions& conventions)
{
    if (drive.transport != Transport::internalNVMe) return false;
    return conventions.kind() == Platform::MountConventions::Kind::mac || drive.hostsBootVolume;
}

} // namespace

// The other disks that sit on the drive and are unmounted before it when it
// is ejected. A Mac names a volume after its whole disk ("disk5s1" is a
// volume of disk5), which is the drive itself or a disk the system made on it
// (an APFS container's). On Linux a drive's partitions and the layers built on
// it alone (encryption, a volume group on one disk) are its own volumes; what
// sits on it is a layer built from it together with other disks, named by the
// layer's own device. A RAID member also carries its set's disk.
std::vector<std::string> disksOnTop(const DriveKit::Drive& drive, const Platform::MountConventions& conventions)
{
    static const std::regex slice(R"(s\d+$)");
    std::vector<std::string> disks;
    for (const auto& volume : drive.volumes) {
        switch (conventions.kind()) {
        case Platform::MountConventions::Kind::mac:
            if (auto disk = std::regex_replace(volume.bsdName, slice, ""); disk != drive.bsdName) {
                disks.push_back(std::move(disk));
            }
            break;
        case Platform::MountConventions::Kind::linux:
            if (volume.alsoOnOtherDisks && volume.bsdName != drive.bsdName) disks.push_back(volume.bsdName);
            break;
        }
    }
    if (drive.raid && drive.raid->setBSDName) disks.push_back(*drive.raid->setBSDName);
    std::sort(disks.begin(), disks.end());
    disks.erase(std::unique(disks.begin(), disks.end()), disks.end());
    return disks;
}

std::string usbKey(const DriveKit::Drive& drive)
{
    const std::int64_t location = drive.usb ? drive.usb->locationID : 0;
    return std::to_string(location) + "-" + std::to_string(drive.sizeBytes);
}

std::optional<std::string> usbSignature(const DriveKit::Drive& drive)
{
    if (!drive.usb) return std::nullopt;
    // Four or more digits each: an id outside 16 bits is written whole, never cut.
    return fmt::format("{:04X}:{:04X}:{}", static_cast<std::uint64_t>(drive.usb->vendorID),
                       static_cast<std::uint64_t>(drive.usb->productID), drive.sizeBytes);
}

void applyVolumes(DriveSummary& summary, const DriveKit::Drive& drive, const VolumeContext& context)
{
    const auto& conventions = context.conventions;
    std::vector<const DriveKit::Volume*> mounted;
    for (const auto& volume : drive.volumes) {
        if (volume.mountPoint && conventions.isUserVolume(*volume.mountPoint)) mounted.push_back(&volume);
    }

    const DriveKit::Volume* primary = nullptr;
    for (const auto* volume : mounted) {
        if (!volume->isTimeMachine()) {
            primary = volume;
            break;
        }
    }
    if (!primary && !mounted.empty()) primary = mounted.front();
    if (!primary) {
        for (const auto& volume : drive.volumes) {
            if (volume.mountPoint && conventions.isBootVolume(*volume.mountPoint)) {
                primary = &volume;
                break;
            }
        }
    }

    // Named as every list of volumes names them, as plain text; this step
    // also runs on its own when free space is measured again.
    const auto nameOf = [](const DriveKit::Volume& volume) { return VolumeNaming::name(volume); };
    // A Mac's internal SSD lists no volumes of its own; a Linux computer's
    // internal disks list theirs (a second SSD's volume at /mnt/data).
    const bool listsVolumes =
        drive.transport != Transport::internalNVMe || conventions.kind() == Platform::MountConventions::Kind::linux;
    if (listsVolumes) {
        summary.volumes.clear();
        for (const auto* volume : mounted) {
            summary.volumes.push_back(DriveSummary::VolumeInfo{nameOf(*volume), *volume->mountPoint, volume->fileSystem,
                                                               volume->isTimeMachine(),
                                                               FreeSpace::measure(context.fileSystems, *volume->mountPoint)});
        }
    }

    if (primary) {
        summary.mountPoint = *primary->mountPoint;
        summary.volumeName = nameOf(*primary);
    } else {
        summary.mountPoint.reset();
        summary.volumeName.reset();
    }
    summary.hasVolumes = !drive.volumes.empty();
    if (measuredAtStartupData(drive, conventions)) {
        summary.space = FreeSpace::measure(context.fileSystems, conventions.startupDataVolume());
    } else if (primary) {
        summary.space = FreeSpace::measure(context.fileSystems, *primary->mountPoint);
    } else {
        summary.space.reset();
    }
}

std::string raidStatusInSentence(const DriveKit::RAIDInfo& raid)
{
    const std::string status = lowerASCII(raid.status);
    if (status == "online") return text("raid.status.inSentence.online");
    if (status == "degraded") return text("raid.status.inSentence.degraded");
    if (status == "offline") return text("raid.status.inSentence.offline");
    if (status == "failed") return text("raid.status.inSentence.failed");
    return raid.status;
}

std::string raidSentence(const DriveKit::RAIDInfo& raid)
{
    const std::string kind = replacingEvery(raid.levelText(), "RAID 1 mirror", "mirror (RAID 1)");
    const auto count = static_cast<std::uint64_t>(std::max<std::int64_t>(raid.memberCount, 0));
    return formattedPlural("One of %lld drives in the %@ %@, which is %@.", count,
                           {raid.memberCount, raid.setName, kind, raidStatusInSentence(raid)});
}

void plainDeviceTexts(DriveSummary& summary)
{
    const auto plain = [](std::string& text) { text = Platform::plainDeviceText(text); };
    const auto plainOptional = [&plain](std::optional<std::string>& text) {
        if (text) plain(*text);
    };
    plain(summary.name);
    plain(summary.model);
    plainOptional(summary.volumeName);
    plainOptional(summary.usbProductName);
    plainOptional(summary.link);
    for (auto& volume : summary.volumes) plain(volume.name);
    if (summary.raid) plain(summary.raid->setName);
    for (auto& row : summary.insight.general) plain(row.value);
    for (auto& name : summary.insight.volumeNames) plain(name);
    for (auto& row : summary.healthLog) plain(row.value);
}

std::optional<DriveSummary> finishSummary(std::optional<DriveSummary> summary, const DriveKit::Drive& drive,
                                          const VolumeContext& context)
{
    if (!summary) return std::nullopt;
    applyVolumes(*summary, drive, context);
    summary->raid = drive.raid;
    summary->hostsBootVolume = drive.hostsBootVolume;
    if (drive.transport == Transport::usb) {
        summary->usbKey = usbKey(drive);
        if (drive.usb) {
            summary->usbSignature = usbSignature(drive);
            summary->usbProductName = drive.usb->productName;
            summary->usbNVMeBridge = drive.usb->bridge().kind == DriveKit::Bridge::Kind::nvme;
        }
    }
    summary->disksOnTop = disksOnTop(drive, context.conventions);
    // The disk the computer started from is its own, whatever its kind: the
    // disk holding "/" on Linux, and a Mac's internal SSD whose health read
    // failed (listed as kind other) as much as one that was read.
    summary->systemDisk = drive.hostsBootVolume;
    summary->modelHidden = drive.transport != Transport::internalNVMe && !DriveKit::hasRealModel(drive);
    plainDeviceTexts(*summary);
    if (summary->raid) summary->line = DriveKit::LocalFormat::sentences({summary->line, raidSentence(*summary->raid)});
    return summary;
}

} // namespace Pelloran
