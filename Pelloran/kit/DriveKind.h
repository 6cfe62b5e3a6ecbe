#pragma once

namespace Pelloran {

// How a drive is attached, in this order; internalSSD is the machine's own SSD.
// The drive summary carries it as its kind.
enum class DriveKind { internalSSD, thunderbolt, usb, sdCard, other };

} // namespace Pelloran
