#include "Pelloran/programs/app/StoreRequestTarget.h"
#include "Pelloran/rules/model/SharedState.h"

#include "Pelloran/state/store/StoreWorld.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

using namespace Pelloran;
using namespace StoreWorld;

namespace {

// The date of the shared state on disk now; none when there is no readable file.
std::optional<Support::Date> sharedStateDate(const World& world)
{
    std::ifstream in(world.groupFile("shared-state.json"));
    if (!in) return std::nullopt;
    const auto json = nlohmann::json::parse(in, nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    const auto state = SharedState::fromJson(json);
    if (!state.ok()) return std::nullopt;
    return state->date;
}

} // namespace

// The widget asks for a refresh and is reloaded afterwards: it must then
// read the state that refresh published, not the one before it, even though
// the files are written on background work after the refresh has ended.
TEST(StoreRequestTarget, TheWidgetReloadsOnceTheRefreshsStateIsOnDisk)
{
    World world;
    auto store = world.make();
    world.attached = {drive("SSD", Kind::internalSSD, Tier::healthy, "disk0")};
    world.refresh(*store);
    const auto first = sharedStateDate(world);
    ASSERT_TRUE(first.has_value());

    world.advance(109);
    std::vector<std::optional<Support::Date>> readAtReload;
    bool counting = false;
    AppRequests requests(world.prefs, world.clock,
                         AppRequests::Hooks{[&] {
                                                if (counting) readAtReload.push_back(sharedStateDate(world));
                                            },
                                            {}, [&](std::function<void()> work) { world.queue.post(std::move(work)); }},
                         world.home / "data" / "group" / "widget-settings.json", world.home / "runtime" / "refresh");
    const auto target = std::make_shared<StoreRequestTarget>(*store);
    requests.start(target, LaunchFacts{});
    counting = true;
    requests.requestRefresh();
    world.settle();

    ASSERT_EQ(readAtReload.size(), 1u) << "one reload for the request";
    EXPECT_NE(readAtReload.front(), first) << "the reload read the state of the refresh before";
    EXPECT_EQ(readAtReload.front(), std::chrono::floor<std::chrono::seconds>(world.clock.now()));
}

// A target that waits for a refresh also waits for its files; with nothing
// left to write, it goes on at once.
TEST(StoreRequestTarget, AfterPublishedWaitsOnlyForWritesUnderWay)
{
    World world;
    auto store = world.make();
    world.attached = {drive("SSD", Kind::internalSSD, Tier::healthy, "disk0")};
    world.refresh(*store);
    int called = 0;
    store->afterPublished([&] { ++called; });
    EXPECT_EQ(called, 1) << "nothing under way";

    store->refresh();
    world.background.runAll(); // the read
    world.queue.drain();       // its apply, which queues the files' write
    store->afterPublished([&] { ++called; });
    EXPECT_EQ(called, 1) << "the write has not run yet";
    world.settle();
    EXPECT_EQ(called, 2);
}
