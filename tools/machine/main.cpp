// pelloran-machine: says which machine Pelloran's programs show on this
// computer, by the rule every program follows (Platform::chooseMachine), and,
// when that is this computer, what the application shows of each drive: the
// drive read pass's own summaries, so a drive has the name, model and reason
// here that the window gives it. Blocks while the drives answer.

#include "DriveKit/discovery/ShownMachine.h"
#include "DriveKit/text/DriveKitText.h"
#include "DriveKit/text/HealthText.h"
#include "Pelloran/rules/model/DriveReadPass.h"
#include "Pelloran/rules/model/TierName.h"
#include "Support/Wording.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

int main()
{
    const auto choice = DriveKit::chooseShownMachine(PELLORAN_STAND_IN_MACHINE);
    if (!choice.ok()) {
        std::fprintf(stderr, "pelloran-machine: %s\n", choice.error().c_str());
        return 1;
    }
    // The application's words for the machine it shows: Linux's on this computer.
    Support::Localization::setWording(choice->machine.wording());
    if (const auto note = DriveKit::shownMachineNote(choice.value())) {
        std::printf("%s\n", note->c_str());
        return 0;
    }
    auto services = Pelloran::DriveReadPass::Services::forMachine(choice->machine);
    if (!services.ok()) {
        std::fprintf(stderr, "pelloran-machine: %s\n", services.error().c_str());
        return 1;
    }
    // Asked for by the person who runs it: a drive that sleeps is woken.
    const Pelloran::DriveReadPass pass(std::move(services).value());
    const auto summaries = pass.readDriveSummaries({}, true);
    std::printf("%s\n", DriveKit::formattedPlural("Pelloran shows this computer, with %lld drive:", summaries.size(),
                                                  {static_cast<std::int64_t>(summaries.size())})
                            .c_str());
    for (const auto& drive : summaries) {
        const auto size = DriveKit::HealthText::bytes(static_cast<std::uint64_t>(std::max<std::int64_t>(drive.capacityBytes, 0)));
        const std::string state = drive.tier == Pelloran::Tier::limited
                                      ? DriveKit::formatted("limited: %@", {drive.line})
                                      : DriveKit::formatted("health data read: %@", {Pelloran::tierName(drive.tier)});
        // Device strings are printed as they are, never as a format.
        std::printf("  %s  %s (%s), %s: %s\n", drive.bsdName.c_str(), drive.name.c_str(), drive.model.c_str(),
                    size.c_str(), state.c_str());
    }
    return 0;
}
