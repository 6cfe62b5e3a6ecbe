// The USB hand-over is offered drive by drive: on this computer a USB drive
// may be taken over only when this user may open its own usbfs node, so one
// drive whose node is open to the user offers nothing for the others.
#include "DriveKit/discovery/Discovery.h"
#include "Pelloran/rules/model/DriveReadPass.h"
#include "Pelloran/rules/model/FinishSummary.h"
#include "Platform/SimulatedMachine.h"
#include "Platform/devicetree/HostDeviceTree.h"
#include "Platform/filesystem/FileSystemSpace.h"
#include "Platform/smart/BlockStatistics.h"
#include "Platform/smart/SimulatedSMARTClients.h"
#include "Platform/usbaccess/USBDeviceAccess.h"

#include "TestSupport/TestSupport.h"
#include "TestSupport/WorkstationFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

using namespace Pelloran;

namespace {

// The user may open the nodes of the devices at these locations alone.
class NodesOpenAt final : public Platform::USBDeviceAccess {
public:
    explicit NodesOpenAt(std::set<std::int64_t> locations) : locations_(std::move(locations)) {}
    bool mayOpen(std::int64_t locationID) const override { return locations_.count(locationID) > 0; }

private:
    std::set<std::int64_t> locations_;
};

} // namespace

TEST(USBHandOverSwitch, EachUSBDriveIsOfferedOnlyWhatItsOwnDeviceAllows)
{
    const TestSupport::ScopedWording host(Support::Wording::host);
    auto machine = Platform::SimulatedMachine::parse(
        nlohmann::json{{"format", "pelloran-machine"}, {"version", 1}, {"name", "no answers"}}.dump(),
        TestSupport::fixturePath("machines/inline.json"));
    ASSERT_TRUE(machine.ok());
    const auto roots = TestSupport::workstationRoots("/home/alex");
    DriveReadPass::Services services;
    services.tree = std::make_shared<Platform::HostDeviceTree>(roots);
    services.smart = std::make_shared<Platform::SimulatedSMARTClients>(*machine.value());
    services.statistics = std::make_shared<Platform::HostBlockStatistics>((roots.sys / "block").string());
    services.fileSystems = std::make_shared<Platform::SimulatedFileSystemSpace>(*machine.value());
    services.deviceLocks = std::make_shared<DeviceLocks>();

    // The user may open the node of the ASMedia enclosure (sdg) alone.
    const auto drives = DriveKit::Discovery::allDrives(services.tree->snapshot());
    const auto sdg = std::find_if(drives.begin(), drives.end(), [](const DriveKit::Drive& d) { return d.bsdName == "sdg"; });
    ASSERT_NE(sdg, drives.end());
    ASSERT_TRUE(sdg->usb);
    services.usbAccess = std::make_shared<NodesOpenAt>(std::set<std::int64_t>{sdg->usb->locationID});

    const auto result = DriveReadPass(services).run({}, true);
    const std::string checkHealth = "Check health reads it over USB";
    const auto lineOf = [&](const std::string& bsdName) {
        for (const auto& summary : result.summaries) {
            if (summary.bsdName == bsdName) return summary.line;
        }
        ADD_FAILURE() << bsdName << " is not listed";
        return std::string();
    };
    EXPECT_NE(lineOf("sdg").find(checkHealth), std::string::npos) << lineOf("sdg");
    for (const char* other : {"sdh", "sdf"}) {
        EXPECT_EQ(lineOf(other).find(checkHealth), std::string::npos) << other << ": " << lineOf(other);
    }
    EXPECT_EQ(result.usbHandOverKeys, std::set<std::string>{usbKey(*sdg)});
    EXPECT_TRUE(result.usbAccessAvailable) << "one drive may be taken: the Settings rows stay";

    // Nobody's node open: nothing offered, and nothing said to exist.
    services.usbAccess = std::make_shared<NodesOpenAt>(std::set<std::int64_t>{});
    const auto none = DriveReadPass(services).run({}, true);
    EXPECT_TRUE(none.usbHandOverKeys.empty());
    EXPECT_FALSE(none.usbAccessAvailable);
}
