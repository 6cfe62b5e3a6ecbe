/*
 * Builds ready-made drive summaries for the window tests to put in a model's list. Each call fills
 * a new value and returns it, with nothing shared or cached, so a test can rename or alter one
 * drive without touching another. Fields a function does not set keep the defaults of
 * DriveSummary.
 */
#include "FixedWindowModel.h"

namespace WindowTesting {

DriveSummary internalSSD()
{
    DriveSummary drive;
    drive.id = "S6B0NL0T123456";
    drive.bsdName = "disk0";
    drive.name = "Macintosh HD";
    drive.kind = DriveSummary::Kind::internalSSD;
    drive.tier = Pelloran::Tier::healthy;
    drive.score = 94;
    drive.hostsBootVolume = true;
    drive.mountPoint = "/";
    drive.hasVolumes = true;
    return drive;
}

DriveSummary usbDisk()
{
    DriveSummary drive;
    drive.id = "disk4";
    drive.bsdName = "disk4";
    drive.name = "Backup";
    drive.kind = DriveSummary::Kind::usb;
    drive.tier = Pelloran::Tier::watch;
    drive.score = 71;
    drive.link = "USB 10 Gb/s";
    drive.mountPoint = "/Volumes/Backup";
    drive.hasVolumes = true;
    drive.usbKey = "0x14100000-2000398934016";
    return drive;
}

// The id doubles as the BSD name, so members of one list need different ids. The set's own details
// are the same for every call: mirrorMember("disk2", "Left") and mirrorMember("disk3", "Right")
// both point to disk9.
DriveSummary mirrorMember(const std::string& id, const std::string& name)
{
    DriveSummary drive;
    drive.id = id;
    drive.bsdName = id;
    drive.name = name;
    drive.kind = DriveSummary::Kind::thunderbolt;
    drive.tier = Pelloran::Tier::healthy;
    drive.score = 88;
    drive.isRAIDMember = true;
    drive.hasVolumes = true;
    DriveKit::RAIDInfo raid;
    raid.setName = "Mirror";
    raid.level = "Mirror";
    raid.status = "Online";
    raid.memberStatus = "Online";
    raid.memberCount = 2;
    raid.setBSDName = "disk9";
    drive.raid = raid;
    return drive;
}

DriveSummary sdCard()
{
    DriveSummary drive;
    drive.id = "disk6";
    drive.bsdName = "disk6";
    drive.name = "CAMERA";
    drive.kind = DriveSummary::Kind::sdCard;
    drive.tier = Pelloran::Tier::limited;
    drive.hasVolumes = true; // no mount point: not mounted
    return drive;
}

DriveSummary linuxDisk(const std::string& bsdName, bool holdsRoot, Pelloran::Tier tier)
{
    DriveSummary drive;
    drive.id = bsdName;
    drive.bsdName = bsdName;
    drive.name = "Internal drive";
    drive.kind = DriveSummary::Kind::other;
    drive.tier = tier;
    drive.isInternal = true;
    drive.systemDisk = holdsRoot;
    drive.hostsBootVolume = holdsRoot;
    // The string is wrapped in an optional because a bare "/" and std::nullopt have no common type
    // for the conditional.
    drive.mountPoint = holdsRoot ? std::optional<std::string>("/") : std::nullopt;
    drive.hasVolumes = true;
    return drive;
}

} // namespace WindowTesting
