/*
 * Checks how a drive's volumes become bars and how bars become the cells of a widget grid.
 * VolumeBar::bars takes a drive and a threshold in percent and gives one bar per volume, or a
 * single bar of the drive's own space when it lists no volumes. volumeCells then fits the bars
 * into a limited number of places and may use the last one to count the rest.
 */
#include "Pelloran/state/widgetmodel/VolumeBar.h"

#include "WidgetDrives.h"

#include <gtest/gtest.h>

using namespace Pelloran;
using namespace WidgetDrives;

namespace {

DriveSummary::VolumeInfo volume(const std::string& name, std::optional<FreeSpace> space, bool timeMachine = false)
{
    DriveSummary::VolumeInfo info;
    info.name = name;
    info.mountPoint = "/Volumes/" + name;
    info.isTimeMachine = timeMachine;
    info.space = space;
    return info;
}

// A cell holds either a bar or a count of hidden bars. isMore has to be asked first, because
// std::get throws when the variant holds the other type.
std::vector<std::string> shown(const std::vector<VolumeCell>& cells)
{
    std::vector<std::string> out;
    for (const auto& cell : cells) {
        out.push_back(cell.isMore() ? "+" + std::to_string(std::get<std::int64_t>(cell.content))
                                    : std::get<VolumeBar>(cell.content).name);
    }
    return out;
}

} // namespace

TEST(VolumeBar, EachVolumeIsABarLowUnderTheThreshold)
{
    DriveSummary disk = drive("Disk");
    disk.volumes = {volume("AtTen", FreeSpace{10, 100}), volume("Under", FreeSpace{9, 100}),
                    volume("Backup", FreeSpace{1, 100}, true), volume("Unread", std::nullopt),
                    volume("Empty", FreeSpace{0, 0})};
    // The threshold is a percentage of the total: 9 of 100 is under 10 and low, 10 of 100 is not.
    // Backup has only 1 % free but is exempt, and a volume without figures or with a total of 0 is
    // not called low.
    const auto bars = VolumeBar::bars(disk, 10);
    ASSERT_EQ(bars.size(), 5U);
    EXPECT_FALSE(bars[0].isLow) << "exactly at the threshold is not low";
    EXPECT_TRUE(bars[1].isLow);
    EXPECT_FALSE(bars[2].isLow) << "a Time Machine backup is never low";
    EXPECT_FALSE(bars[3].isLow);
    EXPECT_FALSE(bars[4].isLow);
    EXPECT_EQ(bars[1].id, "/Volumes/Under");

    // 10 of 100 are free, so 90 of 100 are used. The two bars below have no such quotient and take
    // fixed values.
    EXPECT_DOUBLE_EQ(bars[0].usedFraction(), 0.9);
    EXPECT_DOUBLE_EQ(bars[3].usedFraction(), 0) << "no figures: an empty rail";
    EXPECT_DOUBLE_EQ(bars[4].usedFraction(), 1) << "a total of 0: a full rail";

    // Number and unit are joined by a no-break space so that they stay on one line. The triangle
    // marks a low bar without relying on colour.
    EXPECT_EQ(bars[0].freeText(), "10\u00A0bytes free");
    EXPECT_EQ(bars[1].freeText(), "\u25B2 9\u00A0bytes free");
    EXPECT_EQ(bars[3].freeText(), "\u2014");
    EXPECT_EQ(bars[4].freeText(), "0\u00A0bytes free") << "zero is written as a numeral";

    EXPECT_EQ(bars[0].voiceOverText(), "AtTen, 10\u00A0bytes free of 100\u00A0bytes");
    EXPECT_EQ(bars[1].voiceOverText(), "Under, 9\u00A0bytes free of 100\u00A0bytes, low on space");
    EXPECT_EQ(bars[2].voiceOverText(), "Backup, Time Machine backup, 1\u00A0byte free of 100\u00A0bytes");
    EXPECT_EQ(bars[3].voiceOverText(), "Unread, free space unknown");
}

TEST(VolumeBar, ADriveWithoutAVolumeListHasOneBarOfItsOwnSpace)
{
    DriveSummary disk = drive("Disk");
    // A new drive has neither volumes nor space, so there is nothing to draw.
    EXPECT_TRUE(VolumeBar::bars(disk, 10).empty());
    disk.space = FreeSpace{5, 100};
    auto bars = VolumeBar::bars(disk, 10);
    ASSERT_EQ(bars.size(), 1U);
    EXPECT_EQ(bars[0].name, "Disk");
    // Without a mount point the bar falls back to the drive itself; once one is set, the mount
    // point becomes the id.
    EXPECT_EQ(bars[0].id, "Disk");
    EXPECT_TRUE(bars[0].isLow);
    disk.volumeName = "Work";
    disk.mountPoint = "/Volumes/Work";
    // 5 % free was low under a threshold of 10 and is not under 1.
    bars = VolumeBar::bars(disk, 1);
    EXPECT_EQ(bars[0].name, "Work");
    EXPECT_EQ(bars[0].id, "/Volumes/Work");
    EXPECT_FALSE(bars[0].isLow);
}

TEST(VolumeBar, GridsShowWhatFitsAndCountTheRest)
{
    std::vector<VolumeBar> bars;
    for (const char* name : {"A", "B", "C", "D", "E"}) bars.push_back(VolumeBar{name, std::nullopt, false, false, name});
    // The count may not exceed the five bars above, or the end iterator would run past the vector.
    const auto first = [&](std::size_t count) { return std::vector<VolumeBar>(bars.begin(), bars.begin() + static_cast<std::ptrdiff_t>(count)); };
    struct Case {
        std::size_t bars;
        std::int64_t limit;
        bool moreInLastPlace;
        std::vector<std::string> cells;
    };
    // When the count takes the last place it displaces a bar: 4 bars in 3 places leave A and B,
    // and 4 - 2 = 2 are counted. With a limit of 0 the count is still given, so there can be one
    // cell more than the limit.
    const std::vector<Case> cases{
        {3, 3, true, {"A", "B", "C"}},           // medium, all three
        {4, 3, true, {"A", "B", "+2"}},          // medium, two and a count
        {3, 4, true, {"A", "B", "C"}},           // large: the fourth place stays empty
        {5, 4, true, {"A", "B", "C", "+2"}},     // large, three and a count
        {3, 2, false, {"A", "B"}},               // small: the caption row counts the rest
        {0, 3, true, {}},
        {2, 0, true, {"+2"}},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(shown(volumeCells(first(each.bars), each.limit, each.moreInLastPlace)), each.cells)
            << each.bars << " bars, limit " << each.limit;
    }
}
