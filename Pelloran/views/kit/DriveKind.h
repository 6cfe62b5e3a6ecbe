#pragma once

#include "DriveKit/model/DriveKind.h"

namespace Pelloran {

// How a drive is attached, in this order; internalSSD is the machine's own SSD.
// The drive summary carries it as its kind.
using DriveKind = DriveKit::DriveKind;

} // namespace Pelloran
