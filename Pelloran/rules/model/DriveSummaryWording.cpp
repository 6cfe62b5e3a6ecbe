#include "Pelloran/rules/model/DriveSummary.h"

#include "DriveKit/health/HealthRules.h"
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/model/DriveInsight.h"
#include "Pelloran/rules/model/KeptWords.h"
#include "Support/Numbers.h"
#include "Support/PieceLine.h"
#include "Support/Wording.h"

#include <algorithm>
#include <array>
#include <cctype>

// The small texts and yes/no tests the pages, the sidebar, the menu-bar panel
// and the widget derive from a summary. Texts marked fixed are the same in
// every language (names of buses and file systems); a line of pieces is made
// by the one joiner of such lines.
namespace Pelloran {

namespace {

std::string withoutEvery(std::string text, std::string_view what)
{
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
    return text;
}

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string raised(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

} // namespace

std::string kindTitle(DriveSummary::Kind kind)
{
    using Kind = DriveSummary::Kind;
    switch (kind) {
    case Kind::internalSSD: return text("Internal SSD");
    case Kind::thunderbolt: return text("Thunderbolt NVMe");
    case Kind::usb: return "USB";
    case Kind::sdCard: return text("SD card");
    case Kind::other: return text("External");
    }
    return text("External");
}

std::string DriveSummary::pageTitle(Tier tier, bool isInternalSSD, bool readOnly)
{
    switch (tier) {
    case Tier::healthy: return isInternalSSD ? text("Your SSD is healthy.") : text("This drive is healthy.");
    case Tier::watch: return text("Worth watching.");
    case Tier::warning: return isInternalSSD ? text("Your SSD needs care.") : text("This drive needs care.");
    case Tier::failing: return isInternalSSD ? text("Your SSD needs attention.") : text("This drive needs attention.");
    case Tier::failed:
        if (readOnly) return isInternalSSD ? text("Your SSD is read-only.") : text("This drive is read-only.");
        return isInternalSSD ? text("Your SSD has failed.") : text("This drive has failed.");
    case Tier::limited: break;
    }
    return text("Limited health info for this drive.");
}

namespace {

// A drive inside the computer that is not the machine's own SSD (a Linux
// computer's SATA or virtio disk, an internal SSD whose read failed): its
// kind alone would call it external, which it is not.
bool speaksOfInsideDisk(const DriveSummary& drive)
{
    return drive.kind != DriveSummary::Kind::internalSSD && drive.connection() == DriveKit::Connection::internal;
}

} // namespace

std::string DriveSummary::connectionWord() const
{
    switch (connection()) {
    case DriveKit::Connection::internal: return text("Internal");
    case DriveKit::Connection::thunderbolt: return "Thunderbolt";
    case DriveKit::Connection::usb: return "USB";
    case DriveKit::Connection::sdCard: return kindTitle(Kind::sdCard);
    case DriveKit::Connection::external: break;
    }
    return kindTitle(Kind::other);
}

std::string DriveSummary::connectionLine() const
{
    // The link as this language writes it, whoever wrote the summary (a
    // remembered drive, or a snapshot published in another language).
    using Support::PieceLine::joined;
    const std::optional<std::string> shown = link ? std::optional<std::string>(KeptWords::link(*link)) : std::nullopt;
    if (speaksOfInsideDisk(*this)) return shown ? joined({text("Internal"), *shown}) : text("Internal");
    switch (kind) {
    case Kind::internalSSD: return kindTitle(kind);
    case Kind::thunderbolt: return shown ? joined({"Thunderbolt", *shown}) : "Thunderbolt";
    case Kind::usb: return shown ? joined({"USB", withoutEvery(*shown, "USB ")}) : "USB";
    case Kind::sdCard: return text("SD card \u00B7 built-in reader");
    case Kind::other: break;
    }
    return shown ? joined({kindTitle(kind), *shown}) : kindTitle(kind);
}

std::string DriveSummary::kindShown() const
{
    return speaksOfInsideDisk(*this) ? text("Internal") : kindTitle(kind);
}

std::string DriveSummary::sidebarTag() const
{
    switch (connection()) {
    case DriveKit::Connection::internal: return text("INT");
    case DriveKit::Connection::thunderbolt: return "TB";
    case DriveKit::Connection::usb: return "USB";
    case DriveKit::Connection::sdCard: return "SD";
    case DriveKit::Connection::external: break;
    }
    return text("EXT");
}

std::string DriveSummary::VolumeInfo::kindLabel() const
{
    if (isTimeMachine) return text("Time Machine backup");
    if (!fileSystem) return text("Volume");
    const std::string system = lowered(*fileSystem);
    // Linux names some of the same file systems otherwise (hfsplus, vfat,
    // ntfs3); they read as the system's own names do.
    if (system == "hfs" || system == "hfsplus") return text("Mac OS Extended");
    if (system == "apfs") return "APFS";
    if (system == "exfat") return "ExFAT";
    if (system == "msdos" || system == "vfat") return "MS-DOS (FAT)";
    if (system == "ntfs" || system == "ntfs3") return "NTFS";
    return raised(*fileSystem);
}

std::set<std::string> DriveSummary::flags() const
{
    if (flaggedSignals) return {flaggedSignals->begin(), flaggedSignals->end()};
    std::set<std::string> flagged;
    if (lifeUsed && *lifeUsed >= 70) flagged.insert("life");
    if (spare && DriveKit::HealthRules::spare(*spare, std::nullopt, false) != DriveKit::Verdict::healthy) {
        flagged.insert("spare");
    }
    if (dataErrors && *dataErrors > 0) flagged.insert("errors");
    if (temperatureC && *temperatureC >= 70) flagged.insert("temp");
    return flagged;
}

bool DriveSummary::canEject() const
{
    // A disk inside the computer (a Linux machine's SATA, eMMC or virtio disk,
    // a second internal SSD) is not removable, whatever it has mounted.
    if (isSystemDisk() || hostsBootVolume || isInsideComputer()) return false;
    return mountPoint.has_value() || raid.has_value();
}

bool DriveSummary::isNotMounted() const
{
    return !isSystemDisk() && !isInsideComputer() && hasVolumes.value_or(false) && !mountPoint && !raid;
}

bool DriveSummary::offersUSBCheck(bool usbAvailable) const
{
    return kind == Kind::usb && usbAvailable && !liveUSBHealth && !usbNVMeBridge.value_or(false) && !raid &&
           !isRAIDMember;
}

std::string DriveSummary::capacityMultiple(double multiple)
{
    if (multiple < 9.95) return DriveKit::LocalFormat::decimal(multiple, 1);
    const double rounded = Support::Numbers::roundHalfAwayFromZero(multiple);
    if (const auto whole = Support::Numbers::checkedInt64(rounded)) return DriveKit::LocalFormat::count(*whole);
    // Beyond a signed 64-bit integer the rounded double is written whole, to
    // its own precision ("18,446,744,073,709,552,000"), grouped as well.
    return DriveKit::LocalFormat::decimal(rounded, 0);
}

std::optional<std::string> DriveSummary::writtenCapacityText(std::optional<std::uint64_t> writtenBytes,
                                                             std::int64_t capacityBytes)
{
    if (!writtenBytes || capacityBytes < 1) return std::nullopt;
    const double multiple = static_cast<double>(*writtenBytes) / static_cast<double>(capacityBytes);
    return formatted("%@\u00D7 its capacity", {capacityMultiple(multiple)});
}

std::string DriveSummary::writtenNote(std::uint64_t writtenBytes, std::int64_t capacityBytes)
{
    if (capacityBytes < 1) return text("Lifetime host writes");
    const double multiple = static_cast<double>(writtenBytes) / static_cast<double>(capacityBytes);
    return formatted("Lifetime host writes, %@\u00D7 its capacity", {capacityMultiple(multiple)});
}

bool DriveSummary::mayHaveRecordedModel(std::string_view recordedModel) const
{
    if (recordedModel == model) return true;
    if (KeptWords::namesNoDrive(recordedModel) || KeptWords::namesNoDrive(model)) return true;
    // The enclosure's product name stands in for a model the drive did not report.
    return usbProductName && (recordedModel == *usbProductName || model == *usbProductName);
}

} // namespace Pelloran
