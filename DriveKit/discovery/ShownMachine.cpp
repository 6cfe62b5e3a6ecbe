/*
 * Connects the choice of machine with drive discovery and puts the outcome into words.
 * chooseShownMachine passes hostHasDrive on as a function without calling it itself, and the
 * choice it returns is what shownMachineNote describes.
 */
#include "DriveKit/discovery/ShownMachine.h"

#include "DriveKit/discovery/Discovery.h"
#include "DriveKit/text/DriveKitText.h"
#include "Platform/devicetree/DeviceTree.h"

namespace DriveKit {

bool hostHasDrive()
{
    const auto tree = Platform::DeviceTree::forMachine(Platform::Machine::host());
    // The tree's value is touched only after ok(), so a device tree that can't be read counts as a
    // computer without drives.
    return tree.ok() && !Discovery(*tree.value()).allDrives().empty();
}

Support::Result<Platform::MachineChoice, std::string> chooseShownMachine(const std::filesystem::path& standInMachine)
{
    return Platform::chooseMachineFromEnvironment(hostHasDrive, standInMachine);
}

std::optional<std::string> shownMachineNote(const Platform::MachineChoice& choice)
{
    const auto* simulated = choice.machine.simulatedMachine();
    if (!simulated) return std::nullopt;
    switch (choice.reason) {
    case Platform::MachineChoice::Reason::thisComputer: return std::nullopt;
    case Platform::MachineChoice::Reason::namedMachine:
        return formatted("Simulated machine “%@”, chosen with PELLORAN_MACHINE", {simulated->name()});
    case Platform::MachineChoice::Reason::noDriveFound:
        return formatted("Simulated machine “%@”: no drive was found on this computer", {simulated->name()});
    }
    return std::nullopt;
}

} // namespace DriveKit
