#pragma once

#include "Pelloran/rules/handover/AccessoryAccess.h"
#include "Pelloran/state/store/DriveStore.h"
#include "Platform/StandIns.h"
#include "Platform/blockdevice/BlockDevices.h"
#include "Support/Clock.h"

#include <memory>
#include <stop_token>

namespace Pelloran {

// Gives the store the USB hand-over of a machine: finding a drive again by
// its name, Check health, surface scans and mount again, each run through
// `USBHealth` on the machine's stand-ins with `access` deciding who hands a
// device over. Surface scans read at most the largest read the system makes
// to the drive (`blockDevices`; none: no limit). A stop of `ending` (the
// program ends) gives up on every device taken over and cuts the waits for
// drives to come back short. The application and the programs that measure
// it wire the store the same way.
void wireUSBHandOver(DriveStore::Environment& environment, const Platform::StandIns& standIns,
                     std::shared_ptr<AccessoryAccess> access, std::shared_ptr<const Platform::BlockDevices> blockDevices,
                     Support::Clock& clock, std::stop_token ending = {});

} // namespace Pelloran
