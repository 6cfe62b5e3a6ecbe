#include "Pelloran/rules/model/HiddenDrives.h"
#include "Pelloran/rules/model/KnownDrives.h"
#include "Pelloran/rules/model/SharedState.h"
#include "StoreWorld.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

using namespace Pelloran;
using namespace StoreWorld;
namespace fs = std::filesystem;

namespace {

const DriveSummary stick = usbDrive("Stick", "0x1100-64");

nlohmann::json readJson(const fs::path& path)
{
    std::ifstream in(path);
    return nlohmann::json::parse(in);
}

// Only the three files, each complete: no temporary file left beside them.
void expectOnlyTheThreeFiles(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"hidden-drives.json", "known-drives.json", "shared-state.json"}));
    for (const auto& name : names) {
        EXPECT_EQ(fs::status(folder / name).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write) << name;
    }
}

// A started store with the internal disk and the stick attached, its first refresh done.
auto startedWithTheStick(World& world)
{
    auto store = world.make();
    world.attached = {internal, stick};
    store->start();
    world.settle();
    return store;
}

} // namespace

TEST(Publishing, ARefreshWritesTheThreeFiles)
{
    World world;
    world.prefs.setHiddenDrives({"0x1100-64"});
    auto store = world.make();
    world.attached = {internal, stick};
    world.refresh(*store);

    expectOnlyTheThreeFiles(world.home / "data" / "group");
    const auto shared = SharedState::fromJson(readJson(world.groupFile("shared-state.json")));
    ASSERT_TRUE(shared.ok()) << shared.error();
    EXPECT_EQ(ids(shared->drives), std::vector<std::string>{"SSD"}) << "hidden drives are not shared";
    EXPECT_EQ(shared->date, std::chrono::floor<std::chrono::seconds>(world.clock.now()));

    const auto known = KnownDrives::fromJson(readJson(world.groupFile("known-drives.json")));
    ASSERT_TRUE(known.ok());
    EXPECT_EQ(known->known.entries.count(internal.knownKey()), 1U);
    EXPECT_EQ(known->known.entries.count(stick.knownKey()), 0U);

    const auto hidden = HiddenDrives::fromJson(readJson(world.groupFile("hidden-drives.json")));
    ASSERT_TRUE(hidden.ok());
    EXPECT_EQ(hidden->hidden.keys, HiddenDrives::keysFor({"0x1100-64"}, {stick}));
    EXPECT_EQ(world.widgetReloads, 1);
}

TEST(Publishing, TheWidgetsReloadOnChangeOrEveryFifteenMinutes)
{
    struct Step {
        double wait;
        std::vector<std::string> hidden;
        int reloads; // after the step
    };
    const std::vector<Step> steps{
        {0, {}, 1},         // first publication of the process
        {10, {}, 1},        // same drives, same hidden list
        {900, {}, 2},       // 900 s since the last reload
        {10, {"Stick"}, 3}, // hiding a drive rewrites hidden-drives.json (and changes the drives shown)
        {10, {"Stick"}, 3},
    };
    World world;
    auto store = world.make();
    world.attached = {internal, stick};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        world.advance(steps[i].wait);
        if (world.prefs.hiddenDrives() != steps[i].hidden) world.prefs.setHiddenDrives(steps[i].hidden);
        world.refresh(*store);
        EXPECT_EQ(world.widgetReloads, steps[i].reloads);
    }
}

TEST(Publishing, HidingADriveAfterStartPublishesAgain)
{
    World world;
    auto store = startedWithTheStick(world);
    const int before = world.widgetReloads;
    world.prefs.setHiddenDrives({"0x1100-64"});
    world.settle();
    const auto shared = SharedState::read(world.groupFile("shared-state.json"));
    ASSERT_TRUE(shared);
    EXPECT_EQ(ids(shared->drives), std::vector<std::string>{"SSD"});
    EXPECT_EQ(world.widgetReloads, before + 1);
}

TEST(Publishing, QuitRemovesTheSnapshotUnlessRelaunching)
{
    for (const bool restarting : {false, true}) {
        World world;
        int saved = 0;
        auto env = world.environment();
        env.saveWrites = [&] { ++saved; };
        DriveStore store(env, false);
        world.attached = {internal};
        world.refresh(store);
        const int reloads = world.widgetReloads;
        store.clearSharedStateAndReloadWidgets(restarting);
        EXPECT_EQ(fs::exists(world.groupFile("shared-state.json")), restarting);
        EXPECT_TRUE(fs::exists(world.groupFile("known-drives.json")));
        EXPECT_EQ(saved, 1);
        EXPECT_EQ(world.widgetReloads, reloads + 1);
    }
}

// The files are written on background work: a write overtaken by a newer
// publication is skipped, and one that had not started at quit never puts
// the snapshot back.
TEST(Publishing, WritesAwayFromTheStoresThreadKeepTheirOrder)
{
    World world;
    auto store = startedWithTheStick(world);
    const auto sharedFile = world.groupFile("shared-state.json");

    // Two publications wait; the newer one (the stick hidden) runs first, the older one after it.
    store->refresh();
    world.background.runAt(0); // the read
    world.queue.drain();       // applied: its publication waits
    world.prefs.setHiddenDrives({"0x1100-64"});
    ASSERT_EQ(world.background.waiting(), 2U);
    world.background.runAt(1);
    world.background.runAt(0);
    world.settle();
    const auto shared = SharedState::read(sharedFile);
    ASSERT_TRUE(shared);
    EXPECT_EQ(ids(shared->drives), std::vector<std::string>{"SSD"}) << "the older list was not written over the newer";

    // A publication that has not run when the app quits.
    world.prefs.setHiddenDrives({});
    ASSERT_EQ(world.background.waiting(), 1U);
    store->clearSharedStateAndReloadWidgets(false);
    EXPECT_FALSE(fs::exists(sharedFile));
    world.settle();
    EXPECT_FALSE(fs::exists(sharedFile)) << "a write that had not started at quit is skipped";
}
