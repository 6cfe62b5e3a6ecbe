#pragma once

#include "DriveKit/model/DriveKind.h"

#include <string_view>

namespace DriveKit {

// How a drive is connected, as every place that words it says so: the
// sidebar, the Overview, the Interface row, the PDF and the exported health
// report alike.
enum class Connection { internal, thunderbolt, usb, sdCard, external };

// The connection of a drive of `kind`, inside the computer or not (the
// device tree places it there): a disk inside the computer that no kind names
// (a Linux computer's SATA, virtio or eMMC disk, kind `other`) is internal,
// never external; a card in a built-in reader stays a card.
Connection connectionOf(DriveKind kind, bool insideComputer);

// The connection's fixed English word, as the health document stores it:
// "Internal", "Thunderbolt", "USB", "SD card" or "External". Never localized.
std::string_view connectionWord(Connection connection);

} // namespace DriveKit
