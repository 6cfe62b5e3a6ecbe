/*
 * Checks the hand-over of a benchmark request from a link to the page of its drive. setRequest
 * stores one pending request with the time it was handled, and claim, given a page's drive and the
 * current time, says whether to offer the benchmark. Observers are told when the pending request
 * changes, whether by setRequest or by claim.
 */
#include "Pelloran/rules/benchmark/BenchmarkLinks.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace Pelloran;
using namespace std::chrono_literals;

namespace {

const Support::Date handled = Support::dateFromUnixSeconds(1'790'000'000);

} // namespace

TEST(BenchmarkLinks, ClaimOffersAFreshRequestOfItsOwnDriveOnce)
{
    struct Case {
        const char* what;
        std::string claimedBy;
        std::chrono::milliseconds age;
        bool offered;
        bool stays; // the request is still pending afterwards
    };
    // The limit of 120 s is exclusive: 119.9 s is offered, 120 s is not. A request that is too old
    // is still removed when its own drive claims it, while a claim for another key leaves it
    // pending.
    const Case cases[] = {
        {"fresh", "disk4", 0s, true, false},
        {"119.9 s old", "disk4", 119900ms, true, false},
        {"exactly 120 s old is dropped", "disk4", 120s, false, false},
        {"older still is dropped", "disk4", 1h, false, false},
        {"dated after now (the clock went back)", "disk4", -30s, true, false},
        {"another drive's page leaves it", "disk6", 0s, false, true},
        {"rows compare exactly", "DISK4", 0s, false, true},
    };
    for (const Case& c : cases) {
        BenchmarkLinks links;
        links.setRequest(BenchmarkLinks::Request{ListKey("disk4"), handled});
        EXPECT_EQ(links.claim(ListKey(c.claimedBy), handled + c.age), c.offered) << c.what;
        EXPECT_EQ(links.request().has_value(), c.stays) << c.what;
        // A second claim by the same page never offers again.
        if (!c.stays) {
            EXPECT_FALSE(links.claim(ListKey(c.claimedBy), handled + c.age)) << c.what;
        }
    }
    BenchmarkLinks empty;
    EXPECT_FALSE(empty.claim(ListKey("disk4"), handled));
}

TEST(BenchmarkLinks, ObserversHearOnlyOfADifferentRequest)
{
    BenchmarkLinks links;
    int heard = 0;
    const auto id = links.observe([&] { ++heard; });
    links.setRequest(BenchmarkLinks::Request{ListKey("disk4"), handled});
    links.setRequest(BenchmarkLinks::Request{ListKey("disk4"), handled}); // equal: silent
    EXPECT_EQ(heard, 1);
    links.setRequest(BenchmarkLinks::Request{ListKey("disk4"), handled + 1s}); // the same link handled again
    EXPECT_EQ(heard, 2);
    EXPECT_TRUE(links.claim(ListKey("disk4"), handled + 2s)); // clearing is heard too
    EXPECT_EQ(heard, 3);
    // The claim above already emptied the request, so setting none again changes nothing and stays
    // silent.
    links.setRequest(std::nullopt);
    EXPECT_EQ(heard, 3);
    links.unobserve(id);
    links.setRequest(BenchmarkLinks::Request{ListKey("disk6"), handled});
    EXPECT_EQ(heard, 3);
}
