#include "Pelloran/state/alerts/AlertPlan.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

using namespace Pelloran;

// Every pair of remembered and current tier: "worse" compares ranks (limited
// below healthy), not the order the tiers are listed in.
TEST(AlertPlan, EveryTierChange)
{
    const std::vector<std::pair<std::string, Tier>> tiers{
        {"healthy", Tier::healthy}, {"watch", Tier::watch},   {"warning", Tier::warning},
        {"failing", Tier::failing}, {"failed", Tier::failed}, {"limited", Tier::limited},
    };
    const std::set<std::pair<std::string, std::string>> worse{
        {"healthy", "watch"},   {"healthy", "warning"}, {"healthy", "failing"}, {"healthy", "failed"},
        {"watch", "warning"},   {"watch", "failing"},   {"watch", "failed"},
        {"warning", "failing"}, {"warning", "failed"},
        {"failing", "failed"},
        {"limited", "healthy"}, {"limited", "watch"},   {"limited", "warning"}, {"limited", "failing"}, {"limited", "failed"},
    };
    for (const auto& [fromWord, from] : tiers) {
        for (const auto& [nowWord, now] : tiers) {
            SCOPED_TRACE(fromWord + " to " + nowWord);
            DriveSummary drive;
            drive.id = "A";
            drive.name = "Drive A";
            drive.tier = now;
            const auto plan = AlertPlan::plan({drive}, {{"A", fromWord}}, 10);
            std::vector<AlertPlan::Alert> expected;
            if (worse.count({fromWord, nowWord})) expected.emplace_back(AlertPlan::Worse{drive, from, "A"});
            EXPECT_EQ(plan.alerts, expected);
            // A limited drive leaves its memory as it was; every other tier is remembered.
            EXPECT_EQ(plan.lastTiers.at("A"), now == Tier::limited ? fromWord : nowWord);
        }
    }
}
