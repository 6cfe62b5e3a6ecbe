/*
 * Reads the environment to pick the simulated or host machine and to tell whether tests are
 * running.
 */
#include "Platform/Machine.h"

#include <cstdlib>

namespace Platform {

Support::Result<Machine, std::string> Machine::fromEnvironment()
{
    const char* file = std::getenv("PELLORAN_MACHINE");
    // An empty variable counts as unset.
    if (!file || !*file) return host();
    auto loaded = SimulatedMachine::load(file);
    if (!loaded.ok()) return Support::failure(loaded.error().description);
    return simulated(loaded.value());
}

Support::Result<Machine, std::string> Machine::startUp()
{
    auto machine = fromEnvironment();
    if (machine.ok()) Support::Localization::setWording(machine.value().wording());
    return machine;
}

bool underTests()
{
    const char* value = std::getenv("PELLORAN_UNDER_TESTS");
    // Unset, empty and "0" mean false; any other text, even "false", means true.
    return value && *value && std::string_view(value) != "0";
}

} // namespace Platform
