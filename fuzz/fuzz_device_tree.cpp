/*
 * Parses the input as JSON, builds a simulated device tree from it and runs discovery over one
 * snapshot of that tree. Input that is not JSON, or a section that is refused, ends the run early.
 * The drives found are checked for order and basic fields, then every snapshot entry goes through
 * the per-entry functions, whether or not it became a drive.
 */
#include "DriveKit/discovery/Discovery.h"
#include "DriveKit/discovery/DriveNaming.h"
#include "Platform/devicetree/SimulatedDeviceTree.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// A machine file's device tree section, and discovery over whatever tree it describes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) return 0;
    const auto tree = Platform::SimulatedDeviceTree::fromSection(json);
    if (!tree.ok()) return 0;
    const auto snapshot = tree->snapshot();
    const auto drives = DriveKit::Discovery::allDrives(snapshot);
    for (std::size_t i = 0; i < drives.size(); ++i) {
        const auto& drive = drives[i];
        if (drive.sizeBytes < 0 || drive.model.empty()) std::abort();
        // Neighbours that compare equal pass; only a descending pair aborts.
        if (i > 0 && DriveKit::Discovery::bsdNameLess(drive.bsdName, drives[i - 1].bsdName)) std::abort();
        // The lookup may find nothing, but a drive it returns must carry the name asked for.
        if (const auto again = DriveKit::Discovery::drive(snapshot, drive.bsdName); again && again->bsdName != drive.bsdName) {
            std::abort();
        }
        (void)DriveKit::displayName(drive, snapshot.conventions());
        (void)DriveKit::captureBlockers(drive);
        for (const auto& volume : drive.volumes) {
            if (!volume.name && !volume.mountPoint) std::abort();
        }
    }
    for (const auto& entry : snapshot.entries()) {
        (void)DriveKit::Discovery::thunderboltTunnel(snapshot, entry);
        (void)DriveKit::Discovery::makeDrive(snapshot, entry);
    }
    (void)DriveKit::Discovery::currentDirectoryIsOnAppleRAID(snapshot);
    return 0;
}
