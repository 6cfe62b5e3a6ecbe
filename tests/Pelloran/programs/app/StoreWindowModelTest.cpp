#include "Pelloran/programs/app/StoreWindowModel.h"
#include "Pelloran/rules/benchmark/Footprint.h"

#include "Pelloran/state/store/StoreWorld.h"

#include <gtest/gtest.h>

namespace {

using namespace StoreWorld;

DriveSummary summary(const std::string& id, Tier tier)
{
    DriveSummary d;
    d.id = id;
    d.bsdName = id;
    d.name = "Drive " + id;
    d.tier = tier;
    return d;
}

// The window reads the store through the model: what the store holds, its
// request counters, its eject states, and a signal for each change.
TEST(StoreWindowModel, PassesTheStoreOnAndTellsOfChanges)
{
    World world;
    auto store = world.make();
    Pelloran::StoreWindowModel model(*store);
    int changes = 0;
    QObject::connect(&model, &Pelloran::WindowModel::changed, [&changes] { ++changes; });

    store->setAllDrives({summary("disk2", Tier::healthy), summary("disk4", Tier::warning)});
    EXPECT_GE(changes, 1);
    ASSERT_EQ(model.drives().size(), 2U);
    EXPECT_EQ(model.worstDrive()->id, "disk4");

    model.chooseDrive(model.drives()[1]);
    EXPECT_EQ(store->selectedID(), std::optional<std::string>("disk4"));
    EXPECT_EQ(model.selectedDrive()->id, "disk4");

    store->requestAbout();
    store->requestSettings();
    store->requestSettings();
    store->requestDrive();
    // The selection above was the person's choice of a drive.
    const Pelloran::WindowModel::Requests expected{.about = 1, .settings = 2, .drive = 1, .scanShow = 0, .chosen = 1};
    EXPECT_EQ(model.requests(), expected);

    using Kind = Pelloran::EjectState::Kind;
    using Shown = Pelloran::WindowModel::EjectState;
    const std::vector<std::pair<Kind, Shown>> states{{Kind::refused, Shown::refused},   {Kind::ejecting, Shown::ejecting},
                                                     {Kind::ejected, Shown::ejected},   {Kind::mounting, Shown::mounting},
                                                     {Kind::mountFailed, Shown::mountFailed}};
    for (const auto& [kind, shown] : states) {
        store->setEjectStates({{Pelloran::ListKey("disk4"), Pelloran::EjectState{kind, ""}}});
        EXPECT_EQ(model.ejectState(summary("disk4", Tier::warning)), shown);
        EXPECT_EQ(model.ejectState(summary("disk2", Tier::healthy)), std::nullopt);
    }

    EXPECT_FALSE(model.arrival());
    store->setArrival(Pelloran::StoreArrival{"disk2", {}, std::nullopt, false});
    ASSERT_TRUE(model.arrival());
    EXPECT_EQ(model.arrival()->driveID, "disk2");
}

// The sidebar footer's benchmark figure is the tally of the test files this
// process's benchmarks wrote, on the computer's own SSD and on other drives,
// as the store is told it, and it tells the window that eject is not offered yet.
TEST(StoreWindowModel, BenchmarkBytesAreTheBenchmarksTallyAndEjectIsNotOffered)
{
    World world;
    auto store = world.make();
    Pelloran::StoreWindowModel model(*store);
    EXPECT_EQ(model.benchmarkBytes(), 0U);
    world.benchWrites = {3'000'000'000, 500'000'000};
    EXPECT_EQ(model.benchmarkBytes(), 3'500'000'000U);
    EXPECT_FALSE(model.ejectAvailable());
}

// The model lets go of the store when it goes: later changes reach no one.
TEST(StoreWindowModel, StopsObservingWhenDestroyed)
{
    World world;
    auto store = world.make();
    int changes = 0;
    {
        Pelloran::StoreWindowModel model(*store);
        QObject::connect(&model, &Pelloran::WindowModel::changed, [&changes] { ++changes; });
        store->requestAbout();
    }
    store->requestAbout();
    EXPECT_EQ(changes, 1);
}

} // namespace
