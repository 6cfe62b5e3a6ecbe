#pragma once

#include "Pelloran/rules/handover/AccessoryAccess.h"
#include "Platform/Machine.h"
#include "Support/Clock.h"
#include "Support/Result.h"

#include <memory>
#include <string>

namespace Pelloran {

// Who hands a USB drive over: on this computer Pelloran asks the user
// itself; a simulated machine plays its script (an error when its script
// cannot be read).
Support::Result<std::shared_ptr<AccessoryAccess>, std::string> accessoryAccessFor(const Platform::Machine& machine,
                                                                                   Support::Scheduler& scheduler);

} // namespace Pelloran
