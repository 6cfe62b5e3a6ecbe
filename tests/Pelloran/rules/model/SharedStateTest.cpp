#include "Pelloran/rules/model/SharedState.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using namespace Pelloran;
using namespace std::chrono_literals;

// The readers' one freshness rule, at its edges: under 4200 s old, and at
// most 60 s ahead of the reader's clock. Each edge sits a millisecond from
// the line, so an age taken the wrong way round (the file's date minus the
// clock) turns at least one answer.
TEST(SharedState, FreshWhileUnder70MinutesOldAndAtMostAMinuteAhead)
{
    struct Case {
        const char* name;
        std::chrono::milliseconds age; // how long before `now` the state is dated (negative: ahead)
        bool fresh;
    };
    const auto sampledAt = Support::dateFromUnixSeconds(1'800'000'000);
    for (const auto& each : std::vector<Case>{
             {"written this instant", 0ms, true},
             {"a second old", 1s, true},
             {"just fresh", 4'199'999ms, true},
             {"just stale", 4'200'000ms, false},
             {"hours old", 5h, false},
             {"clock a minute behind the file", -60'000ms, true},
             {"clock just over a minute behind the file", -60'001ms, false},
             {"clock an hour behind the file", -1h, false},
         }) {
        const SharedState state{sampledAt - each.age, {}};
        EXPECT_EQ(state.isFreshAt(sampledAt), each.fresh) << each.name;
    }
}
