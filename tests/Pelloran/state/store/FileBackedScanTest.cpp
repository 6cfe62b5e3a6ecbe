#include "StoreWorld.h"
#include "Pelloran/rules/handover/ScriptedAccessoryAccess.h"
#include "Pelloran/rules/scan/ScanLog.h"
#include "Pelloran/state/store/MachineReading.h"
#include "Pelloran/state/store/USBHandOverWiring.h"
#include "Platform/Machine.h"
#include "Platform/SimulatedMachine.h"
#include "Platform/StandIns.h"

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

using namespace StoreWorld;
using DriveKit::SurfaceScan::Mode;

namespace {

// Sets "Size" of the whole disks disk6 and disk7 in a machine's tree.
void setDiskSize(nlohmann::json& node, std::uint64_t bytes)
{
    // Walks the tree depth first; a value that is neither object nor array ends the recursion.
    if (node.is_object()) {
        if (const auto properties = node.find("properties"); properties != node.end() && properties->is_object()) {
            const auto name = properties->value("BSD Name", std::string());
            // The exact name match leaves out partitions such as disk6s1, and a missing "Whole"
            // counts as false. "Size" is added where the node has none.
            if ((name == "disk6" || name == "disk7") && properties->value("Whole", false)) (*properties)["Size"] = bytes;
        }
        for (auto& [key, value] : node.items()) setDiskSize(value, bytes);
    } else if (node.is_array()) {
        for (auto& value : node) setDiskSize(value, bytes);
    }
}

} // namespace

// A user's full scan of a USB drive whose disk is a file, as the store runs
// it: the hand-over of usb-scan.json's enclosures (disk7 speaks Bulk-Only,
// disk6 USB Attached SCSI), the transport, and the file's every byte read,
// kept as the drive's scan and saved to the scan log.
TEST(StoreUSBScans, AFullScanOfAFileBackedDriveReadsTheWholeFile)
{
    World world;
    constexpr std::uint64_t fileBytes = 4 * 1024 * 1024;
    const auto file = world.home.path() / "disk.img";
    {
        std::string content(fileBytes, '\0');
        // The bytes run 3, 10, 17 and so on, wrapping at 256: index 36 gives 255 and index 37
        // gives 6. As 7 is odd, the pattern passes through all 256 values before it repeats.
        for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 7 + 3) & 0xFF);
        // The temporary stream closes at the end of this statement, so the data is written out
        // before the disks use the file.
        std::ofstream(file, std::ios::binary) << content;
    }
    std::ifstream in(TestSupport::fixturePath("machines/usb-scan.json"));
    std::stringstream text;
    text << in.rdbuf();
    auto json = nlohmann::json::parse(text.str());
    json["blockDevices"]["disk6"] = {{"file", file.string()}};
    json["blockDevices"]["disk7"] = {{"file", file.string()}};
    // The tree must give the same length as the file, 4,194,304 bytes, since the checks below
    // compare the scan's totals with it.
    setDiskSize(json["deviceTree"], fileBytes);
    auto loaded = Platform::SimulatedMachine::parse(json.dump(), TestSupport::fixturePath("machines/usb-scan.json"));
    ASSERT_TRUE(loaded.ok()) << loaded.error().description;
    const auto machine = Platform::Machine::simulated(loaded.value());
    auto standIns = Platform::StandIns::forMachine(machine, world.clock, world.clock);
    ASSERT_TRUE(standIns.ok()) << standIns.error();

    auto env = world.environment();
    env.usbAvailable = true;
    env.scanLog = std::make_shared<Pelloran::ScanLog>(nullptr);
    ASSERT_TRUE(Pelloran::readMachine(env, machine, world.clock, standIns.value().tree).ok());
    auto script = Pelloran::ScriptedAccessoryAccess::script(loaded.value()->section("accessoryAccess"));
    ASSERT_TRUE(script.ok()) << script.error();
    Pelloran::wireUSBHandOver(env, standIns.value(),
                              std::make_shared<Pelloran::ScriptedAccessoryAccess>(script.value(), world.clock),
                              Platform::BlockDevices::forMachine(machine, world.clock), world.clock);
    DriveStore store(env, false);
    world.refresh(store);

    for (const std::string name : {"disk7", "disk6"}) {
        SCOPED_TRACE(name);
        const auto& drives = store.allDrives();
        const auto found = std::find_if(drives.begin(), drives.end(), [&](const DriveSummary& d) { return d.bsdName == name; });
        ASSERT_NE(found, drives.end());
        // A copy, because the refresh during settle() may replace the list that `found` points
        // into.
        const DriveSummary drive = *found;
        ASSERT_TRUE(drive.usbKey);
        ASSERT_TRUE(store.startUSBScan(drive, Mode::full));
        // The hand-over and the scan, then the store's end of it and the refresh that follows.
        world.settle();
        EXPECT_FALSE(store.isReadingOverUSB(*drive.usbKey));
        const auto result = store.usbScan(drive);
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->finished());
        EXPECT_FALSE(result->stopped) << result->stopped.value_or("");
        EXPECT_EQ(result->bytesRead, fileBytes);
        // Checks the size covered, apart from the bytes read: with 512-byte blocks it would be
        // 8,192 blocks. The cast keeps the product in 64 bits.
        EXPECT_EQ(result->totalBlocks * static_cast<std::uint64_t>(result->blockSize), fileBytes);
        EXPECT_EQ(result->unreadableCount(), 0);
        const auto saved = store.scanLog().lastScan(drive, store.allDrives());
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->result.bytesRead, fileBytes);
    }
}
