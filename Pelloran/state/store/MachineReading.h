#pragma once

#include "Pelloran/state/store/DriveStore.h"
#include "Platform/Machine.h"
#include "Platform/devicetree/DeviceTree.h"
#include "Platform/smart/SMARTClients.h"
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
// device tree or operating system section is unreadable). With a tree, the
// pass reads it instead of the machine's own (the stand-ins joined into one
// computer, whose tree follows the disk arbiter and the USB hand-over). Gives
// the SMART clients the pass reads with, for the other users of the drives'
// commands (the self-tests): on a simulated machine a drive's state (a test it
// runs, its log) lives in that one set of clients.
Support::Result<std::shared_ptr<const Platform::SMARTClients>, std::string>
readMachine(DriveStore::Environment& environment, const Platform::Machine& machine, const Support::Clock& clock,
            std::shared_ptr<const Platform::DeviceTree> tree = nullptr);

} // namespace Pelloran
