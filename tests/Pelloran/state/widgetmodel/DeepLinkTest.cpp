/*
 * Checks the links widgets carry, the rule for when a drive may be benchmarked, and the file name
 * of the refresh channel. Links written by deepLink are read back through AppLink::parse, so
 * writer and reader are held to one format.
 */
#include "Pelloran/state/widgetmodel/DeepLink.h"
#include "Pelloran/state/widgetmodel/RefreshWidgetIntent.h"

#include "TestSupport/TestSupport.h"
#include "WidgetDrives.h"

#include <gtest/gtest.h>

using namespace Pelloran;
using namespace WidgetDrives;

TEST(DeepLink, LinksAreWrittenAndReadBack)
{
    EXPECT_EQ(deepLink(DeepLinkHost::drive, "disk4"), "pelloran://drive?id=disk4");
    EXPECT_EQ(deepLink(DeepLinkHost::benchmark, std::nullopt), "pelloran://benchmark");
    EXPECT_EQ(deepLink(DeepLinkHost::drive, std::nullopt), "pelloran://drive");
    // Two of these ids hold colons and one a space; each must come back from parse unchanged,
    // whatever the link does to carry them.
    for (const std::string id : {"usb:174C:55AA:500107862016", "name:My Disk:1000", "disk4"}) {
        const auto link = AppLink::parse(deepLink(DeepLinkHost::benchmark, id));
        ASSERT_TRUE(link) << id;
        EXPECT_EQ(link->kind, AppLink::Kind::benchmark);
        EXPECT_EQ(link->id, id);
    }
}

TEST(DeepLink, ADriveMayBeBenchmarkedWhenItIsWellEnoughWritableAndMounted)
{
    struct Case {
        Tier tier;
        std::optional<bool> readOnly;
        bool mounted;
        bool can;
    };
    // Watch and limited pass while failing and failed do not. An unknown readOnly counts as
    // writable: healthy, std::nullopt and mounted gives true.
    const std::vector<Case> cases{
        {Tier::watch, false, true, true},     {Tier::failing, false, true, false}, {Tier::failed, std::nullopt, true, false},
        {Tier::healthy, true, true, false},   {Tier::healthy, false, false, false}, {Tier::healthy, std::nullopt, true, true},
        {Tier::limited, std::nullopt, true, true},
    };
    for (const auto& each : cases) {
        DriveSummary disk = drive("Disk", Kind::usb, each.tier);
        disk.readOnly = each.readOnly;
        // A drive left without a mount point is the unmounted case.
        if (each.mounted) disk.mountPoint = "/Volumes/Disk";
        EXPECT_EQ(canBenchmark(disk), each.can) << static_cast<int>(each.tier);
    }
}

TEST(DeepLink, TheRefreshActionPostsToTheApplicationsChannel)
{
    TestSupport::TemporaryFolder home;
    TestSupport::ScopedEnvironment moved("PELLORAN_HOME", home.path().string());
    EXPECT_FALSE(RefreshWidgetIntent::isDiscoverable);
    EXPECT_EQ(RefreshWidgetIntent::title(), "Refresh now");
    // No group, or one still holding a $( ) placeholder, gives the plain file name; a real group,
    // as below, replaces the leading part.
    for (const auto& group : {std::optional<std::string>(), std::optional<std::string>(""),
                                                   std::optional<std::string>("$(TeamID).group")}) {
        EXPECT_EQ(RefreshWidgetIntent{group}.channel().filename(), "com.tamsel.pelloran.refresh");
    }
    EXPECT_EQ(RefreshWidgetIntent{"K7PQ2WX4RB.com.tamsel.pelloran"}.channel().filename(),
              "K7PQ2WX4RB.com.tamsel.pelloran.refresh");
    RefreshWidgetIntent{}.perform(); // nobody listens: nothing happens, nothing fails
}
