#include "Pelloran/rules/model/KnownDrives.h"
#include "Pelloran/rules/model/SharedState.h"
#include "Pelloran/state/intents/DriveCatalog.h"
#include "Platform/SimulatedMachine.h"
#include "StoreWorld.h"

#include <gtest/gtest.h>

#include <set>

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

// Two machines' drives in one home, in either order and back again: the
// enclosures of one machine share their USB signature (vendor, product and
// size) with another machine's enclosure holding another drive, and even a
// BSD name, yet every drive stays remembered and the command-line front
// lists each of them, attached or away.
TEST(StoreOnASimulatedMac, DrivesOfTwoMachinesThatShareKeysAreAllRemembered)
{
    using Pelloran::DriveCatalog;
    using Pelloran::KnownDrives;
    // A drive as a person tells it apart: its model where it sits (and its
    // key: each machine's internal SSD sits at disk0).
    const auto who = [](const DriveSummary& d) {
        return d.model + " at " + (d.usbKey ? *d.usbKey : d.bsdName) + " (" + d.knownKey() + ")";
    };
    const std::vector<std::vector<const char*>> orders{{"usb-scan.json", "selftests.json", "usb-scan.json"},
                                                       {"selftests.json", "usb-scan.json", "selftests.json"}};
    for (const auto& order : orders) {
        World world;
        std::set<std::string> seen;
        for (const char* machine : order) {
            SCOPED_TRACE(std::string(order.front()) + " first, then " + machine);
            auto env = world.environment();
            env.readDrives = DriveStore::readerFor(readPassOf(machine));
            DriveStore store(env, false);
            world.refresh(store);
            for (const auto& d : store.allDrives()) seen.insert(who(d));

            const auto known = KnownDrives::load(world.groupFile("known-drives.json"), world.clock.now());
            ASSERT_TRUE(known.value);
            std::set<std::string> remembered;
            for (const auto& [key, entry] : known.value->known.entries) remembered.insert(who(entry.drive));
            EXPECT_EQ(remembered, seen);

            const auto state = Pelloran::SharedState::read(world.groupFile("shared-state.json"));
            ASSERT_TRUE(state);
            const auto catalog = DriveCatalog::build(state, known.value->known.entries, {}, world.clock.now());
            std::set<std::string> listed;
            for (const auto& item : catalog.items) {
                EXPECT_TRUE(listed.insert(who(item.drive)).second) << who(item.drive) << " listed twice";
                // Each listed drive is named by a text that names it alone.
                EXPECT_EQ(catalog.named(catalog.namingKey(item)).size(), 1u) << who(item.drive);
            }
            EXPECT_EQ(listed, seen);
            world.advance(3600);
        }
    }
}
