#include "StoreWorld.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Pelloran;
using namespace StoreWorld;

namespace {

std::vector<std::string> deliveredIDs(const Platform::RecordingNotifications& notifications)
{
    std::vector<std::string> result;
    for (const auto& request : notifications.delivered()) result.push_back(request.identifier);
    return result;
}

// D1 seen healthy, then needing care while the system takes no notes: its
// "got worse" alert is kept for another try.
std::unique_ptr<DriveStore> worseWhileNotesFail(World& world)
{
    auto store = world.make();
    world.attached = {drive("D1", Kind::usb, Tier::healthy)};
    world.refresh(*store);
    world.notifications.setAddFailure(std::string("the notification server is gone"));
    world.attached = {drive("D1", Kind::usb, Tier::warning)};
    world.refresh(*store);
    return store;
}

} // namespace

TEST(StoreAlerts, HealthyToFailingAlertsOnceAndNotAgain)
{
    World world;
    auto store = world.make();
    world.attached = {drive("D1", Kind::usb, Tier::healthy)};
    world.refresh(*store);
    EXPECT_TRUE(world.notifications.delivered().empty()) << "nothing to compare with on the first sighting";

    world.advance(60);
    world.attached = {drive("D1", Kind::usb, Tier::failing)};
    world.refresh(*store);
    ASSERT_EQ(deliveredIDs(world.notifications), std::vector<std::string>{"worse.D1.failing.n"});
    EXPECT_EQ(world.notifications.delivered().front().title, "D1 needs attention");

    for (int i = 0; i < 3; ++i) {
        world.advance(60);
        world.refresh(*store);
    }
    EXPECT_EQ(world.notifications.delivered().size(), 1U) << "a failing drive that stays failing is told once";
    EXPECT_EQ(world.defaults.object(DriveStore::lastTiersKey), nlohmann::json({{"D1", "failing"}}));
}

TEST(StoreAlerts, AnUndeliveredAlertIsTriedAgain)
{
    World world;
    auto store = worseWhileNotesFail(world);
    EXPECT_TRUE(world.notifications.delivered().empty());
    EXPECT_EQ(world.defaults.object(DriveStore::lastTiersKey), nlohmann::json({{"D1", "healthy"}}))
        << "the former tier stays until the alert is delivered";

    world.notifications.setAddFailure(std::nullopt);
    world.advance(60);
    world.refresh(*store);
    EXPECT_EQ(deliveredIDs(world.notifications), std::vector<std::string>{"worse.D1.warning.n"});
    EXPECT_EQ(world.defaults.object(DriveStore::lastTiersKey), nlohmann::json({{"D1", "warning"}}));
}

// An alert kept for another try is dropped once its interval (a day) has
// passed since the first try: it is not told a month later when the system
// takes notes again.
TEST(StoreAlerts, AnAlertKeptForAnotherTryIsDroppedAfterItsInterval)
{
    World world;
    auto store = worseWhileNotesFail(world);
    world.advance(23 * 3600.0);
    world.refresh(*store);
    EXPECT_EQ(world.defaults.object(DriveStore::lastTiersKey), nlohmann::json({{"D1", "healthy"}}))
        << "within the day it is still tried again";

    world.advance(2 * 3600.0);
    world.refresh(*store);
    EXPECT_EQ(world.defaults.object(DriveStore::lastTiersKey), nlohmann::json({{"D1", "warning"}}));
    EXPECT_FALSE(world.defaults.hasStoredValue(DriveStore::worseRetriesKey));

    world.notifications.setAddFailure(std::nullopt);
    world.advance(3600.0);
    world.refresh(*store);
    EXPECT_TRUE(world.notifications.delivered().empty()) << "a change of more than a day ago is no news";
}

// Identical drives in identical enclosures that report one serial: each
// drive's memory stays its own while the other arrives and leaves, so a
// drive is compared only with its own past: A alone, A and B, B alone, and
// B alone, A and B, A alone; at the end the drive left alone changes tier.
TEST(StoreAlerts, ADrivesMemoryStaysItsOwnWhileATwinComesAndGoes)
{
    const auto twin = [](std::string name, std::string port, Tier tier) {
        DriveSummary made = usbDrive("WD-WCC7K1234567", port + "-4000787030016", tier);
        made.name = std::move(name);
        made.bsdName = "disk-" + port;
        return made;
    };
    struct Case {
        const char* walk;
        std::vector<std::vector<DriveSummary>> lists;
        DriveSummary last; // the drive left alone, as it is read at the end
        std::vector<std::string> told; // the "got worse" notes' bodies, in order
    };
    const std::vector<Case> cases{
        {"A, A and B, B",
         {{twin("A", "1", Tier::healthy)}, {twin("A", "1", Tier::healthy), twin("B", "2", Tier::failing)},
          {twin("B", "2", Tier::failing)}},
         twin("B", "2", Tier::failed),
         {"From Failing to Failed. Line."}},
        {"B, A and B, A",
         {{twin("B", "2", Tier::failing)}, {twin("A", "1", Tier::healthy), twin("B", "2", Tier::failing)}},
         twin("A", "1", Tier::warning),
         {"From Healthy to Warning. Line."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.walk);
        World world;
        auto store = world.make();
        for (const auto& list : c.lists) {
            world.attached = list;
            world.advance(60);
            world.refresh(*store);
        }
        EXPECT_TRUE(world.notifications.delivered().empty()) << "no drive was compared with the other's past";
        world.attached = {c.last};
        world.advance(60);
        world.refresh(*store);
        std::vector<std::string> told;
        for (const auto& note : world.notifications.delivered()) told.push_back(note.body);
        EXPECT_EQ(told, c.told);
    }
}

TEST(StoreAlerts, SwitchesAndMemoryShape)
{
    struct Case {
        const char* name;
        nlohmann::json stored;
        bool notifyWorse;
        std::size_t delivered;
        nlohmann::json after;
    };
    const std::vector<Case> cases{
        {"switched off: remembered, never told", {{"D1", "healthy"}}, false, 0, {{"D1", "warning"}}},
        {"switched on", {{"D1", "healthy"}}, true, 1, {{"D1", "warning"}}},
        {"one value of the wrong type voids the memory", {{"D1", "healthy"}, {"D2", 3}}, true, 0, {{"D1", "warning"}}},
        {"not a map at all", "healthy", true, 0, {{"D1", "warning"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.prefs.setNotifyWorse(c.notifyWorse);
        world.defaults.set(DriveStore::lastTiersKey, c.stored);
        auto store = world.make();
        world.attached = {drive("D1", Kind::usb, Tier::warning)};
        world.refresh(*store);
        EXPECT_EQ(world.notifications.delivered().size(), c.delivered);
        EXPECT_EQ(world.defaults.object(DriveStore::lastTiersKey), c.after);
    }
}

TEST(StoreAlerts, HotAndLowSpaceFollowTheirSwitches)
{
    World world;
    world.prefs.setNotifyHot(true);
    auto store = world.make();
    DriveSummary hot = drive("H", Kind::thunderbolt, Tier::healthy);
    hot.temperatureC = 72;
    hot.volumes = {DriveSummary::VolumeInfo{"Data", "/Volumes/Data", std::nullopt, false, FreeSpace{4, 100}}};
    world.attached = {hot};
    world.refresh(*store);
    EXPECT_EQ(deliveredIDs(world.notifications), (std::vector<std::string>{"hot.H.n", "space.Data.n"}));

    world.advance(3600);
    world.refresh(*store);
    EXPECT_EQ(world.notifications.delivered().size(), 2U) << "within 6 and 24 hours nothing new";
    world.advance(6 * 3600);
    world.refresh(*store);
    EXPECT_EQ(deliveredIDs(world.notifications), (std::vector<std::string>{"hot.H.n", "space.Data.n", "hot.H.n"}));
}

TEST(StoreAlerts, MemoryOfDrivesLongGoneIsPruned)
{
    World world;
    world.prefs.setKeepDays(2);
    world.defaults.set(DriveStore::lastTiersKey, nlohmann::json({{"Gone", "healthy"}, {"D1", "healthy"}}));
    world.defaults.setDate("notified.worse.Gone.failing", world.clock.now() - std::chrono::hours(24 * 3));
    world.defaults.setDate("notified.hot.D1", world.clock.now() - std::chrono::hours(3));
    auto store = world.make();
    world.attached = {drive("D1", Kind::usb, Tier::healthy)};
    world.refresh(*store);
    EXPECT_EQ(world.defaults.object(DriveStore::lastTiersKey), nlohmann::json({{"D1", "healthy"}}));
    EXPECT_FALSE(world.defaults.hasStoredValue("notified.worse.Gone.failing"));
    EXPECT_TRUE(world.defaults.hasStoredValue("notified.hot.D1")) << "a time that still holds a note back stays";
}

// A memory written when drives were kept by id: the first refresh after the
// upgrade finds each listed drive's tier, note time and kept retry under its
// id and moves them to the drive's key. A change made meanwhile is told
// once, a note held back stays held back, and nothing is told twice.
TEST(StoreAlerts, AMemoryKeptByIDIsReadOnceAsKeptByDrive)
{
    World world;
    world.prefs.setNotifyHot(true);
    world.defaults.set(DriveStore::lastTiersKey, nlohmann::json({{"disk7", "healthy"}}));
    world.defaults.setDate("notified.hot.disk7", world.clock.now() - std::chrono::hours(1));
    auto store = world.make();
    // Read from outside only, a USB drive is known by its BSD name.
    DriveSummary byName = usbDrive("disk7", "0x1400000-64", Tier::failing);
    byName.bsdName = "disk7";
    byName.temperatureC = 72;
    world.attached = {byName};
    world.refresh(*store);
    const std::string key = SameDrive::memoryKey(byName);
    ASSERT_NE(key, byName.id);
    EXPECT_EQ(deliveredIDs(world.notifications), std::vector<std::string>{"worse." + key + ".failing.n"})
        << "the change since the last launch is told, the hot note held back as before";
    EXPECT_EQ(world.defaults.object(DriveStore::lastTiersKey), nlohmann::json({{key, "failing"}}));
    EXPECT_TRUE(world.defaults.hasStoredValue("notified.hot." + key));
    EXPECT_FALSE(world.defaults.hasStoredValue("notified.hot.disk7"));

    // Read once: a drive that later takes the BSD name is not compared with it.
    world.advance(60);
    world.refresh(*store);
    EXPECT_EQ(world.notifications.delivered().size(), 1U);
    DriveSummary next = usbDrive("disk8", "0x1500000-64", Tier::failing);
    next.bsdName = "disk8";
    world.defaults.set(DriveStore::lastTiersKey, nlohmann::json({{"disk8", "healthy"}}));
    world.attached = {next};
    world.advance(60);
    world.refresh(*store);
    EXPECT_EQ(world.notifications.delivered().size(), 1U) << "a memory kept by drive has no ids to read";
}
