#pragma once

#include "Pelloran/store/DriveStore.h"
#include "Platform/Machine.h"
#include "Platform/devicetree/DeviceTree.h"
#include "Support/Clock.h"
#include "Support/Result.h"

#include <memory>
#include <string>

namespace Pelloran {

// What the drive store reads of a machine, wired as the application wires
// it: the drive read pass over the machine's own stand-ins, the wording of
// drive lines, RAID sentences and life forecasts, the system sample on the
// given clock and the block counters. The tests that draw the main window
// of a simulated machine wire their store with it too, so they show what
// the program shows. The pass offers the USB hand-over in its texts only when
// the environment says the program runs it (`usbAvailable`, set before).
// Fails, changing nothing, when the machine's drives cannot be read (its
// device tree or operating system section is unreadable).
// `tree`, when given, is the device tree the pass reads instead of the
// machine's own (a simulated machine's tree that follows its disk arbiter, so
// an eject or a mount shows in the next read).
Support::Result<void, std::string> readMachine(DriveStore::Environment& environment, const Platform::Machine& machine,
                                               const Support::Clock& clock,
                                               std::shared_ptr<const Platform::DeviceTree> tree = nullptr);

} // namespace Pelloran
