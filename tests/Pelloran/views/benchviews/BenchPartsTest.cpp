/*
 * Checks the values that the benchmark's views draw and speak: dial positions, tile texts, the
 * figures of a run, the invitation's wording, the frames of the result show, confetti, and the
 * share card's lines. Most tests build plain input, call one function and compare its result, so
 * time is a number passed in and nothing waits for a clock. The link's ceiling in MB/s runs
 * through most of them: with one, tiles are measured against the ceiling and the dial ends at a
 * round number above it; without one, tiles share the dial's top. Tests that set no locale expect
 * English texts.
 */
#include "Pelloran/views/benchviews/BenchInvite.h"
#include "Pelloran/views/benchviews/BenchResults.h"
#include "Pelloran/views/benchviews/BenchRunning.h"
#include "Pelloran/views/benchviews/BenchTiles.h"
#include "Pelloran/views/benchviews/BenchmarkCelebration.h"
#include "Pelloran/views/benchviews/BenchmarkShareCard.h"
#include "Pelloran/views/benchviews/SpeedDial.h"

#include "Pelloran/rules/benchmark/BenchmarkTestSupport.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/MirrorText.h"
#include "DriveKit/model/LinkInfo.h"
#include "DriveKit/text/DriveKitText.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "TestSupport/TestSupport.h"

#include <QtGui/QTextLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Pelloran;
using Mode = BenchTile::Mode;
using Phase = BenchmarkModel::Phase;
using Entry = RunFigures::Entry;

namespace {

// Serves as a time after everything has ended: a frame asked for at infinity is the final picture,
// and no confetti is left in flight.
constexpr double infinity = std::numeric_limits<double>::infinity();

// The outer list goes by test number and the inner one by run, so {{121, 118, 126}, {97, 112,
// 104}} is three runs each of tests 0 and 1. Tests left off the end have no runs.
BenchRuns runsOf(std::vector<std::vector<double>> lists) { return BenchRuns::fromLists(lists); }

} // namespace

// Covers how a speed becomes a share of the scale, how the scale's numbers are written, and where
// a share lies on the arc.
TEST(SpeedDial, FractionsAndScaleLabels)
{
    // The first two values are the speed shown and the scale's maximum; fraction() takes its own
    // speed, so the 0 here plays no part in the checks below.
    SpeedDial dial{0, 2000, std::nullopt, std::nullopt, 0, Palette(ColorScheme::dark), true, {}};
    EXPECT_DOUBLE_EQ(dial.fraction(1000), 0.5);
    EXPECT_DOUBLE_EQ(dial.fraction(5000), 1);
    EXPECT_DOUBLE_EQ(dial.fraction(-3), 0);
    // NaN compares false with both limits, so clamping alone would let it through to the drawing;
    // it has to come out as 0.
    EXPECT_DOUBLE_EQ(dial.fraction(std::nan("")), 0);
    // With no scale, 50 / 0 would be infinite and clamp to a full dial. The expected answer is an
    // empty one.
    dial.maximum = 0;
    EXPECT_DOUBLE_EQ(dial.fraction(50), 0);

    // Only whole thousands shorten to "k": 12000 gives "12k", while 1500 keeps its digits as
    // "1,500". 74.5 must give "75", so a half rounds up, where rounding to even would give "74".
    const struct {
        double value;
        const char* label;
    } labels[] = {{0, "0"}, {1000, "1k"}, {2000, "2k"}, {1500, "1,500"}, {3000, "3k"}, {600, "600"},
                  {75, "75"}, {7500, "7,500"}, {12000, "12k"}, {15000, "15k"}, {74.5, "75"}};
    for (const auto& l : labels) EXPECT_EQ(SpeedDial::scaleLabel(l.value).toStdString(), l.label) << l.value;

    // The scale runs clockwise from lower left through the top to lower right.
    EXPECT_NEAR(SpeedDial::point(0.5, 66).x(), 106, 1e-9);
    // Radius 66 at the middle of the scale gives (106, 38), which puts the centre at (106, 104).
    EXPECT_NEAR(SpeedDial::point(0.5, 66).y(), 38, 1e-9);
    // The ends lie 120° either side of the top: 106 - 88 × sin 60° = 29.79 on the left and 106 +
    // 76.21 = 182.21 on the right. The whole scale therefore spans 240°.
    EXPECT_NEAR(SpeedDial::point(0, 88).x(), 29.79, 0.01);
    EXPECT_NEAR(SpeedDial::point(1, 88).x(), 182.21, 0.01);
    // The end of the arc is half a radius below the centre, 104 + 44 = 148, and 17 more makes 165.
    EXPECT_NEAR(SpeedDial::point(1, 88).y() + 17, 165, 0.01);
    EXPECT_EQ(SpeedDial::rampColors(Palette(ColorScheme::dark), true)[1], srgb(196, 107, 200));
    EXPECT_EQ(SpeedDial::rampColors(Palette(ColorScheme::light), false)[1], srgb(176, 75, 181));
}

// A value of 0 shows as a dash, except in a result, where it shows as "0" though the spoken text
// still says it was not measured. The rail is value / scale, 0 when the scale is zero or negative,
// and it is not capped at 1: 2000 on a scale of 1000 gives 2.
TEST(BenchTiles, ValueTextsAndSpokenValues)
{
    const struct {
        Mode mode;
        double value;
        double scale;
        const char* shown;
        const char* spoken;
        double rail;
    } cases[] = {
        {Mode::waiting, 0, 100, "\u2014", "not measured yet", 0},
        {Mode::result, 0, 100, "0", "not measured yet, average of 3 runs", 0},
        {Mode::measuring, 0, 100, "\u2014", "Measuring now. ", 0},
        {Mode::measuring, 1580, 1674, "1,580", "Measuring now. Average so far 1,580 megabytes per second", 1580.0 / 1674},
        {Mode::result, 1580, 1674, "1,580", "1,580 megabytes per second, average of 3 runs", 1580.0 / 1674},
        {Mode::result, 4.2, 0, "4.2", "4.2 megabytes per second, average of 3 runs", 0},
        {Mode::waiting, 900, -5, "900", "900 megabytes per second", 0},
        {Mode::result, 2000, 1000, "2,000", "2,000 megabytes per second, average of 3 runs", 2},
    };
    for (const auto& c : cases) {
        const BenchTile tile{0, c.value, c.scale, c.mode};
        EXPECT_EQ(tile.valueText(), c.shown) << c.value;
        EXPECT_EQ(tile.spokenValue(), c.spoken) << c.value;
        EXPECT_DOUBLE_EQ(tile.railFraction(), c.rail) << c.value;
    }
    // A preview tile has no figure to speak, so it speaks the test's subcaption instead.
    EXPECT_EQ((BenchTile{2, 0, 1, Mode::preview}).spokenValue(), BenchVerdict::tileSubcaption(2));
}

// Progress counts 12 steps, 3 runs of 4 tests. The test number in a phase is not its place in the
// run: test 1 comes first and test 0 second, so running(1, 0) has 4 + 1 = 5 tests done. Half of
// the sixth makes 5.5 / 12 overall and (1 + 0.5) / 4 = 0.375 for the second pip.
TEST(BenchRunning, FiguresAlongARun)
{
    const BenchRuns none;
    // The live pair is the average so far and the fraction of the current test. The fraction is
    // clamped, so 7 counts as 1 and gives (2 + 1) / 12. A phase that is not running is treated as
    // the first test of the first run: 0.6 / 12 = 0.05.
    const struct {
        const char* what;
        Phase phase;
        BenchmarkModel::Live live;
        double peak;
        std::optional<std::int64_t> ceiling;
        int done;
        double overall;
        std::array<double, 3> pips;
        std::array<Entry, 4> entries;
        const char* counts;
        const char* peakText;
        double top;
        double tileScale;
    } cases[] = {
        {"start", Phase::running(0, 1), {0, 0}, 0, 1674, 0, 0, {0, 0, 0},
         {Entry::measuring, Entry::next, Entry::next, Entry::next}, "0 of 12 tests done", "", 2000, 1674},
        {"run 1, sequential read half way", Phase::running(1, 0), {800, 0.5}, 900, 1000, 5, 5.5 / 12, {1, 0.375, 0},
         {Entry::done, Entry::measuring, Entry::next, Entry::next}, "5 of 12 tests done", "Peak 900\u00A0MB/s", 1200, 1000},
        {"the last test complete", Phase::running(2, 3), {90, 1}, 1560, std::nullopt, 11, 1, {1, 1, 1},
         {Entry::done, Entry::done, Entry::done, Entry::measuring}, "11 of 12 tests done", "Peak 1,560\u00A0MB/s", 2000, 2000},
        {"fraction out of range", Phase::running(0, 2), {10, 7}, 0, std::nullopt, 2, 3.0 / 12, {0.75, 0, 0},
         {Entry::done, Entry::done, Entry::measuring, Entry::next}, "2 of 12 tests done", "", 100, 100},
        {"not running: the first test", Phase::done(), {0, 0.6}, 0, std::nullopt, 0, 0.05, {0.15, 0, 0},
         {Entry::measuring, Entry::next, Entry::next, Entry::next}, "0 of 12 tests done", "", 100, 100},
    };
    for (const auto& c : cases) {
        const auto f = RunFigures::of(c.phase, c.live, c.peak, none, c.ceiling);
        EXPECT_EQ(f.done, c.done) << c.what;
        EXPECT_NEAR(f.overall, c.overall, 1e-12) << c.what;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(f.pips[std::size_t(i)], c.pips[std::size_t(i)], 1e-12) << c.what << " pip " << i;
        EXPECT_EQ(f.entries, c.entries) << c.what;
        EXPECT_EQ(f.counts, c.counts) << c.what;
        EXPECT_EQ(f.peak, c.peakText) << c.what;
        EXPECT_DOUBLE_EQ(f.dialTop, c.top) << c.what;
        // The tiles use the ceiling itself, 1000 under a dial that ends at 1200. Without a ceiling
        // they take the dial's top, as with the peak of 1560 and its 2000.
        EXPECT_DOUBLE_EQ(f.tileScale, c.tileScale) << c.what;
    }
    // Run and test numbers start at 0, so run 2 reads "Run 3 of 3". Progress includes the current
    // test's fraction and reaches 100 percent here, while the count of finished tests still says
    // 11.
    const auto last = RunFigures::of(Phase::running(2, 3), {90, 1}, 0, none, std::nullopt);
    EXPECT_EQ(last.runLine, "Run 3 of 3");
    EXPECT_EQ(last.progressValue, "100 percent");
    EXPECT_EQ(last.measuring, "Measuring random 4K write.");
}

// The invitation's texts, dial and Run button all come from the drive's summary: its link ceiling,
// free space and volume name.
TEST(BenchInvite, ContentForEachKindOfDrive)
{
    auto drive = BenchmarkTesting::thunderboltDrive();
    drive.space = FreeSpace{500'000'000'000, 1'000'000'000'000};
    auto c = InviteContent::of(drive);
    EXPECT_DOUBLE_EQ(c.dialMaximum, 2000);
    EXPECT_DOUBLE_EQ(c.sweepTarget, 1674);
    EXPECT_EQ(c.dialCaption, "Link ~1,674");
    EXPECT_EQ(c.spokenValue, "Ready. The link tops out near 1,674 megabytes per second.");
    EXPECT_EQ(c.connection, "This PCIe 3.0 \u00D72 link tops out near 1,674\u00A0MB/s, the orange mark on the dial. "
                            "Let\u2019s see how close it gets.");
    EXPECT_FALSE(c.reason);
    EXPECT_TRUE(c.runEnabled);
    // The word joiners (U+2060) around the dash and the no-break space before the unit belong to
    // the expected text; they hold the wear range together when the note wraps.
    EXPECT_EQ(c.safetyNote,
              "It writes one temporary 1\u00A0GB test file to \u201CStudio\u201D (macOS asks you to confirm it next), reads "
              "it back, then deletes it. That\u2019s about 3\u2060\u2013\u20604\u00A0GB of wear in all, with the random writes: a tiny "
              "fraction of the drive\u2019s rated life. It needs 2\u00A0GB free, and it never runs on a failing drive.");

    // 89 still fits a dial of 100 but 90 moves it to 120, so the dial keeps some room above the
    // ceiling. A ceiling of 0 gets the same general text as none, yet its sweep goes to 0 where a
    // missing ceiling sweeps to 80.
    const struct {
        const char* what;
        std::optional<std::int64_t> ceiling;
        double maximum;
        double sweep;
        bool fourTests;
    } ceilings[] = {{"none", std::nullopt, 100, 80, true}, {"80", 80, 100, 80, false}, {"89", 89, 100, 89, false},
                    {"90", 90, 120, 90, false},         {"0", 0, 100, 0, true},       {"2800", 2800, 4000, 2800, false}};
    for (const auto& k : ceilings) {
        auto shown = drive;
        shown.ceilingMBps = k.ceiling;
        const auto content = InviteContent::of(shown);
        EXPECT_DOUBLE_EQ(content.dialMaximum, k.maximum) << k.what;
        EXPECT_DOUBLE_EQ(content.sweepTarget, k.sweep) << k.what;
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the text begins with those words.
        EXPECT_EQ(content.connection.rfind("Four tests, 3 runs each", 0) == 0, k.fourTests) << k.what;
    }

    // Space and mounting decide the reason line; only an unmounted drive turns Run off.
    auto full = drive;
    // One byte under the 2 GB needed. The figure is rounded for display, so the reason reads "2 GB
    // free" although the space is too small; exactly 2,000,000,000 bytes below gives no reason.
    full.space = FreeSpace{1'999'999'999, 1'000'000'000'000};
    EXPECT_EQ(InviteContent::of(full).reason,
              "\u201CStudio\u201D has 2\u00A0GB free. Free some space, or pick another volume on this drive.");
    // Too little space leaves Run on, because another volume of the same drive can still be
    // picked.
    EXPECT_TRUE(InviteContent::of(full).runEnabled);
    full.space->free = 2'000'000'000;
    EXPECT_FALSE(InviteContent::of(full).reason);
    // Unknown free space is not treated as too little.
    full.space.reset();
    EXPECT_FALSE(InviteContent::of(full).reason);
    auto unnamed = drive;
    // Without a volume name the reason line falls back to "Studio SSD", and the safety note speaks
    // of a volume still to be picked.
    unnamed.volumeName.reset();
    unnamed.space = FreeSpace{1'000'000'000, 2'000'000'000};
    EXPECT_EQ(InviteContent::of(unnamed).reason,
              "\u201CStudio SSD\u201D has 1\u00A0GB free. Free some space, or pick another volume on this drive.");
    EXPECT_EQ(InviteContent::of(unnamed).safetyNote.rfind("It writes one temporary 1\u00A0GB test file to a volume on this "
                                                          "drive that you pick",
                                                          0),
              0u);
    auto unmounted = BenchmarkTesting::usbDrive();
    EXPECT_EQ(InviteContent::of(unmounted).reason, "Mount a volume on this drive first.");
    EXPECT_FALSE(InviteContent::of(unmounted).runEnabled);
}

// The wear the benchmark costs is one value, "3–4 GB": however narrow the
// card, its safety note never breaks a line inside it, at the dash or
// between the figures and their unit, in any of the languages tried.
TEST(BenchInvite, TheWearRangeStaysOnOneLine)
{
    for (const char* locale : {"en_US", "fr_FR", "ar_EG"}) {
        // Has to come before the range and the note are made, as both are worded in the locale in
        // force at that moment.
        TestSupport::ScopedLocale language(locale);
        const QString range = QString::fromStdString(BenchmarkModel::wearRange());
        const QString note = QString::fromStdString(InviteContent::of(BenchmarkTesting::thunderboltDrive()).safetyNote);
        const auto start = note.indexOf(range);
        // indexOf gives -1 when the note words the range differently; the line checks below would
        // then look at the wrong place.
        ASSERT_GE(start, 0) << locale;
        const auto end = start + range.size();
        const Qt::LayoutDirection direction = std::string(locale) == "ar_EG" ? Qt::RightToLeft : Qt::LeftToRight;
        for (int width = 120; width <= 720; width += 2) {
            QTextLayout layout(note, Fonts::system(12, FontWeight::regular));
            // This mode may break inside a word that is wider than the line, so the narrowest
            // width tried, 120, must still have room for the whole range.
            layout.setTextOption(Mirror::paragraph(direction, QTextOption::WrapAtWordBoundaryOrAnywhere));
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                // The width decides how much text the line takes, and so where the next
                // createLine() starts.
                line.setLineWidth(width);
                // A break inside the range shows as a line that starts after its first character
                // and before its end. A line that starts exactly at the range is fine.
                EXPECT_FALSE(line.textStart() > start && line.textStart() < end)
                    << locale << ", " << width << " pt: a line starts with \""
                    << note.mid(line.textStart(), end - line.textStart()).toStdString() << "\"";
            }
            layout.endLayout();
        }
    }
}

// ResultsFrame::at computes the whole picture from the runs, the verdict, the ceiling and a time
// in seconds, so any moment can be checked in any order. The verdict passed in must be made from
// the same runs and ceiling.
TEST(BenchResults, FramesOfTheShow)
{
    // The averages are 1580, 1407, 44 and 98. The best, 1580 of a possible 1674, is about 94
    // percent of the link and earns the top level.
    const auto jackpot = runsOf({{1571, 1580, 1589}, {1402, 1431, 1388}, {43, 45, 44}, {98, 104, 92}});
    const BenchVerdict verdict(jackpot, 1674, "PCIe 3.0 \u00D72", std::nullopt);
    ASSERT_EQ(verdict.level, BenchVerdict::Level::jackpot);
    const auto final = ResultsFrame::at(jackpot, verdict, 1674, infinity);
    EXPECT_DOUBLE_EQ(final.dialMaximum, 2000);
    EXPECT_DOUBLE_EQ(final.tileScale, 1674);
    EXPECT_DOUBLE_EQ(final.dialValue, verdict.best);
    EXPECT_DOUBLE_EQ(final.fade, 1);
    EXPECT_FALSE(final.ring);
    EXPECT_DOUBLE_EQ(final.ribbon.appear, 1);
    EXPECT_FALSE(final.ribbon.shine);
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(final.tiles[std::size_t(i)], jackpot.average(i));
    EXPECT_EQ(final.confettiPieces, 220);

    const auto early = ResultsFrame::at(jackpot, verdict, 1674, 0.04);
    EXPECT_DOUBLE_EQ(early.dialValue, 0);
    EXPECT_DOUBLE_EQ(early.fade, 0);
    // The needle slows as it nears its end: it covers 0.45 of its way between 0.30 s and 0.65 s,
    // but only 0.13 in the next 0.30 s.
    EXPECT_NEAR(ResultsFrame::at(jackpot, verdict, 1674, 0.30).needle, 0.38, 0.01);
    EXPECT_NEAR(ResultsFrame::at(jackpot, verdict, 1674, 0.65).needle, 0.83, 0.01);
    EXPECT_NEAR(ResultsFrame::at(jackpot, verdict, 1674, 0.95).needle, 0.96, 0.01);
    EXPECT_DOUBLE_EQ(ResultsFrame::at(jackpot, verdict, 1674, 0.65).fade, 0.5);
    // Tiles fill one after another, 0.08 s apart.
    const auto mid = ResultsFrame::at(jackpot, verdict, 1674, 0.3);
    // Each tile is compared as a share of its own average, since 1580 and 98 cannot be compared
    // directly. The fourth starts 3 × 0.08 = 0.24 s after the first and is still empty here.
    EXPECT_GT(mid.tiles[0] / jackpot.average(0), mid.tiles[3] / jackpot.average(3));
    EXPECT_DOUBLE_EQ(mid.tiles[3], 0);

    // Two tests with no ceiling: the speeds alone set the dial's top, 150, and the tiles share it.
    // A ceiling of 450 then gives a dial of 600 and tiles measured against 450.
    const auto gentle = runsOf({{121, 118, 126}, {97, 112, 104}});
    const BenchVerdict noCeiling(gentle, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_DOUBLE_EQ(ResultsFrame::at(gentle, noCeiling, std::nullopt, infinity).dialMaximum, 150);
    EXPECT_DOUBLE_EQ(ResultsFrame::at(gentle, noCeiling, std::nullopt, infinity).tileScale, 150);
    const BenchVerdict slowLink(gentle, 450, "USB 5 Gb/s", std::nullopt);
    EXPECT_DOUBLE_EQ(ResultsFrame::at(gentle, slowLink, 450, infinity).dialMaximum, 600);
    EXPECT_DOUBLE_EQ(ResultsFrame::at(gentle, slowLink, 450, infinity).tileScale, 450);

    // With nothing measured there is nothing to celebrate, even with a ceiling known; the times
    // tried include the moments when a better result has its effects.
    const BenchVerdict nothing(BenchRuns{}, 1674, std::nullopt, std::nullopt);
    for (const double t : {0.0, 1.3, 2.0, infinity}) {
        const auto frame = ResultsFrame::at(BenchRuns{}, nothing, 1674, t);
        EXPECT_FALSE(frame.ring) << t;
        EXPECT_DOUBLE_EQ(frame.glow, 0) << t;
        EXPECT_EQ(frame.confettiPieces, 0) << t;
    }
}

// A piece is worked out from its index and the total count alone. Below 100 pieces a single
// emitter throws them all; from 100 on the split is 40, 30 and 30 percent, so 220 gives 88, 66 and
// 66.
TEST(BenchmarkCelebration, ConfettiBursts)
{
    const auto emitters = [](int of) {
        std::array<int, 3> counts{};
        // The emitter's enum value is used as the array index, so the three values must stay 0, 1
        // and 2.
        for (int i = 0; i < of; ++i) ++counts[std::size_t(ConfettiPiece(i, of).emitter)];
        return counts;
    };
    EXPECT_EQ(emitters(72), (std::array<int, 3>{72, 0, 0}));
    EXPECT_EQ(emitters(99), (std::array<int, 3>{99, 0, 0}));
    EXPECT_EQ(emitters(100), (std::array<int, 3>{40, 30, 30}));
    EXPECT_EQ(emitters(220), (std::array<int, 3>{88, 66, 66}));
    // Past the dial's share the sides take turns, left first: 40 is the first such index of 100,
    // and 89 the second of 220, after the dial's 88.
    EXPECT_EQ(ConfettiPiece(40, 100).emitter, ConfettiPiece::Emitter::left);
    EXPECT_EQ(ConfettiPiece(89, 220).emitter, ConfettiPiece::Emitter::right);

    for (int i = 0; i < 220; ++i) {
        const ConfettiPiece piece(i, 220);
        if (piece.emitter == ConfettiPiece::Emitter::dial) {
            EXPECT_GE(piece.delay, 1.17);
            EXPECT_LT(piece.delay, 1.29);
        } else {
            // The sides begin 0.1 s after the dial's burst, and their last pieces start before
            // 1.49 s.
            EXPECT_GE(piece.delay, 1.27);
            EXPECT_LT(piece.delay, 1.49);
        }
        EXPECT_GE(piece.life, 1.9);
        EXPECT_LT(piece.life, 2.6);
        EXPECT_GE(piece.color, 0);
        EXPECT_LE(piece.color, 4);
        EXPECT_GE(std::abs(Confetti::tumble(piece, 0.7)), 0.15);
        EXPECT_FALSE(piece.path.isEmpty());
    }
    // The same index and count give the same piece.
    EXPECT_EQ(ConfettiPiece(0, 220).velocity, ConfettiPiece(0, 220).velocity);
    EXPECT_EQ(ConfettiPiece(0, 220).path, ConfettiPiece(0, 220).path);

    // No piece starts before 1.17 s, so none is in flight at 1.0 s.
    EXPECT_EQ((Confetti{220, 1.0, true, {}}).piecesInFlight(), 0);
    // At 1.2 s the side emitters have not begun, so counting the dial's pieces that have started
    // gives the whole number in flight.
    const Confetti early{220, 1.2, true, {}};
    int dialBefore = 0;
    for (int i = 0; i < 220; ++i) {
        const ConfettiPiece piece(i, 220);
        if (piece.emitter == ConfettiPiece::Emitter::dial && piece.delay < 1.2) ++dialBefore;
    }
    EXPECT_EQ(early.piecesInFlight(), dialBefore);
    // Keeps the comparison above from passing as 0 equal to 0.
    EXPECT_GT(dialBefore, 0);
    // The latest start, 1.49 s, plus the longest life, 2.6 s, ends before 4.09 s.
    EXPECT_EQ((Confetti{220, 5.0, true, {}}).piecesInFlight(), 0);
    EXPECT_EQ((Confetti{220, infinity, true, {}}).piecesInFlight(), 0);
    EXPECT_EQ((Confetti{0, 2.0, true, {}}).piecesInFlight(), 0);

    // Fading in over 0.06 s and out over the last 0.6 s.
    ConfettiPiece piece(3, 72);
    // Opacity goes by the piece's own age, not the show's time: 0.03 of 0.06 s is half way in, and
    // 0.3 s before the end of its life is half way out.
    EXPECT_NEAR(Confetti::opacity(piece, 0.03), 0.5, 1e-12);
    EXPECT_NEAR(Confetti::opacity(piece, piece.life - 0.3), 0.5, 1e-12);
    EXPECT_DOUBLE_EQ(Confetti::opacity(piece, piece.life + 1), 0);
    // A piece starts at its emitter and falls towards 201.6 pt/s.
    EXPECT_EQ(Confetti::position(piece, QPointF(10, 20), 0), QPointF(10, 20));
}

// The inset at the ends is 7 on a ribbon 120 wide but 5 on one 30 wide, so it shrinks with a
// narrow ribbon. Elements 2 and 5 are picked by their place in the path, so adding or reordering
// points changes what is compared.
TEST(BenchmarkCelebration, RibbonShape)
{
    EXPECT_EQ(PrizeRibbon::shape(QRectF(0, 0, 120, 24)).elementAt(2).x, 120 - 7);
    EXPECT_EQ(PrizeRibbon::shape(QRectF(0, 0, 30, 24)).elementAt(2).x, 30 - 5);
    EXPECT_EQ(PrizeRibbon::shape(QRectF(0, 0, 30, 24)).elementAt(5).x, 5);
}

// The card's texts and scales come from the saved record and a verdict made from it; each
// variation below changes a copy, so the first record stays as it is.
TEST(BenchmarkShareCard, Texts)
{
    SavedBenchmark saved;
    saved.driveKey = "nvme-SN-1";
    saved.driveName = "Studio SSD";
    saved.model = "Samsung SSD 980 PRO 2TB";
    saved.connection = "Thunderbolt";
    saved.link = "PCIe 3.0 \u00D72";
    saved.ceilingMBps = 1674;
    saved.date = Support::dateFromUnixSeconds(1'790'000'000);
    saved.runs = runsOf({{1571, 1580, 1589}, {1402, 1431, 1388}});
    EXPECT_EQ(BenchmarkShareCard::driveTitle(saved), "Samsung SSD 980 PRO 2TB");
    EXPECT_EQ(BenchmarkShareCard::connectionLine(saved), "Thunderbolt \u00B7 PCIe 3.0 \u00D72");
    const BenchVerdict jackpot(saved.runs, saved.ceilingMBps, saved.link, saved.date);
    EXPECT_EQ(BenchmarkShareCard::detailText(jackpot), "Sequential reads averaged 1,580\u00A0MB/s over 3 runs. The "
                                                       "connection is the limit here, not the drive.");
    EXPECT_DOUBLE_EQ(BenchmarkShareCard::tileScale(saved, jackpot), 1674);
    EXPECT_DOUBLE_EQ(BenchmarkShareCard::dialMaximum(saved, jackpot), 2000);

    // An empty model and both placeholder wordings count as no model, and the title falls back to
    // the drive's name.
    for (const char* unreported : {"", "Not reported", "Not reported by the enclosure"}) {
        auto hidden = saved;
        hidden.model = unreported;
        EXPECT_EQ(BenchmarkShareCard::driveTitle(hidden), "Studio SSD") << unreported;
    }
    // The connection already contains the link when case is ignored, so the line does not repeat
    // it.
    auto usb = saved;
    usb.connection = "USB 5 GB/s bridge";
    usb.link = "usb 5 gb/s";
    EXPECT_EQ(BenchmarkShareCard::connectionLine(usb), "USB 5 GB/s bridge");
    usb.link.reset();
    EXPECT_EQ(BenchmarkShareCard::connectionLine(usb), "USB 5 GB/s bridge");

    // Without a ceiling there is nothing to judge the speed against, so the text ends after the
    // average. An average of 4.2 still gets a tile scale of 100.
    auto slow = saved;
    slow.ceilingMBps.reset();
    slow.runs = runsOf({{4.1, 4.2, 4.3}, {3, 3, 3}});
    const BenchVerdict plain(slow.runs, slow.ceilingMBps, slow.link, slow.date);
    EXPECT_EQ(BenchmarkShareCard::detailText(plain), "Sequential reads averaged 4.2\u00A0MB/s over 3 runs.");
    EXPECT_DOUBLE_EQ(BenchmarkShareCard::tileScale(slow, plain), 100);

    // The reads average (1098 + 1152 + 1131) / 3 = 1127, about 67 percent of 1674, which is the
    // middle verdict.
    auto solid = saved;
    solid.runs = runsOf({{1098, 1152, 1131}, {905, 1002, 961}});
    const BenchVerdict good(solid.runs, solid.ceilingMBps, solid.link, solid.date);
    ASSERT_EQ(good.level, BenchVerdict::Level::solid);
    EXPECT_EQ(BenchmarkShareCard::detailText(good), "Sequential reads averaged 1,127\u00A0MB/s over 3 runs. That\u2019s a "
                                                    "good share of what the connection can carry.");

    // The second argument is the pixel scale: 2400 × 1350 at 2 is a card of 1200 × 675 points.
    const QImage image = BenchmarkShareCard::render({saved, "1.0 (1)", saved.date, true}, 2);
    EXPECT_EQ(image.size(), QSize(2400, 1350));
}

// A saved benchmark reads in its reader's language: the model the drive did
// not report, kept in Spanish, names no drive in French, and the card is
// titled with the drive's name; a placeholder name kept in English, the
// connection word and a link kept in Arabic are made again in the reader's. A
// link that names its connection ("USB 10 Gb/s" beside "USB") says it once.
TEST(BenchmarkShareCard, ASavedBenchmarkReadsInTheReadersLanguage)
{
    struct Case {
        const char* written;
        std::string model;
        std::string name;
        std::string connection;
        bool usbLink;
        const char* read;
        const char* title;
        // Null stands for the reader's own word for "External", looked up once the reading locale
        // is set.
        const char* line;
    };
    const Case cases[] = {
        {"es_ES", "Not reported by the enclosure", "Work", "USB", true, "fr_FR", "Work", "USB \u00B7 10\u00A0Gb/s"},
        {"en_US", "", "Internal drive", "Internal", false, "fr_FR", "Disque interne", "Interne"},
        {"ar_EG", "Not reported by the enclosure", "Work", "USB", true, "en_US", "Work", "USB \u00B7 10\u00A0Gb/s"},
        {"fr_FR", "WDC WD40EFRX-68N32N0", "Vault", "External", false, "ja_JP", "WDC WD40EFRX-68N32N0", nullptr},
        {"en_US", "Not reported by the enclosure", "Work", "USB", true, "ar_EG", "Work",
         "\u2067\u2068USB\u2069\u060C \u2067\u0661\u0660\u00A0\u2068Gb/s\u2069\u2069\u2069"},
    };
    for (const auto& c : cases) {
        SavedBenchmark saved;
        saved.driveKey = "disk4";
        saved.date = Support::dateFromUnixSeconds(1'790'000'000);
        saved.runs = runsOf({{410, 412, 414}, {380, 382, 384}});
        {
            // Lives only inside this block, so the strings are saved in the writer's language and
            // the locale is restored before the reader's is set.
            const TestSupport::ScopedLocale writer(c.written);
            // Placeholders are translated as they are saved; an empty model and a real model
            // number are kept as they are.
            saved.model = c.model.empty() || c.model.starts_with("WDC") ? c.model : text(c.model);
            // The placeholder name comes from DriveKit's texts, not from those used for the model
            // and connection, so it needs the qualified call.
            saved.driveName = c.name == "Internal drive" ? DriveKit::text(c.name) : c.name;
            saved.connection = c.connection == "USB" ? c.connection : text(c.connection);
            if (c.usbLink) saved.link = DriveKit::LinkInfo::usb(10'000'000'000).current;
        }
        // From here the record's strings are still in the writer's language, and the two calls
        // below must recognise them and word them anew.
        const TestSupport::ScopedLocale reader(c.read);
        const std::string where = std::string(c.written) + " read in " + c.read;
        EXPECT_EQ(BenchmarkShareCard::driveTitle(saved), c.title) << where;
        const std::string line = c.line ? c.line : text("External");
        EXPECT_EQ(BenchmarkShareCard::connectionLine(saved), line) << where;
    }
}
