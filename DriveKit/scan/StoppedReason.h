#pragma once

#include "DriveKit/scan/Result.h"

#include <optional>
#include <string>

namespace DriveKit::SurfaceScan {

// The `stopped` sentence of a cancelled scan, as a catalog key.
inline constexpr const char* cancelledReason = "Cancelled.";

// Why a scan ended early, in this language where its record tells it: a
// cancelled scan's reason is made from `cancelled`, whatever language kept
// its sentence; any other is the sentence kept in `stopped`, in the language
// it was written in. None when it did not end early.
std::optional<std::string> stoppedReason(const Result& result);

} // namespace DriveKit::SurfaceScan
