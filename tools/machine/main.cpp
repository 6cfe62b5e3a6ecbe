// pelloran-machine: says which machine Pelloran's programs show on this
// computer, by the rule every program follows (Platform::chooseMachine), and,
// when that is this computer, what reading each drive's health gives this
// user: read, or limited and why (with what to do when it needs permission).
// Blocks while the drives answer.

#include "DriveKit/discovery/Discovery.h"
#include "DriveKit/discovery/ShownMachine.h"
#include "DriveKit/smart/SMARTPermission.h"
#include "DriveKit/smart/ata/ATASMARTLib.h"
#include "DriveKit/smart/nvme/NVMeReader.h"
#include "DriveKit/text/DriveKitText.h"
#include "DriveKit/text/HealthText.h"
#include "Platform/devicetree/DeviceTree.h"
#include "Platform/smart/SMARTClients.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// What reading the drive's health gives: nothing when it was read, else why not.
std::optional<std::string> limitedReason(const DriveKit::Drive& drive, const Platform::SMARTClients& clients)
{
    using DriveKit::Transport;
    if (drive.transport == Transport::internalNVMe || drive.transport == Transport::externalNVMe) {
        const auto health = DriveKit::NVMeReader::read(clients, drive.bsdName);
        if (health.ok()) return std::nullopt;
        if (health.error().needsPermission()) return DriveKit::smartPermissionReason() + " " + DriveKit::smartPermissionAdvice();
        if (health.error().kind() == DriveKit::NVMeReader::Failure::Kind::ioError) return health.error().description();
    } else if (DriveKit::ATASMARTLib::isCapable(clients, drive.bsdName)) {
        const auto attributes = DriveKit::ATASMARTLib::readAttributes(clients, drive.bsdName);
        if (attributes.ok()) return std::nullopt;
        if (attributes.error().needsPermission()) return DriveKit::smartPermissionReason() + " " + DriveKit::smartPermissionAdvice();
        return attributes.error().description();
    }
    return DriveKit::text("This drive offers no health data through the system.");
}

} // namespace

int main()
{
    const auto choice = DriveKit::chooseShownMachine(PELLORAN_STAND_IN_MACHINE);
    if (!choice.ok()) {
        std::fprintf(stderr, "pelloran-machine: %s\n", choice.error().c_str());
        return 1;
    }
    if (const auto note = DriveKit::shownMachineNote(choice.value())) {
        std::printf("%s\n", note->c_str());
        return 0;
    }
    const auto tree = Platform::DeviceTree::forMachine(choice->machine);
    if (!tree.ok()) {
        std::fprintf(stderr, "pelloran-machine: %s\n", tree.error().c_str());
        return 1;
    }
    const auto drives = DriveKit::Discovery(*tree.value()).allDrives();
    const auto clients = Platform::SMARTClients::forMachine(choice->machine);
    std::printf("%s\n", DriveKit::formattedPlural("Pelloran shows this computer, with %lld drive:", drives.size(),
                                                  {static_cast<std::int64_t>(drives.size())})
                            .c_str());
    for (const auto& drive : drives) {
        const auto reason = limitedReason(drive, *clients);
        const std::string state = reason ? DriveKit::formatted("limited: %@", {*reason}) : DriveKit::text("health data read");
        // Device strings are printed as they are, never as a format.
        std::printf("  %s  %s, %s: %s\n", drive.bsdName.c_str(), drive.model.c_str(),
                    DriveKit::HealthText::bytes(static_cast<std::uint64_t>(std::max<std::int64_t>(drive.sizeBytes, 0))).c_str(), state.c_str());
    }
    return 0;
}
