/*
 * Checks that the generated sample history is repeatable, ordered and consistent with the drive it
 * is made for. The readings are also fed through TrendSeries, so the daily view built from them is
 * tested along with the raw rows. Each call gets now and utc passed in, which keeps the exact
 * counts independent of the clock.
 */
#include "Pelloran/rules/trends/SampleHistory.h"
#include "Pelloran/rules/trends/TrendSeries.h"
#include "TrendSamples.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Pelloran;
using namespace TrendSamples;

namespace {

DriveSummary sampleDrive()
{
    DriveSummary drive;
    drive.id = "S4EWNX0R123456";
    drive.tier = Tier::healthy;
    drive.score = 96;
    drive.temperatureC = 38;
    // The history has to end at the drive's own state: 97 left is the 3 used expected on the last
    // day of the series.
    drive.lifeLeft = 97;
    drive.spare = 100;
    drive.dataWrittenBytes = 60'000'000'000'000;
    return drive;
}

} // namespace

TEST(SampleHistory, AYearOfBelievableReadingsEndingNow)
{
    const DriveSummary drive = sampleDrive();
    const auto readings = SampleHistory::readings(drive, 400, now, utc);
    EXPECT_EQ(readings, SampleHistory::readings(drive, 400, now, utc)); // the same every time
    ASSERT_FALSE(readings.empty());
    EXPECT_TRUE(std::is_sorted(readings.begin(), readings.end(),
                               [](const Reading& a, const Reading& b) { return a.date < b.date; }));
    EXPECT_LE(readings.back().date, now);
    // Starting at 1 gives each reading a predecessor. The assertions are fatal, so a broken
    // sequence stops at its first bad pair.
    for (std::size_t i = 1; i < readings.size(); ++i) {
        ASSERT_LE(readings[i - 1].writtenBytes, readings[i].writtenBytes) << "written data only grows";
        ASSERT_GE(readings[i - 1].lifeLeft, readings[i].lifeLeft) << "wear only grows";
    }
    // The series gets the same day count, now and zone as the generator, so that its 400 days
    // cover the same span as the readings.
    const TrendSeries series(readings, 400, now, utc);
    ASSERT_EQ(series.days.size(), 400u);
    EXPECT_EQ(series.readDayCount(), 400u - 13u); // the computer was off on 13 days
    EXPECT_EQ(series.tierChanges().size(), 2u);   // a spell at Watch, and back
    EXPECT_EQ(series.days.back().lifeUsed, 3);
    EXPECT_EQ(readings.back().temperatureC.has_value(), true);

    // What the drive does not report stays out of its history.
    DriveSummary bare;
    // Only the id and the tier are set, so the tier is the one thing the generated readings can
    // repeat.
    bare.id = "disk5";
    bare.tier = Tier::limited;
    for (const Reading& reading : SampleHistory::readings(bare, 30, now, utc)) {
        EXPECT_FALSE(reading.temperatureC || reading.score || reading.lifeLeft || reading.spare || reading.writtenBytes);
        EXPECT_EQ(reading.tier, "limited");
    }
    EXPECT_TRUE(SampleHistory::readings(drive, 0, now, utc).empty());
    // One day: today's readings up to now (noon: twelve of them).
    EXPECT_EQ(SampleHistory::readings(drive, 1, now, utc).size(), 12u);
}
