/*
 * Chooses the AccessoryAccess implementation by the kind of machine and returns it as a shared
 * base pointer, so callers handle both alike.
 */
#include "Pelloran/programs/app/HandOverAccess.h"

#include "Pelloran/rules/handover/ScriptedAccessoryAccess.h"
#include "Pelloran/views/arrival/ConfirmationAccess.h"

namespace Pelloran {

Support::Result<std::shared_ptr<AccessoryAccess>, std::string> accessoryAccessFor(const Platform::Machine& machine,
                                                                                   Support::Scheduler& scheduler)
{
    if (!machine.isSimulated()) return std::shared_ptr<AccessoryAccess>(std::make_shared<ConfirmationAccess>());
    auto script = ScriptedAccessoryAccess::script(machine.simulatedMachine()->section("accessoryAccess"));
    // The script's error goes to the caller unchanged; a simulated machine does not fall back to
    // ConfirmationAccess.
    if (!script.ok()) return Support::failure(script.error());
    return std::shared_ptr<AccessoryAccess>(std::make_shared<ScriptedAccessoryAccess>(script.value(), scheduler));
}

} // namespace Pelloran
