#pragma once

#include "Pelloran/rules/eject/EjectRequest.h"
#include "Pelloran/rules/eject/Ejector.h"
#include "Platform/devicetree/DeviceTree.h"
#include "Platform/diskarb/DiskArb.h"
#include "Platform/probes/OpenFiles.h"
#include "Support/Clock.h"

#include <functional>
#include <memory>

namespace Pelloran {

// The program's eject of a request: the Ejector on the machine's disk
// arbiter, passing over a disk of the request that has left the device tree
// since discovery listed it, and naming the processes that hold files on the
// drive's volumes when an unmount is refused as busy. Blocking; the store
// runs it on background work. The pointers are kept for as long as the
// function lives; `clock` must outlive it.
std::function<Ejector::Outcome(const EjectRequest&)> machineEjector(std::shared_ptr<Platform::DiskArb> arbiter,
                                                                   std::shared_ptr<const Platform::DeviceTree> tree,
                                                                   std::shared_ptr<const Platform::OpenFiles> openFiles,
                                                                   Support::Clock& clock);

// The processes that hold files at or below the mount points, each once, as
// "name (PID n)", in the order the system lists them.
std::vector<std::string> holdersOf(const Platform::OpenFiles& openFiles, const std::vector<std::string>& mountPoints);

} // namespace Pelloran
