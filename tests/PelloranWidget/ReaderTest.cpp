#include "Pelloran/rules/model/DriveReadPass.h"
#include "Pelloran/state/shell/RefreshRequests.h"
#include "Pelloran/state/shell/WidgetChannel.h"
#include "PelloranWidget/WidgetDriveReader.h"
#include "Platform/Machine.h"
#include "Platform/SimulatedMachine.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <fstream>
#include <thread>

using namespace Pelloran;

namespace {

// The read-pass machine with one of its ATA drives spun down.
DriveReadPass::Services sleepingDiskMachine()
{
    std::ifstream file(TestSupport::fixturePath("machines/read-pass.json"));
    auto document = nlohmann::json::parse(file);
    document["smart"]["disk6"]["powerMode"] = "standby";
    auto machine = Platform::SimulatedMachine::parse(document.dump(), TestSupport::fixturePath("machines/inline.json"));
    EXPECT_TRUE(machine.ok());
    auto services = DriveReadPass::Services::forMachine(Platform::Machine::simulated(machine.value()));
    EXPECT_TRUE(services.ok());
    auto made = std::move(services).value();
    made.deviceLocks = std::make_shared<DeviceLocks>();
    return made;
}

const DriveSummary* named(const std::vector<DriveSummary>& drives, const std::string& bsdName)
{
    const auto found = std::find_if(drives.begin(), drives.end(), [&](const DriveSummary& each) { return each.bsdName == bsdName; });
    return found == drives.end() ? nullptr : &*found;
}

} // namespace

// The widget's own reading is one nobody asked for: a drive that spun down is
// asked its power mode only and listed as asleep, never woken to be read;
// once the widget has a reading of it, a sleeping drive keeps that one.
TEST(WidgetDriveReader, ASleepingDriveIsNeverWoken)
{
    WidgetDriveReader reader(DriveReadPass(sleepingDiskMachine()), true);
    const auto first = reader.read();
    const auto* asleep = named(first, "disk6");
    ASSERT_NE(asleep, nullptr);
    EXPECT_EQ(asleep->tier, Tier::limited);
    EXPECT_NE(asleep->line.find("asleep"), std::string::npos) << asleep->line;
    const auto* awake = named(first, "disk10");
    ASSERT_NE(awake, nullptr);
    EXPECT_NE(awake->tier, Tier::limited) << "drives that are awake are read";

    // Woken by a read someone asked for (the application's), the same drive reads in full.
    const auto asked = DriveReadPass(sleepingDiskMachine()).readDriveSummaries({}, true);
    ASSERT_NE(named(asked, "disk6"), nullptr);
    EXPECT_NE(named(asked, "disk6")->tier, Tier::limited);

    // The widget's next reading keeps its own previous summary of a sleeping drive.
    const auto second = reader.read();
    ASSERT_NE(named(second, "disk6"), nullptr);
    EXPECT_EQ(*named(second, "disk6"), *asleep);
}

// The application's reload reaches the widget process over its channel in
// the private runtime folder; a second start says hello or asks for the gallery.
TEST(WidgetChannel, TheApplicationsReloadReachesTheWidgets)
{
    TestSupport::TemporaryFolder home;
    TestSupport::ScopedEnvironment moved{"PELLORAN_HOME", home.path().string()};
    const auto path = WidgetChannel::socketPath();
    EXPECT_FALSE(WidgetChannel::post(path, WidgetChannel::reload).ok()) << "no widget process: nothing to reach";
    WidgetChannel::reloadAllTimelines(); // and the application carries on

    std::mutex lock;
    std::condition_variable arrived;
    std::vector<std::string> received;
    auto listener = RefreshRequests::Listener::open(
        path, {WidgetChannel::reload, WidgetChannel::gallery, WidgetChannel::hello}, [&](const std::string& message) {
            std::lock_guard hold(lock);
            received.push_back(message);
            arrived.notify_all();
        });
    ASSERT_TRUE(listener.ok()) << listener.error();
    ASSERT_TRUE(WidgetChannel::post(path, WidgetChannel::gallery).ok());
    ASSERT_TRUE(WidgetChannel::post(path, "format disk0").ok()); // sent, but no message of the channel
    WidgetChannel::reloadAllTimelines();
    // The listener's own thread takes them.
    std::unique_lock hold(lock);
    ASSERT_TRUE(arrived.wait_for(hold, std::chrono::seconds(30), [&] { return received.size() >= 2; }));
    std::sort(received.begin(), received.end());
    EXPECT_EQ(received, (std::vector<std::string>{"gallery", "reload"})) << "the stranger's datagram is dropped";
}
