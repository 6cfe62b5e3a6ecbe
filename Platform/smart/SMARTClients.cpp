/*
 * Picks the SMART backend for a machine: simulated clients when it has a simulated machine behind
 * it, otherwise the host's real ones.
 */
#include "Platform/smart/SMARTClients.h"

#include "Platform/smart/HostSMARTClients.h"
#include "Platform/smart/SimulatedSMARTClients.h"

namespace Platform {

std::shared_ptr<const SMARTClients> SMARTClients::forMachine(const Machine& machine)
{
    if (const auto* simulated = machine.simulatedMachine()) return std::make_shared<SimulatedSMARTClients>(*simulated);
    return std::make_shared<HostSMARTClients>();
}

} // namespace Platform
