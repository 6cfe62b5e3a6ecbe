#pragma once

#include "DriveKit/model/TransferMode.h"
#include "Pelloran/rules/model/DriveSummaryField.h"

#include <optional>
#include <vector>

namespace Pelloran {

// The Health data page's transfer-mode rows of a drive: "Transfer mode" (the
// link in use and the best supported, or "Built into Apple silicon" for the
// Mac's own SSD) and "SATA transfer mode", each only when it has a value.
std::vector<DriveSummaryField> transferModeFields(const std::optional<DriveKit::TransferMode>& mode);

} // namespace Pelloran
