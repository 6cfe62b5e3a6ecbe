#include "Platform/MachineChoice.h"

#include <cstdlib>

namespace Platform {

namespace {

Support::Result<MachineChoice, std::string> simulatedChoice(const std::filesystem::path& file, MachineChoice::Reason reason)
{
    auto loaded = SimulatedMachine::load(file);
    // A file that fails to load ends the choice with its error; no other machine is tried in its
    // place.
    if (!loaded.ok()) return Support::failure(loaded.error().description);
    return MachineChoice{Machine::simulated(loaded.value()), reason};
}

} // namespace

Support::Result<MachineChoice, std::string> chooseMachine(std::optional<std::string_view> machineVariable,
                                                          const std::function<bool()>& hostHasDrive,
                                                          const std::filesystem::path& standInMachine)
{
    if (machineVariable && !machineVariable->empty()) {
        return simulatedChoice(std::filesystem::path(*machineVariable), MachineChoice::Reason::namedMachine);
    }
    // The host is asked for a drive only when no machine is named. An empty function counts as no
    // drive found.
    if (hostHasDrive && hostHasDrive()) return MachineChoice{Machine::host(), MachineChoice::Reason::thisComputer};
    return simulatedChoice(standInMachine, MachineChoice::Reason::noDriveFound);
}

Support::Result<MachineChoice, std::string> chooseMachineFromEnvironment(const std::function<bool()>& hostHasDrive,
                                                                         const std::filesystem::path& standInMachine)
{
    const char* variable = std::getenv("PELLORAN_MACHINE");
    // An unset variable becomes nullopt, since a string_view must not be built from null.
    return chooseMachine(variable ? std::optional<std::string_view>(variable) : std::nullopt, hostHasDrive, standInMachine);
}

} // namespace Platform
