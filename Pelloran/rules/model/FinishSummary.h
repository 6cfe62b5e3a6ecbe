#pragma once

#include "DriveKit/model/Drive.h"
#include "DriveKit/model/RAIDInfo.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Platform/MountConventions.h"

#include <optional>
#include <string>

namespace Platform {
class FileSystemSpace;
}

// The finishing step every built summary goes through: what does not depend
// on how the drive's health was read. Its volumes and free space, its RAID
// membership and the sentence that tells it, whether it holds the startup
// volume or hides its model, the disks that sit on it, and a USB drive's
// identity. Free space is asked of the file systems at the moment of the call.
namespace Pelloran {

// The file systems and the machine's conventions the volume step asks.
struct VolumeContext {
    const Platform::FileSystemSpace& fileSystems;
    Platform::MountConventions conventions;
};

// The finished summary; nothing stays nothing.
std::optional<DriveSummary> finishSummary(std::optional<DriveSummary> summary, const DriveKit::Drive& drive,
                                          const VolumeContext& context);

// "<USB location id>-<size in bytes>", both in plain decimal; location 0 for
// a drive without USB facts. One drive in one port.
std::string usbKey(const DriveKit::Drive& drive);

// "%04X:%04X:" of the USB vendor and product ids, then the size in bytes: a
// drive model and size wherever it is plugged in. Nothing without USB facts.
std::optional<std::string> usbSignature(const DriveKit::Drive& drive);

// The volume step: mount point, volume name, volume list, whether the drive
// has volumes, and free space, from the drive as it is now.
void applyVolumes(DriveSummary& summary, const DriveKit::Drive& drive, const VolumeContext& context);

// The other disks that sit on the drive and are unmounted before it when it
// is ejected (the summary's `disksOnTop`), sorted, each once.
std::vector<std::string> disksOnTop(const DriveKit::Drive& drive, const Platform::MountConventions& conventions);

// What a drive, its enclosure and its volumes call themselves (names,
// model, volume and product names, the link, the RAID set's name, the
// values of the information rows and the health log) without control
// characters: tabs and line breaks become spaces, the others (a bell, an
// escape) are dropped, as they would be drawn as glyphs wherever the
// summary is shown.
void plainDeviceTexts(DriveSummary& summary);

// The set's status inside the RAID sentence: "online", "degraded",
// "offline", "failed" in the current language; any other status unchanged.
std::string raidStatusInSentence(const DriveKit::RAIDInfo& raid);

// "One of 2 drives in the Raid2TB mirror (RAID 1), which is online."
std::string raidSentence(const DriveKit::RAIDInfo& raid);

} // namespace Pelloran
