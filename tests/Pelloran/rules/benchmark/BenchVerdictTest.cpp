/*
 * Checks how a finished benchmark is turned into a verdict, notes, labels and finish animations.
 * The verdict is built once, in its constructor, from the runs, the link's ceiling and text, and
 * the time; the labels, dial figures and timelines come from static functions that need no
 * verdict. Several tests are tables whose rows pair an input with its expected output, with rows
 * placed right at the limits. Expected texts spell out no-break spaces and direction marks,
 * because whole texts are compared exactly.
 */
#include "Pelloran/rules/benchmark/BenchVerdict.h"

#include "DriveKit/model/LinkInfo.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Pelloran;

namespace {

// Three runs whose sequential averages are `read` and `write`, spread by `spreadPercent` of read.
BenchRuns runsOf(double read, double write, double spreadPercent = 0)
{
    // Half the spread goes on either side of `read`, hence 200 and not 100, so the average stays
    // put. For 1580 and 18 the runs are 1437.8, 1580 and 1722.2: a range of 284.4, or 18%.
    const double half = read * spreadPercent / 200;
    // The position of a list is the test index: sequential read, sequential write, random read,
    // random write. Only the reads are spread.
    return BenchRuns::fromLists({{read - half, read, read + half}, {write, write, write}, {40, 40, 40}, {90, 90, 90}});
}

const TimeStyle tokyo{Support::Locale::english(), "Asia/Tokyo"};

} // namespace

// The share is the faster sequential average divided by the ceiling. The rows show 0.6 already
// solid, 0.85 already a jackpot and 0.98 already worded as "all of" instead of a percentage. A
// jackpot also needs runs that agree: a spread of 29 keeps it, 30 turns it into solid.
TEST(BenchVerdict, JudgesTheBestSequentialSpeedAgainstTheLinkCeiling)
{
    using Level = BenchVerdict::Level;
    struct Case {
        const char* what;
        double read;
        double write;
        double spreadPercent;
        std::optional<std::int64_t> ceiling;
        std::optional<std::string> link;
        Level level;
        const char* headline;
        const char* detail;
        // Not capped at 1: 540 against a ceiling of 450 gives 1.2, though the text says "all of".
        std::optional<double> share;
    };
    // In the expected details this text sits between U+2066 and U+2069, which isolate its
    // direction from the sentence, and the plain space before the multiplication sign has become a
    // no-break one.
    const std::string pcie = "PCIe 3.0 \u00D72";
    const std::string usb = "USB 5 Gb/s";
    // The "no samples" row still holds three samples per test, with 0 for the sequential ones, so
    // level none follows from a best sequential speed of 0 even though the random tests have
    // speeds. Percentages are rounded: 900 / 1674 is 0.5376, shown as 54%.
    const Case cases[] = {
        {"no samples", 0, 0, 0, 1674, pcie, Level::none, "No result.", "The benchmark didn\u2019t measure anything.",
         std::nullopt},
        {"no ceiling", 500, 400, 0, std::nullopt, pcie, Level::gentle, "Benchmark done.",
         "Sequential reads averaged 500\u00A0MB/s over 3 runs.", std::nullopt},
        {"ceiling 0", 400, 500, 0, 0, pcie, Level::gentle, "Benchmark done.",
         "Sequential writes averaged 500\u00A0MB/s over 3 runs.", std::nullopt},
        {"slow against the link", 900, 800, 0, 1674, pcie, Level::gentle, "Benchmark done.",
         "Sequential reads averaged 900\u00A0MB/s: 54% of the ~1,674\u00A0MB/s this \u2066PCIe 3.0\u00A0\u00D72\u2069 link can "
         "carry. The drive sets the pace here, not the connection.",
         900.0 / 1674},
        {"share exactly 0.6", 600, 100, 0, 1000, usb, Level::solid, "A solid run.",
         "Sequential reads averaged 600\u00A0MB/s: 60% of the ~1,000\u00A0MB/s this \u2066USB 5 Gb/s\u2069 link can carry.", 0.6},
        {"near the link, runs agree", 1580, 1400, 18, 1674, pcie, Level::jackpot,
         "Jackpot! Right up against the link\u2019s limit.",
         "Sequential reads averaged 1,580\u00A0MB/s: 94% of the ~1,674\u00A0MB/s this \u2066PCIe 3.0\u00A0\u00D72\u2069 link can "
         "carry. The connection is the limit here, not the drive.",
         1580.0 / 1674},
        {"near the link, runs vary", 1580, 1400, 35, 1674, pcie, Level::solid, "A solid run.",
         "Sequential reads averaged 1,580\u00A0MB/s: 94% of the ~1,674\u00A0MB/s this \u2066PCIe 3.0\u00A0\u00D72\u2069 link can "
         "carry.",
         1580.0 / 1674},
        {"share 0.85, spread 29", 850, 100, 29, 1000, std::nullopt, Level::jackpot,
         "Jackpot! Right up against the link\u2019s limit.",
         "Sequential reads averaged 850\u00A0MB/s: 85% of the ~1,000\u00A0MB/s this connection can carry. The connection is the "
         "limit here, not the drive.",
         0.85},
        {"share 0.85, spread 30", 850, 100, 30, 1000, std::nullopt, Level::solid, "A solid run.",
         "Sequential reads averaged 850\u00A0MB/s: 85% of the ~1,000\u00A0MB/s this connection can carry.", 0.85},
        {"at the limit", 1650, 1400, 0, 1674, pcie, Level::jackpot, "Jackpot! Right up against the link\u2019s limit.",
         "Sequential reads averaged 1,650\u00A0MB/s, all of the ~1,674\u00A0MB/s this \u2066PCIe 3.0\u00A0\u00D72\u2069 link can "
         "carry. The connection is the limit here, not the drive.",
         1650.0 / 1674},
        {"share exactly 0.98, no link", 100, 980, 0, 1000, std::nullopt, Level::jackpot,
         "Jackpot! Right up against the link\u2019s limit.",
         "Sequential writes averaged 980\u00A0MB/s, all of the ~1,000\u00A0MB/s this connection can carry. The connection is the "
         "limit here, not the drive.",
         0.98},
        {"faster than the link", 540, 100, 0, 450, usb, Level::jackpot, "Jackpot! Right up against the link\u2019s limit.",
         "Sequential reads averaged 540\u00A0MB/s, all of the ~450\u00A0MB/s this \u2066USB 5 Gb/s\u2069 link can carry. The "
         "connection is the limit here, not the drive.",
         1.2},
        {"reads tie writes", 500, 500, 0, std::nullopt, std::nullopt, Level::gentle, "Benchmark done.",
         "Sequential reads averaged 500\u00A0MB/s over 3 runs.", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BenchVerdict verdict(runsOf(c.read, c.write, c.spreadPercent), c.ceiling, c.link, std::nullopt);
        EXPECT_EQ(verdict.level, c.level);
        EXPECT_EQ(verdict.headline, c.headline);
        EXPECT_EQ(verdict.detail, c.detail);
        // Strictly greater, so a tie belongs to the reads, 0 against 0 included.
        EXPECT_EQ(verdict.bestTest, c.write > c.read ? 1 : 0);
        EXPECT_DOUBLE_EQ(verdict.best, std::max(c.read, c.write));
        // Must be an ASSERT, since both shares are dereferenced next; a mismatch ends the test
        // with the later rows unchecked.
        ASSERT_EQ(verdict.share.has_value(), c.share.has_value());
        if (c.share) {
            EXPECT_DOUBLE_EQ(*verdict.share, *c.share);
        }
        EXPECT_EQ(verdict.ribbon.has_value(), c.level == Level::jackpot);
        if (verdict.ribbon) {
            EXPECT_EQ(*verdict.ribbon, "Link maxed out");
        }
    }
}

// Takes the ceilings from LinkInfo itself, so a change to its figures shows up here as another
// level. The same 430 is 96% of the 450 of USB at 5 Gb/s, a jackpot, but 43% of the 1000 at 10
// Gb/s, which is gentle.
TEST(BenchVerdict, AgainstTheCeilingsOfDiscoveredLinks)
{
    using DriveKit::LinkInfo;
    using Level = BenchVerdict::Level;
    struct Case {
        std::optional<LinkInfo> link;
        double best;
        std::optional<std::int64_t> ceiling;
        Level level;
        const char* percent;
    };
    // The link made from the bare text "USB 5 Gb/s" has a ceiling of 0 and stays gentle at 430: no
    // ceiling is read out of the text.
    const Case cases[] = {
        {LinkInfo::usb(480'000'000), 40, 43, Level::jackpot, "93%"},
        {LinkInfo::usb(5'000'000'000), 430, 450, Level::jackpot, "96%"},
        {LinkInfo::usb(10'000'000'000), 430, 1000, Level::gentle, "43%"},
        {LinkInfo::pcie(LinkInfo::PCIeLink{3, 4}, std::nullopt, std::nullopt), 3500, 3743, Level::jackpot, "94%"},
        {LinkInfo::pcie(LinkInfo::PCIeLink{4, 4}, std::nullopt, LinkInfo::Tunnel::thunderbolt3), 2750, 2800,
         Level::jackpot, "all of the ~2,800\u00A0MB/s"},
        {LinkInfo{"USB 5 Gb/s", std::nullopt, std::nullopt, 0}, 430, std::nullopt, Level::gentle, "over 3 runs"},
        {std::nullopt, 430, std::nullopt, Level::gentle, "over 3 runs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link ? c.link->current : "no link");
        // A link's ceiling of 0 is none; no link gives neither text nor ceiling.
        const std::optional<std::int64_t> ceiling =
            c.link ? std::optional<std::int64_t>(c.link->ceilingMBps) : std::nullopt;
        EXPECT_EQ(ceiling.value_or(0), c.ceiling.value_or(0));
        const BenchVerdict verdict(runsOf(c.best, c.best / 2), ceiling,
                                   c.link ? std::optional<std::string>(c.link->current) : std::nullopt, std::nullopt);
        EXPECT_EQ(verdict.level, c.level);
        EXPECT_NE(verdict.detail.find(c.percent), std::string::npos) << verdict.detail;
    }
}

// Taking the remainder of 86,400 off the round number leaves midnight UTC, so the hours and
// minutes added to it are the time of day. A missing time or spread drops its sentence from the
// note.
TEST(BenchVerdict, NotesTellWhenItRanAndHowMuchTheRunsVaried)
{
    // 14:14 in Tokyo is 05:14 UTC.
    const auto ranAt = Support::dateFromUnixSeconds(1'790'000'000 - (1'790'000'000 % 86400) + 5 * 3600 + 14 * 60);
    EXPECT_EQ(BenchVerdict::makeNote(std::nullopt, std::nullopt, tokyo), "Average of 3 runs.");
    EXPECT_EQ(BenchVerdict::makeNote(ranAt, 18, tokyo),
              "Benchmarked 2:14\u202FPM. Average of 3 runs. Runs varied by up to 18%.");
    EXPECT_EQ(BenchVerdict::makeNote(ranAt, std::nullopt, TimeStyle{Support::Locale{"de_DE"}, "Asia/Tokyo"}),
              "Benchmarked 14:14. Average of 3 runs.");

    // 29 and 30 lie on the two sides of the limit that also costs a jackpot in the first table, so
    // the warning and the lower level begin at the same spread.
    EXPECT_EQ(BenchVerdict::spreadNote(29), "Runs varied by up to 29%.");
    EXPECT_EQ(BenchVerdict::spreadNote(30), "Runs varied by up to 30%, so treat the average as rough.");
    EXPECT_EQ(BenchVerdict::runsNote(29), "Average of 3 runs, varied by up to 29%.");
    EXPECT_EQ(BenchVerdict::runsNote(30), "Average of 3 runs, varied by up to 30%, so treat the average as rough.");

    // The note is built for every level, the empty benchmark included, and counts 3 runs whatever was measured.
    const BenchVerdict none(BenchRuns{}, 1674, std::nullopt, ranAt, tokyo);
    EXPECT_EQ(none.note, "Benchmarked 2:14\u202FPM. Average of 3 runs.");
    // A single sample cannot vary, so no spread is mentioned. 700 of 1000 is 0.7, between the
    // solid and jackpot limits.
    const BenchVerdict one(BenchRuns::fromLists({{700}, {600}}), 1000, std::nullopt, std::nullopt, tokyo);
    EXPECT_EQ(one.note, "Average of 3 runs.");
    EXPECT_EQ(one.announcement(),
              "Benchmark finished. A solid run. Sequential reads averaged 700\u00A0MB/s: 70% of the ~1,000\u00A0MB/s this "
              "connection can carry.");

    EXPECT_EQ(BenchVerdict::sentences({}), "");
    EXPECT_EQ(BenchVerdict::sentences({"One."}), "One.");
    EXPECT_EQ(BenchVerdict::sentences({"One.", "Two.", "Three."}), "One. Two. Three.");
}

TEST(BenchVerdict, NamesAndSpeedsOfTheTests)
{
    struct Case {
        int test;
        const char* name;
        const char* caption;
        const char* shortName;
        const char* measuring;
        const char* subcaption;
    };
    // Indexes outside 0 to 3 still give text. 7 and -1 both take the names of the random write,
    // but the subcaption splits differently: 7 goes with the random tests, -1 with the sequential
    // ones.
    const Case cases[] = {
        {0, "Sequential read", "Sequential read", "Seq read", "Measuring sequential read.", "1\u00A0GB, start to end"},
        {1, "Sequential write", "Sequential write", "Seq write", "Measuring sequential write.", "1\u00A0GB, start to end"},
        {2, "Random 4K read", "Random 4K read", "Random read", "Measuring random 4K read.", "4\u00A0KB blocks, scattered"},
        {3, "Random 4K write", "Random 4K write", "Random write", "Measuring random 4K write.", "4\u00A0KB blocks, scattered"},
        {7, "Random 4K write", "Random 4K write", "Random write", "Measuring random 4K write.", "4\u00A0KB blocks, scattered"},
        {-1, "Random 4K write", "Random 4K write", "Random write", "Measuring random 4K write.", "1\u00A0GB, start to end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.test);
        EXPECT_EQ(BenchVerdict::testName(c.test), c.name);
        EXPECT_EQ(BenchVerdict::tileCaption(c.test), c.caption);
        EXPECT_EQ(BenchVerdict::shortName(c.test), c.shortName);
        EXPECT_EQ(BenchVerdict::measuringText(c.test), c.measuring);
        EXPECT_EQ(BenchVerdict::tileSubcaption(c.test), c.subcaption);
    }

    // One decimal below 10, whole numbers above. 9.95 would round to 10.0 and is shown as 10,
    // while 9.94 stays 9.9. Zero, negative and not-a-number speeds give a bare 0.
    const std::pair<double, const char*> tiles[] = {
        {9.94, "9.9"}, {9.95, "10"}, {0, "0"}, {-3, "0"}, {4.2, "4.2"}, {1579.5, "1,580"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
    };
    for (const auto& [mbps, expected] : tiles) EXPECT_EQ(BenchVerdict::tileSpeed(mbps), expected) << mbps;
    EXPECT_EQ(BenchVerdict::speedText(1580), "1,580\u00A0MB/s");

    EXPECT_EQ(BenchVerdict::dialAccessibilityValue(0, std::nullopt, 1579.5), "Sequential read, 1,580 megabytes per second");
    EXPECT_EQ(BenchVerdict::dialAccessibilityValue(1, 1674, 1402.4),
              "Sequential write, 1,402 megabytes per second. The link tops out near 1,674.");
    EXPECT_EQ(BenchVerdict::listItemAccessibilityLabel(2, BenchVerdict::ListState::done), "Random 4K read, done");
    EXPECT_EQ(BenchVerdict::listItemAccessibilityLabel(0, BenchVerdict::ListState::measuring), "Sequential read, measuring");
    EXPECT_EQ(BenchVerdict::listItemAccessibilityLabel(1, BenchVerdict::ListState::next), "Sequential write, next");

    // Stays in force until the test ends, so checks that expect English numbers have to come
    // before it. Neither function below is handed a locale; both follow this one.
    TestSupport::ScopedLocale german("de_DE");
    EXPECT_EQ(BenchVerdict::speedText(1580), "1.580\u00A0MB/s");
    EXPECT_EQ(BenchVerdict::tileSpeed(4.26), "4,3");
}

TEST(BenchVerdict, DialScaleAndSteps)
{
    // Rounds up to an even scale: 1580 gives 2000, 101 gives 120 and 1000.1 gives 1200, while 100
    // and 1000 stay as they are. The result is at least 1, also for zero and negative values.
    const std::pair<double, double> maxima[] = {
        {1580, 2000}, {100, 100}, {101, 120}, {0.4, 1}, {8500, 10000}, {1000, 1000}, {1000.1, 1200}, {0, 1}, {-5, 1},
    };
    for (const auto& [value, expected] : maxima) EXPECT_DOUBLE_EQ(BenchVerdict::dialMaximum(value), expected) << value;

    // The index is run * 4 plus the place within the run, where the sequential write comes first:
    // test 1 has place 0 and test 0 place 1. Run 2, test 3 is 2 * 4 + 3 = 11. The unknown test 9
    // counts as place 0.
    const std::tuple<int, int, int> steps[] = {{0, 1, 0}, {0, 0, 1}, {0, 2, 2}, {0, 3, 3}, {2, 3, 11}, {1, 1, 4}, {1, 9, 4}};
    for (const auto& [run, test, index] : steps) EXPECT_EQ(BenchVerdict::stepIndex(run, test), index) << run << "," << test;

    EXPECT_EQ(BenchVerdict::levelFromRawValue(3), BenchVerdict::Level::jackpot);
    EXPECT_EQ(BenchVerdict::levelFromRawValue(4), std::nullopt);
    EXPECT_EQ(BenchVerdict::levelFromRawValue(-1), std::nullopt);
}

TEST(BenchVerdict, FinishTimelines)
{
    using Level = BenchVerdict::Level;
    EXPECT_EQ(BenchVerdict::settle(-1), 0);
    EXPECT_EQ(BenchVerdict::settle(0), 0);
    EXPECT_EQ(BenchVerdict::settle(1), 1);
    EXPECT_NEAR(BenchVerdict::settle(1 - 1e-9), 1, 1e-6); // reaches 1 without a jump
    // The curve is 1 - (1 + w) * exp(-w) with w = 2 * pi * x, so w is pi here. At x = 1 that alone
    // would reach only about 0.9864; dividing by this value makes it end at 1. The result here is
    // about 0.832.
    EXPECT_NEAR(BenchVerdict::settle(0.5), (1 - (1 + M_PI) * std::exp(-M_PI)) / 0.986399068534425, 1e-12);
    for (double x = 0; x < 1; x += 0.01) EXPECT_LE(BenchVerdict::settle(x), BenchVerdict::settle(x + 0.01)) << x;

    // A jackpot has risen to 0.45 just before 1.25, jumps to 1 at that moment and is back at 0.45
    // by 2.15. The time 1e9 checks where the quieter levels come to rest.
    EXPECT_NEAR(BenchVerdict::glow(Level::jackpot, 1.2499), 0.45, 1e-3);
    EXPECT_DOUBLE_EQ(BenchVerdict::glow(Level::jackpot, 1.25), 1.0);
    EXPECT_NEAR(BenchVerdict::glow(Level::jackpot, 2.15), 0.45, 1e-9);
    EXPECT_DOUBLE_EQ(BenchVerdict::glow(Level::solid, 1e9), 0.3);
    EXPECT_DOUBLE_EQ(BenchVerdict::glow(Level::gentle, 1e9), 0.15);
    EXPECT_DOUBLE_EQ(BenchVerdict::glow(Level::none, 1.5), 0);
    EXPECT_DOUBLE_EQ(BenchVerdict::glow(Level::solid, 0), 0);

    // The ring is there from 1.25, included, until 2.15, excluded. Level none has no ring even
    // within that window.
    EXPECT_EQ(BenchVerdict::ring(Level::gentle, 1.25), (BenchVerdict::Ring{0.92, 0.35}));
    EXPECT_EQ(BenchVerdict::ring(Level::none, 1.5), std::nullopt);
    EXPECT_EQ(BenchVerdict::ring(Level::solid, 1.2), std::nullopt);
    EXPECT_EQ(BenchVerdict::ring(Level::solid, 2.15), std::nullopt);
    // 1.7 is halfway through the window, (1.7 - 1.25) / 0.9 = 0.5, so the scale is 0.92 + 0.3 *
    // 0.832, about 1.17.
    const auto ring = BenchVerdict::ring(Level::jackpot, 1.7);
    ASSERT_TRUE(ring);
    EXPECT_NEAR(ring->opacity, 0.3, 1e-12);
    EXPECT_NEAR(ring->scale, 0.92 + 0.3 * BenchVerdict::settle(0.5), 1e-12);

    EXPECT_EQ(BenchVerdict::ribbonMotion(Level::solid, 2), (BenchVerdict::Ribbon{0, 1.0, std::nullopt}));
    EXPECT_EQ(BenchVerdict::ribbonMotion(Level::jackpot, 1.0), (BenchVerdict::Ribbon{0, 0.94, std::nullopt}));
    EXPECT_EQ(BenchVerdict::ribbonMotion(Level::jackpot, 1.5), (BenchVerdict::Ribbon{1, 1.0, std::nullopt}));
    // Halfway between 1.5 and 2.8, (2.15 - 1.5) / 1.3 = 0.5; at both of those times there is no
    // shine.
    const auto sweep = BenchVerdict::ribbonMotion(Level::jackpot, 2.15);
    ASSERT_TRUE(sweep.shine);
    EXPECT_NEAR(*sweep.shine, 0.5, 1e-12);
    EXPECT_EQ(BenchVerdict::ribbonMotion(Level::jackpot, 2.8).shine, std::nullopt);
}
