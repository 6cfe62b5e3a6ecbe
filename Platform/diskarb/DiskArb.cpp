/*
 * Picks the disk arbiter backend for a machine, and supplies the refusal used by backends that do
 * not override ejecting.
 */
#include "Platform/diskarb/DiskArb.h"

#include "Platform/diskarb/HostDiskArb.h"
#include "Platform/diskarb/SimulatedDiskArb.h"

namespace Platform {

Support::Result<std::shared_ptr<DiskArb>, std::string> DiskArb::forMachine(const Machine& machine, Support::Clock& clock,
                                                                          Support::Scheduler& scheduler)
{
    // Only the simulated backend can fail here; its error text is passed on unchanged, with no
    // fallback to the host's arbiter.
    if (const auto* simulated = machine.simulatedMachine()) {
        auto arbiter = SimulatedDiskArb::fromMachine(*simulated, clock, scheduler);
        if (!arbiter.ok()) return Support::failure(arbiter.error());
        return std::shared_ptr<DiskArb>(std::move(arbiter).value());
    }
    return std::shared_ptr<DiskArb>(std::make_shared<HostDiskArb>());
}

Support::Result<DiskArb::RequestID, DiskArb::StartFailure>
DiskArb::ejectWhole(std::string_view, const std::vector<std::string>&, Completion)
{
    // The completion is dropped without being called, so the caller learns of the refusal from the
    // returned failure alone.
    return Support::failure(StartFailure{StartFailure::Kind::noSession, "this disk arbiter cannot eject disks"});
}

} // namespace Platform
