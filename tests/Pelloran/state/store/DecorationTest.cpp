/*
 * Checks how the store enriches drives with what their recorded readings show. Decorating can
 * replace a drive's life forecast with one based on its pace of writing, and it can attach
 * findings from its history that make its tier worse and change its line. Most tests hand readings
 * to the store and call decorate() directly; the last one takes the whole way from the saved file
 * through a refresh.
 */
#include "StoreWorld.h"

#include <gtest/gtest.h>

using namespace Pelloran;
using namespace StoreWorld;

namespace {

constexpr std::uint64_t GB = 1'000'000'000;

// A wearing SSD: `lifeUsed` now, written at 50 GB a day over `days` days.
DriveSummary wearing(std::int64_t lifeUsed, std::optional<DriveKit::LifeForecast> forecast)
{
    DriveSummary d = drive("SER", Kind::thunderbolt, Tier::healthy, "disk3");
    d.lifeUsed = lifeUsed;
    d.lifeLeft = 100 - lifeUsed;
    d.dataWrittenBytes = 40'000 * GB;
    d.forecast = forecast;
    return d;
}

// One reading every ten days, oldest first. For 120 days that is 12 rows, from 34,000 GB written
// up to 39,500 GB ten days ago. For 11 days it is only two rows, 11 days and 1 day ago, which is
// too short a span for a forecast.
std::vector<Reading> writtenHistory(const DriveSummary& d, Support::Date now, int days)
{
    std::vector<Reading> rows;
    for (int day = days; day >= 1; day -= 10) {
        // Starts as a copy of the drive's present state, so the bytes written and the time are all
        // that differ between rows.
        Reading r = Reading::fromSummary(d, now - std::chrono::hours(24 * day));
        r.writtenBytes = *d.dataWrittenBytes - static_cast<std::uint64_t>(day) * 50 * GB;
        rows.push_back(r);
    }
    return rows;
}

// A drive whose spare is 80 % now, and its reading of three days ago at 100 %.
struct SpareFall {
    DriveSummary drive;
    Reading before;
};
SpareFall spareFall(std::string id, std::string bsdName, Support::Date now)
{
    DriveSummary d = drive(std::move(id), Kind::thunderbolt, Tier::healthy, std::move(bsdName));
    d.spare = 80;
    Reading before = Reading::fromSummary(d, now - std::chrono::hours(24 * 3));
    // Set after the copy, which took over the present 80.
    before.spare = 100;
    return {d, before};
}

} // namespace

TEST(Decoration, ForecastsFromTheRecordedPace)
{
    const DriveKit::LifeForecast readForecast{30, 40, DriveKit::LifeForecast::Confidence::low, true};
    struct Case {
        const char* name;
        DriveSummary drive;
        int days;
        bool fromHistory;
        bool lineChanged;
    };
    DriveSummary limited = wearing(10, readForecast);
    limited.tier = Tier::limited;
    DriveSummary noIdentity = wearing(10, readForecast);
    // A name such as "disk3" can belong to another drive after the next connection, so readings
    // filed under it cannot be trusted to be this drive's.
    noIdentity.id = noIdentity.bsdName;
    const std::vector<Case> cases{
        {"120 days of writes", wearing(10, readForecast), 120, true, true},
        {"no forecast before: the line stays", wearing(10, std::nullopt), 120, true, false},
        {"under 14 days of readings", wearing(10, readForecast), 11, false, false},
        {"life used past 99", wearing(100, readForecast), 120, false, false},
        {"limited health", limited, 120, false, false},
        {"no lasting identity", noIdentity, 120, false, false},
    };
    // A copy, because the drive's line is filled in below.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        auto store = world.make();
        const auto now = world.clock.now();
        // Puts the old forecast's sentence at the end of the line, so the test can see it swapped
        // for the new one. A drive without a forecast has no such sentence, and its line must
        // stay.
        if (c.drive.forecast) c.drive.line = "Fine. " + c.drive.forecast->leftSentence();
        store->setReadings(writtenHistory(c.drive, now, c.days));
        const auto decorated = store->decorate({c.drive});
        ASSERT_EQ(decorated.size(), 1U);
        const auto& out = decorated.front();
        if (!c.fromHistory) {
            EXPECT_EQ(out.forecast, c.drive.forecast);
            // These two drives must come back wholly unchanged. For the other cases without a new
            // forecast only the forecast is compared.
            if (c.drive.tier == Tier::limited || c.drive.id == c.drive.bsdName) {
                EXPECT_EQ(out, c.drive);
            }
            continue;
        }
        ASSERT_TRUE(out.forecast);
        EXPECT_NE(out.forecast, c.drive.forecast);
        EXPECT_FALSE(out.forecast->usesPrior);
        EXPECT_EQ(out.line != c.drive.line, c.lineChanged);
        if (c.lineChanged) {
            EXPECT_EQ(out.line, "Fine. " + out.forecast->leftSentence());
        }
    }
    World world;
    EXPECT_TRUE(world.make()->decorate({}).empty());
}

TEST(Decoration, HistoryFindingsRaiseTheTier)
{
    World world;
    auto store = world.make();
    const auto [d, before] = spareFall("SER", "disk3", world.clock.now());
    store->setReadings({before});
    const auto out = store->decorate({d}).front();
    ASSERT_TRUE(out.history);
    EXPECT_FALSE(out.history->empty());
    EXPECT_NE(out.tier, Tier::healthy) << "spare that fell 20 points makes the drive worse";
    // Finding the text at position 0 means that the line begins with it.
    EXPECT_EQ(out.line.rfind("Now ", 0), 0U) << "the line is rebuilt for the new tier";
}

// The decoration finds each drive's readings again whenever the list changed,
// and for a drive it has not decorated before.
TEST(Decoration, FollowsTheReadingsAsTheyChange)
{
    World world;
    auto store = world.make();
    const auto [d, before] = spareFall("SER", "disk3", world.clock.now());
    const auto [other, otherBefore] = spareFall("OTHER", "disk5", world.clock.now());

    store->setReadings({before, otherBefore});
    // Only the first drive is decorated here. The next call adds the second without any change to
    // the readings, so its rows have to be looked up although the list is the same.
    EXPECT_TRUE(store->decorate({d}).front().history);
    const auto both = store->decorate({d, other});
    EXPECT_TRUE(both[1].history) << "a drive not decorated before has its readings found";

    store->deleteAllReadings();
    EXPECT_FALSE(store->decorate({d, other}).front().history) << "no reading is left to show a fall";

    // Now the readings belong to the other drive alone, so a result remembered from before would
    // show on the wrong one.
    store->setReadings({otherBefore});
    const auto after = store->decorate({d, other});
    EXPECT_FALSE(after[0].history);
    EXPECT_TRUE(after[1].history);
}

// A history read from readings.json on the read's background work comes with
// each drive's rows; the first refresh decorates from them.
TEST(Decoration, UsesTheHistoryReadFromTheFile)
{
    World world;
    const auto [d, before] = spareFall("SER", "disk3", world.clock.now());
    const auto [other, otherBefore] = spareFall("OTHER", "disk5", world.clock.now());
    // Saved before the store is made, so the file is in place whenever the store reads it.
    ASSERT_TRUE(ReadingsFile::save(world.home / "data" / "readings.json", {before, otherBefore}).ok());
    auto store = world.make();
    world.attached = {d, other};
    world.refresh(*store);
    // Stops the test if the refresh listed nothing, as the loop below would then pass without
    // checking anything.
    ASSERT_EQ(store->allDrives().size(), 2U);
    for (const auto& decorated : store->allDrives()) {
        SCOPED_TRACE(decorated.id);
        ASSERT_TRUE(decorated.history);
        EXPECT_NE(decorated.tier, Tier::healthy) << "the fall read from the file makes the drive worse";
    }
}
