/*
 * Checks the short lines of text that widgets put beside a drive: the caption's status, the lines
 * under the name in the medium and large sizes, and the rows for single drives and RAID sets. Each
 * line is chosen from what the entry and the drive know, by rules in a fixed order, and falls back
 * to something plainer when a fact is missing. The drive is passed in apart from the entry, which
 * supplies the choice, the dates and whether the drive is connected.
 */
#include "Pelloran/state/widgetmodel/WidgetLines.h"

#include "WidgetDrives.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace Pelloran;
using namespace WidgetDrives;
using namespace std::chrono_literals;

namespace {

// The entry keeps its own copy of the drive. A test that changes the drive afterwards must hand
// the changed one to the line function, as the forecast case below does.
HealthEntry entryShowing(const DriveSummary& shown, WidgetStat stat = WidgetStat::healthScore)
{
    HealthEntry entry;
    entry.date = noon();
    entry.drives = {shown};
    entry.choice.driveKey = shown.id;
    entry.choice.stat = stat;
    entry.timeZone = "UTC";
    return entry;
}

} // namespace

TEST(WidgetLines, TheCaptionsStatusLineTakesTheFirstRuleThatApplies)
{
    const DriveSummary worn = drive("Worn", Kind::thunderbolt, Tier::healthy, 91);
    DriveSummary plain = drive("Plain", Kind::sdCard, Tier::limited);

    // The caption's rules run in this order for a connected drive: an as-of date, then the life
    // left unless the big figure already shows it, then the kind of connection.
    HealthEntry entry = entryShowing(worn, WidgetStat::temperature);
    EXPECT_EQ(WidgetLines::captionStatus(entry, worn), "91% life left");
    entry.choice.stat = WidgetStat::lifeLeft;
    EXPECT_EQ(WidgetLines::captionStatus(entry, worn), "Thunderbolt") << "the big figure already says the life left";
    entry.asOf[ListKey("Worn")] = noon() - 3h;
    EXPECT_EQ(WidgetLines::captionStatus(entry, worn), "As of 3 hours ago") << "even when the drive has a life left";
    EXPECT_EQ(WidgetLines::captionStatus(entryShowing(plain), plain), "SD card \u00B7 built-in reader");

    // The chosen drive is away.
    HealthEntry away = entryShowing(worn);
    // The key stays while the list is emptied, which makes the chosen drive missing. Being away
    // outranks the 91 % life left in all three sizes.
    away.drives.clear();
    EXPECT_EQ(WidgetLines::captionStatus(away, worn), "Not connected");
    EXPECT_EQ(WidgetLines::largeDetail(away, worn), "Not connected");
    EXPECT_EQ(WidgetLines::mediumStatus(away, worn), "Not connected");
    // Once a date is remembered, the plain "Not connected" gives way to it.
    away.lastSeen = KnownDrives::Entry{worn, noon() - 48h};
    EXPECT_EQ(WidgetLines::captionStatus(away, worn), "Last seen 2 days ago");
    EXPECT_EQ(WidgetLines::largeDetail(away, worn), "Last seen 2 days ago");
}

TEST(WidgetLines, TheMediumAndLargeLinesUnderTheName)
{
    DriveSummary ssd = drive("SSD", Kind::thunderbolt, Tier::watch, 98);
    HealthEntry entry = entryShowing(ssd);
    EXPECT_EQ(WidgetLines::mediumStatus(entry, ssd), "98% life left");
    EXPECT_EQ(WidgetLines::largeDetail(entry, ssd), "98% life left");
    // Both ends of the forecast are 6 years, so the text is a single figure and not a range.
    ssd.forecast = DriveKit::LifeForecast{6, 6, DriveKit::LifeForecast::Confidence::medium, false};
    EXPECT_EQ(WidgetLines::largeDetail(entry, ssd), "98% life left \u00B7 about 6 years left");
    // The as-of date takes the place of the forecast in the large line but keeps the life left
    // before it; the medium line has room for one fact and shows the date alone.
    entry.asOf[ListKey("SSD")] = noon() - 3h;
    EXPECT_EQ(WidgetLines::largeDetail(entry, ssd), "98% life left \u00B7 as of 3 hours ago");
    EXPECT_EQ(WidgetLines::mediumStatus(entry, ssd), "As of 3 hours ago");

    // With no life left, forecast or date, the large line is empty while the medium line falls
    // back to the name of the tier.
    const DriveSummary bare = drive("Bare", Kind::usb, Tier::limited);
    EXPECT_EQ(WidgetLines::largeDetail(entryShowing(bare), bare), "");
    EXPECT_EQ(WidgetLines::mediumStatus(entryShowing(bare), bare), "Limited");
}

TEST(WidgetLines, DriveAndRAIDRowsJoinTheirPartsWithADot)
{
    // Without a life left the row names the tier, and limited is written "limited info".
    EXPECT_EQ(WidgetLines::driveRow(drive("Stick", Kind::usb, Tier::limited), std::nullopt), "USB \u00B7 limited info");
    EXPECT_EQ(WidgetLines::driveRow(drive("TB", Kind::thunderbolt, Tier::watch), std::nullopt), "Thunderbolt \u00B7 Watch");
    EXPECT_EQ(WidgetLines::driveRow(internalSSD(), std::string("2 hours ago")),
              "Internal \u00B7 98% life left \u00B7 2 hours ago");
    // The third argument puts the tier in place of the life left: the same drive reads "Healthy"
    // and not "98% life left".
    EXPECT_EQ(WidgetLines::driveRow(internalSSD(), std::nullopt, true), "Internal \u00B7 Healthy");

    struct Case {
        std::vector<DriveSummary> members;
        std::string line;
    };
    DriveSummary factless = drive("f1", Kind::thunderbolt, Tier::healthy);
    // A status of "Online" is left out in any case of letters, while others are shown with a
    // capital. The count is the one the set reports: a single member with a count of 2 still reads
    // "of 2". Where no life left is known the tier is named, Warning from m2 over the healthy m1.
    const std::vector<Case> cases{
        {{raidMember("m1", "Set", Tier::healthy, 87), raidMember("m2", "Set", Tier::healthy, 90)},
         "Mirror of 2 \u00B7 87% life left"},
        {{raidMember("m1", "Set", Tier::healthy, 87, "ONLINE")}, "Mirror of 2 \u00B7 87% life left"},
        {{raidMember("m1", "Set", Tier::healthy, std::nullopt, "degraded"), raidMember("m2", "Set", Tier::warning)},
         "Mirror of 2 \u00B7 Degraded \u00B7 Warning"},
        {{raidMember("m1", "Set", Tier::limited), raidMember("m2", "Set", Tier::limited)},
         "Mirror of 2 \u00B7 limited info"},
        // A set that does not say how many members it has is counted by the members here.
        {{raidMember("m1", "Set", Tier::healthy, 70, "Online", 0)}, "Mirror of 1 \u00B7 70% life left"},
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        SCOPED_TRACE(index);
        const auto groups = RAIDGroup::groups(cases[index].members);
        // The members of each row share one set name, so they must form a single group; front()
        // below relies on that.
        ASSERT_EQ(groups.size(), 1U);
        EXPECT_EQ(WidgetLines::raidRow(groups.front()), cases[index].line);
    }
    // Without RAID facts on its first member the set's own words are shown as they are.
    RAIDGroup group{"Set", "concat", "rebuilding", {factless}};
    EXPECT_EQ(WidgetLines::raidRow(group), "concat of 1 \u00B7 rebuilding \u00B7 Healthy");
}
