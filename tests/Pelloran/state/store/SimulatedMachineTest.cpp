#include "Pelloran/rules/model/SharedState.h"
#include "Platform/SimulatedMachine.h"
#include "StoreWorld.h"

#include <gtest/gtest.h>

using namespace Pelloran;
using namespace StoreWorld;

namespace {

std::shared_ptr<const DriveReadPass> readPassOf(const char* machineFile)
{
    auto machine = Platform::SimulatedMachine::load(TestSupport::fixturePath(std::string("machines/") + machineFile));
    EXPECT_TRUE(machine.ok());
    auto services = DriveReadPass::Services::forMachine(Platform::Machine::simulated(machine.value()));
    EXPECT_TRUE(services.ok());
    auto made = std::move(services).value();
    made.deviceLocks = std::make_shared<DeviceLocks>();
    return std::make_shared<const DriveReadPass>(std::move(made));
}

} // namespace

TEST(StoreOnASimulatedMac, ARefreshShowsAndPublishesTheMachinesDrives)
{
    World world;
    auto env = world.environment();
    env.lineWording = {};
    env.forecastSentence = {};
    env.readDrives = DriveStore::readerFor(readPassOf("macbook-external.json"));
    DriveStore store(env, false);
    world.refresh(store);

    const std::vector<std::string> expected{"disk0", "disk4", "disk6"};
    std::vector<std::string> disks;
    for (const auto& d : store.allDrives()) disks.push_back(d.bsdName);
    EXPECT_EQ(disks, expected);
    ASSERT_TRUE(store.selectedDrive());
    EXPECT_EQ(store.selectedDrive()->kind, Kind::internalSSD);
    EXPECT_EQ(store.internalDrive()->bsdName, "disk0");
    EXPECT_FALSE(store.arrival()) << "the first read announces nothing";

    const auto shared = SharedState::read(world.groupFile("shared-state.json"));
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->drives, store.allDrives());
    // Only the drives with a lasting identity and health are recorded hourly.
    EXPECT_FALSE(store.readings().empty());
}
