#include "Pelloran/state/alerts/AlertPlan.h"

#include <gtest/gtest.h>

using namespace Pelloran;
using Kind = DriveSummary::Kind;

namespace {

DriveSummary driveOf(std::string id, Tier tier, std::optional<std::int64_t> celsius = std::nullopt)
{
    DriveSummary d;
    d.id = id;
    d.bsdName = "disk-" + id;
    d.name = "Drive " + id;
    d.kind = Kind::usb;
    d.tier = tier;
    d.temperatureC = celsius;
    return d;
}

DriveSummary::VolumeInfo volume(std::string name, std::int64_t free, std::int64_t total, bool timeMachine = false)
{
    DriveSummary::VolumeInfo v;
    v.name = std::move(name);
    v.mountPoint = "/Volumes/" + v.name;
    v.isTimeMachine = timeMachine;
    v.space = FreeSpace{free, total};
    return v;
}

} // namespace

TEST(AlertPlan, TierChangesAgainstTheMemory)
{
    struct Case {
        const char* name;
        std::optional<std::string> remembered;
        Tier now;
        std::optional<Tier> worseFrom;
        std::optional<std::string> stored; // the entry afterwards
    };
    const std::vector<Case> cases{
        {"first sighting", std::nullopt, Tier::warning, std::nullopt, "warning"},
        {"watch to warning", "watch", Tier::warning, Tier::watch, "warning"},
        {"warning to watch is better", "warning", Tier::watch, std::nullopt, "watch"},
        {"healthy to failing", "healthy", Tier::failing, Tier::healthy, "failing"},
        {"failed never gets worse", "failed", Tier::failed, std::nullopt, "failed"},
        {"limited to healthy", "limited", Tier::healthy, Tier::limited, "healthy"},
        {"limited now keeps the memory", "healthy", Tier::limited, std::nullopt, "healthy"},
        {"a word that is no tier", "unknown", Tier::failing, std::nullopt, "failing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> memory{{"other", "healthy"}};
        if (c.remembered) memory["A"] = *c.remembered;
        const auto plan = AlertPlan::plan({driveOf("A", c.now, 80)}, memory, 10);
        std::vector<AlertPlan::Alert> expected;
        if (c.worseFrom) expected.emplace_back(AlertPlan::Worse{driveOf("A", c.now, 80), *c.worseFrom});
        if (c.now != Tier::limited) expected.emplace_back(AlertPlan::Hot{driveOf("A", c.now, 80), 80});
        EXPECT_EQ(plan.alerts, expected);
        EXPECT_EQ(plan.lastTiers.at("other"), "healthy") << "absent drives keep their entry";
        ASSERT_EQ(plan.lastTiers.count("A"), c.stored ? 1U : 0U);
        if (c.stored) {
            EXPECT_EQ(plan.lastTiers.at("A"), *c.stored);
        }
    }
}

TEST(AlertPlan, HotFromSeventyDegrees)
{
    for (const auto& [celsius, hot] : std::vector<std::pair<std::optional<std::int64_t>, bool>>{
             {70, true}, {69, false}, {std::nullopt, false}, {95, true}}) {
        const auto plan = AlertPlan::plan({driveOf("A", Tier::healthy, celsius)}, {}, 10);
        EXPECT_EQ(plan.alerts.size(), hot ? 1U : 0U);
    }
}

TEST(AlertPlan, LowSpaceCandidatesAndThreshold)
{
    DriveSummary volumes = driveOf("V", Tier::limited);
    volumes.volumes = {volume("Data", 999, 10'000), volume("Backups", 1, 100, true), volume("Even", 1'000, 10'000)};
    volumes.space = FreeSpace{1, 100};
    DriveSummary bare = driveOf("B", Tier::healthy);
    bare.space = FreeSpace{1, 100};
    DriveSummary named = driveOf("N", Tier::healthy);
    named.volumeName = "Photos";
    named.space = FreeSpace{5, 100};
    DriveSummary empty = driveOf("E", Tier::healthy);
    empty.space = FreeSpace{0, 0};
    DriveSummary timeMachineOnly = driveOf("T", Tier::healthy);
    timeMachineOnly.volumes = {volume("Backups", 1, 100, true)};
    timeMachineOnly.space = FreeSpace{1, 100};

    const auto plan = AlertPlan::plan({volumes, bare, named, empty, timeMachineOnly}, {}, 10);
    const std::vector<AlertPlan::Alert> expected{
        AlertPlan::LowSpace{"Data", 999, 9, Kind::usb},
        AlertPlan::LowSpace{"Drive B", 1, 1, Kind::usb},
        AlertPlan::LowSpace{"Photos", 5, 5, Kind::usb},
    };
    EXPECT_EQ(plan.alerts, expected) << "10.0 % exactly is not low; a Time Machine volume never is";
    EXPECT_TRUE(AlertPlan::plan({bare}, {}, 0).alerts.empty());
}

TEST(AlertPlan, OrderAndEmptyList)
{
    const std::map<std::string, std::string> memory{{"A", "healthy"}};
    EXPECT_EQ(AlertPlan::plan({}, memory, 10), (AlertPlan{{}, memory}));

    DriveSummary full = driveOf("F", Tier::healthy);
    full.space = FreeSpace{1, 100};
    const auto plan = AlertPlan::plan({full, driveOf("A", Tier::failing, 75)}, memory, 10);
    ASSERT_EQ(plan.alerts.size(), 3U);
    EXPECT_TRUE(std::holds_alternative<AlertPlan::Worse>(plan.alerts[0]));
    EXPECT_TRUE(std::holds_alternative<AlertPlan::Hot>(plan.alerts[1]));
    EXPECT_TRUE(std::holds_alternative<AlertPlan::LowSpace>(plan.alerts[2]));
}
