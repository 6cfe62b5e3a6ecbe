#pragma once

#include "DriveKit/model/Drive.h"
#include "Platform/MountConventions.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a person calls a drive, and why a drive must not be taken over for a
// USB health read. These only read the record (and look the bridge chip up
// by its USB ids); texts come out in the current language.
namespace DriveKit {

// The model names the drive itself rather than its enclosure, card reader or
// a placeholder: at least 3 characters and none of the generic words
// ("usb", "external", "storage", "reader", bridge makers, …).
bool hasRealModel(const Drive& drive);

struct DisplayName {
    std::string name;
    bool fromModel = false;  // the name is the drive's model
    bool fromVolume = false; // the name is one of the drive's volumes' names

    bool operator==(const DisplayName&) const = default;
};

// The name to show for the drive: an SD card by its volume's name (else "SD
// card"); any other drive by its model when real, else by its data volume's
// name (a mounted user volume first), else its enclosure's name, else
// "External drive". `conventions` says which mounts are user volumes.
DisplayName displayName(const Drive& drive, const Platform::MountConventions& conventions);

// The name the machine gives the disk it starts from, when the drive is that
// disk; nothing for any other drive, which goes by `displayName`.
//  - A Mac (MountConventions kind `mac`): the internal SSD (`internalNVMe`) is
//    "Macintosh HD", whatever its volumes are called.
//  - This Linux computer (kind `linux`): the drive that holds "/"
//    (`hostsBootVolume`) goes by the label of the file system mounted at "/"
//    when it has one, else by its model (`fromModel` true); an internal NVMe
//    SSD that does not hold "/" is named like any other drive.
std::optional<DisplayName> startupDriveName(const Drive& drive, const Platform::MountConventions& conventions);

// A model name as a person reads it: a trailing capacity removed ("Data Disk
// 500 GB" → "Data Disk", "T7 Shield 2TB" → "T7 Shield"; the unit's case
// counts), and "Samsung" given back to Samsung's own SATA and NVMe series,
// which some bridges and firmware give without the maker's name ("SSD 870
// QVO 4TB" → "Samsung 870 QVO"); another maker's "SSD …" keeps its words. The
// model unchanged when nothing would be left ("2TB").
std::string cleanModelName(std::string_view model);

// A display name as shown: cleaned when it was taken from the model.
std::string shownName(const DisplayName& shown);

// The name the app and the health document give the drive: the startup
// disk's name, else `displayName`, each as `shownName` shows it.
std::string shownDriveName(const Drive& drive, const Platform::MountConventions& conventions);

// A drive's name in a form no display language changes, for keys that must
// outlive a change of language: a name that is one of this library's
// placeholder names ("Internal drive", "External drive", "SD card") in any of
// its languages comes back as that placeholder's key; any other name (a model,
// a volume's label) comes back as it is.
std::string languageFreeName(std::string_view name);
// A name kept in a record, as this language writes it: one of the
// placeholder names in any language is this language's; any other name as it is.
std::string nameShown(std::string_view name);

// The enclosure's name from the USB vendor or product name, when neither is
// only the bridge chip's maker: "Ugreen enclosure", "My Passport".
std::optional<std::string> enclosureName(const Drive& drive);

// Why the drive must not be taken over, as clauses that finish "Pelloran
// won't take over this drive because …", in a fixed order: not on USB, a
// software RAID member, holding the current directory, holding the startup
// volume, holding the system's other folders, holding active swap, carrying
// stacked storage layers. Empty when nothing blocks.
std::vector<std::string> captureBlockers(const Drive& drive);

} // namespace DriveKit
