/*
 * Chooses the rules by the machine's simulated flag alone; the calls share no state here, and the
 * Linux rules get the process's real user id, not its effective one.
 */
#include "Platform/processes/ProgramLocations.h"

#include "Platform/processes/LinuxProgramLocations.h"
#include "Platform/processes/MacProgramLocations.h"

#include <unistd.h>

namespace Platform {

std::shared_ptr<const ProgramLocations> programLocationsFor(const Machine& machine)
{
    if (machine.isSimulated()) return std::make_shared<const MacProgramLocations>();
    return std::make_shared<const LinuxProgramLocations>(DesktopApplications::forThisDesktop(),
                                                         static_cast<std::uint32_t>(::getuid()));
}

} // namespace Platform
