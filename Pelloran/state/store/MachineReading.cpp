/*
 * Turns a machine into the inputs of a store's environment: the services built from it go into one
 * shared read pass, and the text functions, system sample and block counters are set beside it.
 */
#include "Pelloran/state/store/MachineReading.h"

#include "Pelloran/rules/model/DriveLine.h"
#include "Pelloran/rules/model/DriveReadPass.h"
#include "Pelloran/rules/model/FinishSummary.h"
#include "Platform/smart/BlockStatistics.h"
#include "Platform/system/SystemInfo.h"

#include <memory>
#include <utility>

namespace Pelloran {

Support::Result<std::shared_ptr<const Platform::SMARTClients>, std::string>
readMachine(DriveStore::Environment& environment, const Platform::Machine& machine, const Support::Clock& clock,
            std::shared_ptr<const Platform::DeviceTree> tree)
{
    auto services = DriveReadPass::Services::forMachine(machine);
    // Nothing has been written to the environment yet, so an error leaves it as it was, even when
    // the caller passed a tree.
    if (!services.ok()) return Support::failure(services.error());
    if (tree) services.value().tree = std::move(tree);
    // One answer for the read pass's texts and the window's offers: whether
    // this program runs the USB hand-over.
    services.value().handsOverUSB = environment.usbAvailable;
    // Taken before the next line moves the services into the pass, since the caller needs the same
    // clients afterwards.
    auto smart = services.value().smart;
    auto pass = std::make_shared<const DriveReadPass>(std::move(services).value());
    environment.readDrives = DriveStore::readerFor(std::move(pass));
    environment.lineWording.driveLine = driveLine;
    environment.lineWording.raidSentence = raidSentence;
    environment.forecastSentence = forecastSentence;
    environment.systemInfo = Platform::SystemInfo::forMachine(machine, clock);
    environment.blockStatistics = Platform::BlockStatistics::forMachine(machine);
    return smart;
}

} // namespace Pelloran
