/*
 * Checks that a name given as text passes only when it is well formed and belongs to a discovered
 * drive, and that the messages for refused names do not repeat unsafe text. DriveNameCheck::check
 * takes either a list of drives or a Discovery, and both forms must give the same answer.
 */
#include "DriveKit/discovery/Discovery.h"
#include "DriveKit/discovery/DriveNameCheck.h"

#include "TreeBuilder.h"
#include "Platform/devicetree/SimulatedDeviceTree.h"

#include <gtest/gtest.h>

using namespace DriveKit;
using namespace DiscoveryTesting;
using Problem = DriveNameCheck::Problem;

TEST(DriveNameCheck, OnlyPlainNamesOfDiscoveredDrivesPass)
{
    auto made = Platform::SimulatedDeviceTree::fromSection(
        {{"entries", json::array({disk({.bsdName = "disk4", .partitions = json::array({media("disk4s1", {{"name", "A"}})})}),
                                  disk({.bsdName = "sda"})})}});
    ASSERT_TRUE(made.ok());
    const Discovery discovery(made.value());
    const auto drives = discovery.allDrives();

    struct Case {
        std::string name;
        std::optional<Problem> problem;
    };
    // Form is judged before the lookup: "sda " matches no drive either, yet counts as malformed.
    // The explicit length 5 keeps the zero byte and the x in the string; without it the name would
    // end at "sda" and pass.
    const Case cases[] = {
        {"disk4", std::nullopt},
        {"sda", std::nullopt},
        {"disk5", Problem::notDiscovered},
        {"disk4s1", Problem::notDiscovered}, // a partition is no drive
        {"", Problem::malformed},
        {"../sda", Problem::malformed},
        {"sda/../../etc", Problem::malformed},
        {"SDA", Problem::malformed},
        {"sda ", Problem::malformed},
        {"dm-0", Problem::malformed},
        {std::string("sda\0x", 5), Problem::malformed},
        {std::string(33, 'a'), Problem::malformed},
    };
    for (const auto& c : cases) {
        for (const auto& result : {DriveNameCheck::check(c.name, drives), DriveNameCheck::check(c.name, discovery)}) {
            if (c.problem) {
                ASSERT_FALSE(result.ok()) << c.name;
                EXPECT_EQ(result.error(), *c.problem) << c.name;
            } else {
                ASSERT_TRUE(result.ok()) << c.name;
                EXPECT_EQ(result.value(), c.name);
            }
        }
    }
}

TEST(DriveNameCheck, DescriptionsNeverEchoAnUnsafeName)
{
    EXPECT_EQ(DriveNameCheck::describe(Problem::notDiscovered, "disk9"), "no attached drive is called \"disk9\"");
    // A well-formed name is quoted back, while one with path characters is replaced by neutral
    // words. The line break below must not reach the message either.
    EXPECT_EQ(DriveNameCheck::describe(Problem::notDiscovered, "../../etc/passwd"),
              "no attached drive is called the given name");
    EXPECT_EQ(DriveNameCheck::describe(Problem::malformed, "a\nb").find('\n'), std::string::npos);
}
