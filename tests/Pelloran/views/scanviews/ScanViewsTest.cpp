/*
 * Tests the surface scan's user interface from the bottom up: the pure rules for layout, wording
 * and figures, then the globe's geometry and painting, then whole cards on a store. The pure tests
 * set the fields of a scan result by hand and compare what is derived from it. The card tests fill
 * in an environment with a scripted scan, make a store from it, click the card's buttons and let
 * the world run its queued work between looks. Some state outlives a test unless it is put back,
 * such as the picture used on share cards.
 */
#include "Pelloran/views/globe/GlobePainter.h"
#include "Pelloran/views/globe/ScanOrbit.h"
#include "Pelloran/rules/scan/ScanWording.h"
#include "Pelloran/views/scanviews/ScanDemo.h"
#include "Pelloran/views/scanviews/ScanGlobeView.h"
#include "Pelloran/views/scanviews/ScanStatsGrid.h"
#include "Pelloran/views/scanviews/SurfaceScanCard.h"
#include "Pelloran/views/share/ScanShareCard.h"
#include "Pelloran/views/share/ShareItem.h"

#include "DriveKit/scan/Tally.h"
#include "Pelloran/programs/snapshots/TextFitAudit.h"
#include "Pelloran/views/kit/PaintedText.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/kit/TextBlock.h"

#include "Pelloran/state/store/StoreWorld.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace Pelloran;
using DriveKit::ScanMap;
using DriveKit::SurfaceScan::Mode;
using DriveKit::SurfaceScan::Result;

namespace {

// Builds a quick scan's result from its counts alone. The map's second argument follows the
// planned reads up to 2048, so in these small scans a read and its region share one index: after
// 100 reads the last one is region 99. Time, bytes and region speeds stay unset until a test fills
// them in, and a test that touches the map must not pass withMap as false.
Result resultOf(std::int64_t done, std::int64_t planned, bool withMap = true)
{
    Result result(Mode::quick);
    result.readsPlanned = planned;
    result.readsDone = done;
    if (withMap) result.map = ScanMap(planned, std::min<std::int64_t>(planned, 2048));
    return result;
}

} // namespace

// The layout is worked out from three inputs only, so each row stands for a moment in the card's
// life without a store or a widget. The nine flags are given by position: a field added or moved
// in ScanCardLayout changes the meaning of every row here.
TEST(ScanCardLayout, FollowsTheStoresResultAndTask)
{
    struct Case {
        const char* name;
        std::optional<Result> result;
        // Reading alone does not make a scan: with no result, the row where it is true expects the
        // same layout as the idle row with a saved scan.
        bool reading;
        bool hasSaved;
        ScanCardLayout layout;
    };
    Result handingOver(Mode::quick); // a fresh result: no map yet
    Result ended = resultOf(2048, 2048);
    // A scan that ended with no read done goes back to the idle look. Against the idle row with a
    // saved scan only the last two flags swap, so the saved scan gives way although there is one.
    Result nothingRead = resultOf(0, 2048);
    nothingRead.stopped = "The enclosure refused the reads.";
    const std::vector<Case> cases{
        {"idle", std::nullopt, false, false, {false, false, false, false, true, false, true, false, false}},
        {"idle with a saved scan", std::nullopt, false, true, {false, false, false, false, true, false, true, true, false}},
        {"a health check holds the drive", std::nullopt, true, true, {false, false, false, false, true, false, true, true, false}},
        {"handing over", handingOver, true, true, {true, true, true, false, false, false, false, false, false}},
        {"scanning", resultOf(10, 2048), true, false, {true, false, true, false, false, false, false, false, false}},
        {"finished", ended, false, true, {true, false, false, true, true, true, false, false, false}},
        {"ended without a read", nothingRead, false, true, {false, false, false, false, true, false, true, false, true}},
    };
    for (const auto& c : cases) EXPECT_EQ(ScanCardLayout::make(c.result, c.reading, c.hasSaved), c.layout) << c.name;
}

// Calls the card's static rules directly, so no store, widget or running scan is needed.
TEST(SurfaceScanCard, EnclosureNotesStepLinesEstimatesAndBlocking)
{
    Result refused = resultOf(0, 2048);
    refused.stopped = "The enclosure refused the reads.";
    ASSERT_TRUE(SurfaceScanCard::enclosureNote(refused));
    EXPECT_EQ(SurfaceScanCard::enclosureNote(refused)->tone, NoticeTone::info);
    EXPECT_EQ(SurfaceScanCard::enclosureNote(refused)->advice, "The enclosure refused the reads.");
    // The same stop reason turns from information into a warning once the scan also names the
    // reads it stalled on, and the advice then goes on after the reason.
    Result stalled = refused;
    stalled.stalledOn = DriveKit::SurfaceScan::Reads{};
    ASSERT_TRUE(SurfaceScanCard::enclosureNote(stalled));
    EXPECT_EQ(SurfaceScanCard::enclosureNote(stalled)->tone, NoticeTone::warning);
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // beginning of the advice and leaves its later wording free.
    EXPECT_EQ(SurfaceScanCard::enclosureNote(stalled)->advice.rfind("The enclosure refused the reads. Some enclosures", 0), 0u);
    // A cancelled scan gets no note even though its stop reason is still set: the cancel flag is
    // weighed before the reason.
    Result cancelled = refused;
    cancelled.cancelled = true;
    EXPECT_FALSE(SurfaceScanCard::enclosureNote(cancelled));
    EXPECT_FALSE(SurfaceScanCard::enclosureNote(resultOf(0, 2048))) << "no stop reason";
    EXPECT_FALSE(SurfaceScanCard::enclosureNote(std::nullopt));

    EXPECT_EQ(SurfaceScanCard::stepLine(std::nullopt), "Unmounting the drive\u2026");
    EXPECT_EQ(SurfaceScanCard::stepLine(USBReadState(USBStep::waitingForAssignment)),
              "Waiting for you: follow the steps at the top right.");
    EXPECT_EQ(SurfaceScanCard::stepLine(USBReadState(USBStep::reading)), "Scanning the surface: 0%");
    // The second argument says that the drive is not answering; it replaces the percentage for the
    // same reading step.
    EXPECT_EQ(SurfaceScanCard::stepLine(USBReadState(USBStep::reading), true), "Waiting for the drive to answer\u2026");

    struct Estimate {
        std::int64_t bytes;
        std::optional<std::int64_t> ceiling;
        const char* text;
    };
    // The expected texts fit about 240 MB/s without a ceiling: 1,000,204,886,016 bytes take 4,168
    // s, or 69.5 min cut by rounding to 69, and the 4 TB drive takes 278 min, which is said as 5
    // h. With a ceiling of 1000 they fit about 400 MB/s: 5,001 s, or 83 min. The smallest drive
    // would need only 20 s at that speed and still says one minute.
    for (const auto& e : std::vector<Estimate>{{1'000'204'886'016, std::nullopt, "about 69 min"},
                                               {2'000'398'934'016, 1000, "about 83 min"},
                                               {4'000'787'030'016, std::nullopt, "about 5 h"},
                                               {8'004'304'896, 2000, "about 1 min"}}) {
        DriveSummary drive;
        drive.capacityBytes = e.bytes;
        drive.ceilingMBps = e.ceiling;
        EXPECT_EQ(ScanWording::estimateText(SurfaceScanCard::fullScanMinutes(drive)), e.text) << e.bytes;
    }

    using Kind = EjectState::Kind;
    // The first argument blocks a scan by itself. When it is false the eject state decides, and
    // only three of the five kinds tried here block.
    EXPECT_TRUE(SurfaceScanCard::scanBlocked(true, std::nullopt));
    EXPECT_FALSE(SurfaceScanCard::scanBlocked(false, std::nullopt));
    for (const auto kind : {Kind::ejected, Kind::mounting, Kind::mountFailed}) {
        EXPECT_TRUE(SurfaceScanCard::scanBlocked(false, EjectState{kind}));
    }
    for (const auto kind : {Kind::ejecting, Kind::refused}) EXPECT_FALSE(SurfaceScanCard::scanBlocked(false, EjectState{kind}));
}

TEST(ScanWording, ClockAndEstimates)
{
    struct Case {
        double value;
        const char* text;
    };
    // Seconds are rounded before they are split into hours and minutes: 3599.5 becomes 3600 and
    // reads 1:00:00, never 59:60. Negative time is held at zero.
    for (const auto& c : std::vector<Case>{{-5, "0:00"}, {245, "4:05"}, {3599.4, "59:59"}, {3599.5, "1:00:00"}, {3723, "1:02:03"}}) {
        EXPECT_EQ(ScanWording::clockText(c.value), c.text) << c.value;
    }
    // The change from minutes to hours is made on the unrounded value: 89.6 is still below 90 and
    // reads as 90 min, while 90 itself is 1.5 h and reads as 2 h. Anything short is raised to one
    // minute.
    for (const auto& c : std::vector<Case>{{0.3, "about 1 min"}, {89.4, "about 89 min"}, {89.6, "about 90 min"}, {90, "about 2 h"}}) {
        EXPECT_EQ(ScanWording::estimateText(c.value), c.text) << c.value;
    }
    EXPECT_EQ(ScanWording::speedText(1234), "1,234 MB/s");
    EXPECT_EQ(ScanWording::averageText(388), "average 388 MB/s");
}

TEST(ScanStatsGrid, CellsOfARunningAndAFinishedScan)
{
    // 1,000,000,000 bytes in 4 s give the 250 MB/s expected below. Two reads failed but only one
    // position is listed, so the last cell's 2 can come only from the count of failed reads.
    Result finished(Mode::quick);
    finished.readsPlanned = 10;
    finished.readsDone = 10;
    finished.bytesRead = 1'000'000'000;
    finished.seconds = 4;
    finished.failedReads = 2;
    finished.unreadable = {77};
    const auto ended = ScanStatsGrid::cells(finished, false);
    ASSERT_EQ(ended.size(), 5u);
    EXPECT_EQ(ended[1].value, "250 MB/s");
    EXPECT_EQ(ended[1].note, "on average");
    EXPECT_EQ(ended[2].label, "Took");
    EXPECT_EQ(ended[2].value, "0:04");
    EXPECT_EQ(ended[2].note, "Quick scan");
    EXPECT_FALSE(ended[3].alert);
    EXPECT_EQ(ended[4].value, "2");
    EXPECT_TRUE(ended[4].alert);

    // 100 reads in 50 s are half a second each; the 900 left need 450 s, or 7.5 min, which is
    // rounded to 8.
    Result running = resultOf(100, 1000);
    running.seconds = 50;
    const auto live = ScanStatsGrid::cells(running, true);
    EXPECT_EQ(live[2].label, "Time left");
    EXPECT_EQ(live[2].value, "about 8 min");
    EXPECT_EQ(live[2].note, "0:50 so far");
    // A running scan's speed is that of its last read's region in the map, not bytes over time.
    // The region is still unmarked here, so the figure is zero.
    EXPECT_EQ(live[1].value, "0 MB/s") << "the last read's region has no speed";
    // Waiting for its drive: no speed and no time left; the average and the time so far stay.
    running.map->mark(99, ScanMap::State::fine, 126);
    // 5,000,000,000 bytes over 50 s average 100 MB/s, set apart from the region's 126 so that the
    // two sources cannot be mistaken for each other.
    running.bytesRead = 5'000'000'000;
    const auto waiting = ScanStatsGrid::cells(running, true, true);
    EXPECT_EQ(ScanStatsGrid::cells(running, true)[1].value, "126 MB/s");
    EXPECT_EQ(waiting[1].value, "\u2014");
    EXPECT_EQ(waiting[1].note, "average 100 MB/s");
    EXPECT_EQ(waiting[2].value, "\u2014");
    EXPECT_EQ(waiting[2].note, "0:50 so far");
    EXPECT_EQ(ScanStatsGrid::cells(running, false, true), ScanStatsGrid::cells(running, false)) << "an ended scan waits for nothing";
    // No time left can be told at either end: with no read done there is no pace to go by, and
    // with all of them done nothing remains.
    for (auto stopped : {resultOf(0, 1000), resultOf(1000, 1000)}) {
        stopped.seconds = 5;
        EXPECT_EQ(ScanStatsGrid::cells(stopped, true)[2].value, "\u2014");
    }
    // A stop reason takes the time left away even though 900 reads remain and the pace is known.
    running.stopped = "Stopped.";
    EXPECT_EQ(ScanStatsGrid::cells(running, true)[2].value, "\u2014");
}

// Each figure's label stands whole in its cell, in every language: at the
// width the scan card gives the grid beside its globe (a page's 808 points,
// less the card's padding, the globe and the gap after it), a label wider
// than its cell («GESCHWINDIGKEIT») is set smaller, never cut short; so are
// the labels of the usage cards under it.
TEST(ScanStatsGrid, ItsLabelsStandWholeInEveryLanguage)
{
    // This comes to 412 points. The card's measures are written out again here, so a change to its
    // padding, globe or gap must be made here too, or the test checks a width the card no longer
    // gives.
    constexpr int cardColumn = 808 - 2 * 20 - 330 - 26;
    Result running = resultOf(100, 1000);
    running.seconds = 50;
    for (const char* locale : {"en_US", "de_DE", "es_ES", "fr_FR", "ja_JP", "ko_KR", "zh_Hans", "hi_IN", "th_TH", "ar_EG"}) {
        TestSupport::ScopedLocale language(locale);
        for (const bool live : {true, false}) {
            ScanStatsGrid grid(running, live, ColorScheme::light);
            grid.resize(cardColumn, grid.sizeHint().height());
            QStringList labels;
            // The label goes through the same caption styling as the painted one, since the raw
            // text may differ from what is drawn, for example in its case.
            for (const auto& cell : ScanStatsGrid::cells(running, live)) labels << PaintedText::caption(cell.label);
            // Compared without spaces: a label of several words may be drawn a word at a time.
            QString drawn;
            for (const auto& run : TextFitAudit::drawn(grid)) drawn += QString(run.text).remove(QLatin1Char(' '));
            for (const QString& label : labels) {
                EXPECT_TRUE(drawn.contains(QString(label).remove(QLatin1Char(' ')))) << locale << (live ? ", live: " : ", ended: ") << label.toStdString() << " in "
                                                   << drawn.toStdString();
            }
            // A shortened text ends in an ellipsis. The check runs over everything the grid draws,
            // so a value or a note that is cut short fails it as well.
            EXPECT_FALSE(drawn.contains(QChar(0x2026))) << locale << ": " << drawn.toStdString();
        }
        // The usage cards under the grid while a scan runs, the same way.
        ScanUsageView usage(ScanUsage{}, ColorScheme::light);
        usage.resize(cardColumn, usage.sizeHint().height());
        QString drawn;
        for (const auto& run : TextFitAudit::drawn(usage)) drawn += QString(run.text).remove(QLatin1Char(' '));
        // The labels are looked up while the scoped language is still in force; outside this loop
        // they would come back in another one.
        for (const char* key : {"scan.cpu", "scan.memory"}) {
            const QString label = PaintedText::caption(text(key)).remove(QLatin1Char(' '));
            EXPECT_TRUE(drawn.contains(label)) << locale << ": " << label.toStdString() << " in " << drawn.toStdString();
        }
    }
}

TEST(ScanStatsGrid, SparklineAndUsage)
{
    // The newest value sits at the right edge and older ones step left by one of the 59 gaps
    // between 60 places: 120 / 59 = 2.034, so the value before it is at 117.966. A single value
    // makes no line and gives no points.
    const auto two = Sparkline::points({1, 2}, 20, 60, QSizeF(120, 26));
    ASSERT_EQ(two.size(), 2u);
    EXPECT_NEAR(two[0].x(), 117.966, 0.01);
    EXPECT_DOUBLE_EQ(two[1].x(), 120);
    EXPECT_TRUE(Sparkline::points({5}, 20, 60, QSizeF(120, 26)).empty());
    // The vertical range keeps one point free at the top and bottom of the 26: a value of 0 lies
    // at 25, and 50, above the scale's top of 20, is held at 1.
    const auto top = Sparkline::points({50, 0}, 20, 60, QSizeF(120, 26));
    EXPECT_DOUBLE_EQ(top[0].y(), 1) << "above the top: at the top edge";
    EXPECT_DOUBLE_EQ(top[1].y(), 25);

    ScanUsage usage;
    EXPECT_EQ(ScanUsageView::cpuText(usage), "\u2014");
    usage.append(3.4, 100'000'000);
    EXPECT_EQ(ScanUsageView::cpuText(usage), "3.4%");
    usage.append(5, 100'000'000);
    // The processor's scale stays at 20 while the highest reading is 12 and grows only when 35
    // passes it. The memory scale leaves room above its highest reading: 300,000,000 times 1.3 is
    // 390,000,000.
    usage.append(12, 300'000'000);
    EXPECT_EQ(ScanUsageView::cpuTop(usage), 20);
    EXPECT_EQ(ScanUsageView::memoryTop(usage), 390'000'000);
    usage.append(35, 1);
    EXPECT_EQ(ScanUsageView::cpuTop(usage), 35);
}

TEST(ScanGlobeModel, OrbitItemsLinksAndReferenceSpeed)
{
    using Item = ScanOrbitItems::Item;
    // Four neighbouring regions stay single items, each linked to the next. A fifth merges them
    // all into one item that covers 10 to 14, with its regions in ascending order although 14 was
    // given first, and one item has nothing to link to.
    EXPECT_EQ(ScanOrbitItems::items({10, 11, 12, 13}, 2048),
              (std::vector<Item>{{10, 10, {10}}, {11, 11, {11}}, {12, 12, {12}}, {13, 13, {13}}}));
    EXPECT_EQ(ScanOrbitItems::links(ScanOrbitItems::items({10, 11, 12, 13}, 2048), 2048),
              (std::vector<std::pair<std::int64_t, std::int64_t>>{{10, 11}, {11, 12}, {12, 13}}));
    const auto merged = ScanOrbitItems::items({14, 10, 11, 12, 13}, 2048);
    EXPECT_EQ(merged, (std::vector<Item>{{10, 14, {10, 11, 12, 13, 14}}}));
    EXPECT_TRUE(ScanOrbitItems::links(merged, 2048).empty());
    // 183 is near 122, but too far from the group's first: two groups, four single items.
    EXPECT_EQ(ScanOrbitItems::items({0, 61, 122, 183}, 2048).size(), 4u);
    // Links go by the distance between neighbours and not by group: 122 and 183 are 61 apart and
    // are joined although they fall in different groups.
    EXPECT_EQ(ScanOrbitItems::links(ScanOrbitItems::items({0, 61, 122, 183}, 2048), 2048).size(), 3u);

    // The regions get speeds 1 to 20 and the reference is 19, not the maximum, so a single fastest
    // region does not set the scale. A map with no region read gives 0.
    ScanMap map(20, 20);
    for (int i = 0; i < 20; ++i) map.mark(i, ScanMap::State::fine, i + 1);
    EXPECT_EQ(ScanOrbitItems::referenceSpeed(map), 19);
    EXPECT_EQ(ScanOrbitItems::referenceSpeed(ScanMap(5, 5)), 0);

    ScanOrbit orbit;
    // A place, once given, is kept: the second call for region 3 passes other values and must not
    // move it, or an item would jump on the globe as later frames ask again.
    orbit.place(3, 1.0, std::nullopt, std::nullopt);
    const auto first = orbit.places.at(3);
    orbit.place(3, 2.0, 5.0, std::nullopt);
    EXPECT_EQ(orbit.places.at(3).angle, first.angle) << "placed once";
    orbit.place(4, 1.0, 2.0, 99); // the donor has no place: a fresh one
    EXPECT_EQ(orbit.quiet.count(4), 0u);
    EXPECT_GE(orbit.places.at(4).share, 0.89);
    EXPECT_LE(orbit.places.at(4).share, 0.95);
}

TEST(ScanGlobeView, HeadHoverAndTexts)
{
    // The head is the next region to read: with reads 0 to 99 done it is 100. It exists only while
    // the scan runs and has reads left.
    auto running = resultOf(2048, 2048);
    EXPECT_EQ(ScanGlobeView::head(running, true), std::nullopt) << "every read done: no head";
    running.readsDone = 100;
    EXPECT_EQ(ScanGlobeView::head(running, true), 100);
    EXPECT_EQ(ScanGlobeView::head(running, false), std::nullopt);

    // Both (3, 4) and (-3, 4) are 5 points away, so the larger third value, 0.5 against 0.0,
    // decides. The reach of 10 points is inclusive and is tested before that value: the particle
    // at 10.01 is out although its 1 is the largest.
    const std::vector<ScanGlobe::Projected> points{{10, 0, 0.2}, {0, 10.01, 1}, {3, 4, 0.0}, {-3, 4, 0.5}};
    EXPECT_EQ(ScanGlobeView::nearestParticle(QPointF(0, 0), points), 3u) << "the deeper of two at 5 points";
    EXPECT_EQ(ScanGlobeView::nearestParticle(QPointF(0, 0), {{10, 0, 0}}), 0u) << "exactly 10 points away";
    EXPECT_EQ(ScanGlobeView::nearestParticle(QPointF(0, 0), {{0, 10.01, 1}}), std::nullopt);

    EXPECT_EQ(ScanGlobeView::findingText(ScanMap::State::slow, 12), "A slow read \u00b7 12 MB/s");
    // Nothing planned reads as 0%, so the percentage must not divide by the planned count
    // unchecked.
    EXPECT_EQ(ScanGlobeView::accessibilityText(resultOf(0, 0)), "Surface scan map: 0% read, slow reads: 0, unreadable: 0");
}

// Every painted frame of a running scan with problems: particles, glows and
// bolts stay inside the canvas's neighbourhood, and a frame that does not
// animate stands still.
TEST(GlobePainter, FramesOfAScanWithProblems)
{
    DriveKit::SurfaceScan::Tally tally(Mode::quick, 1'000'000, 512, 2048, 2048);
    // Reads 700 to 707 return no bytes and count as unreadable; reads 300 to 302 take 0.7 s where
    // the others take a millisecond, which makes them slow. Stopping at 1500 of 2048 leaves
    // regions that are still unread.
    for (std::int64_t read = 0; read < 1500; ++read) {
        const bool unreadable = read >= 700 && read < 708;
        tally.record(read, static_cast<std::uint64_t>(read), unreadable ? std::nullopt : std::optional<std::int64_t>(65536),
                     read >= 300 && read < 303 ? 0.7 : 0.001);
    }
    const auto result = tally.result();
    // The motion is kept across all frames: flights under way and glows already landed carry over
    // from one to the next. A new one for each frame would never let a flight land.
    GlobeMotion motion(1);
    // 660 pixels at a ratio of 2 are the 330 by 330 points that the frame is painted in.
    QImage image(660, 660, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // Ninety frames at thirty a second cover just under three seconds, which must be enough for
    // all eight unreadable regions to land in their glow.
    for (int frame = 0; frame < 90; ++frame) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        ScanGlobeView::paintFrame(painter, QSizeF(330, 330), frame / 30.0, result, true, true, true, ColorScheme::dark, motion);
    }
    ASSERT_EQ(motion.glows.size(), 1u) << "the eight unreadable regions merged";
    EXPECT_EQ(motion.glows.front().landed, 8);
    EXPECT_TRUE(motion.glows.front().unreadable);
    EXPECT_EQ(motion.projected.size(), 2048u);
    for (const auto& point : motion.projected) {
        EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y));
        // The canvas is 330 points wide, with 10 more allowed on each side; for the vertical place
        // only a finite number is asked.
        EXPECT_GE(point.x, -10);
        EXPECT_LE(point.x, 340);
    }

    GlobeMotion still(1);
    const GlobePainter painter(ScanGlobeView::globe(2048), *result.map, std::nullopt, GlobeColors::forScheme(ColorScheme::light),
                               false);
    painter.advance(still, QPointF(165, 165), 165, 0);
    // This is a copy, because the next call to advance writes the projected points anew. Ten
    // seconds pass between the two calls, so any turning would show.
    const auto first = still.projected;
    painter.advance(still, QPointF(165, 165), 165, 10);
    EXPECT_EQ(still.projected.front().x, first.front().x) << "a globe that does not animate stands still";
    EXPECT_TRUE(still.flights.empty());
}

// A shared scan card shows the scan's globe once the application asks for it;
// before, the scan's map as a strip.
TEST(ScanGlobeView, DrawsTheGlobeOnShareCards)
{
    DriveSummary drive;
    drive.name = "Archive";
    drive.model = "WDC WD40EFRX";
    Result result = resultOf(2048, 2048);
    result.failedReads = 1;
    result.unreadable = {4096};
    result.map->mark(1000, ScanMap::State::unreadable, std::nullopt);
    const SavedScan saved = SavedScan::of(drive, {drive}, Support::Date{} + std::chrono::seconds(1'800'000'000), result);
    // The lambda returns a string, so it cannot use the ASSERT macros, which return nothing. On
    // failure it records the error and hands back an empty string, which the check on the globe
    // below catches.
    const auto cardImage = [&saved] {
        const auto item = ShareItem::surfaceScan(saved);
        EXPECT_TRUE(item);
        const auto file = item ? item->file(ShareOptions{ShareFormat::png, false}) : std::nullopt;
        EXPECT_TRUE(file);
        return file ? file->data : std::string();
    };
    const std::string strip = cardImage();
    // This sets the picture for share cards in general and not for one card, so the strip has to
    // be drawn before it.
    ScanGlobeView::drawOnShareCards();
    const std::string globe = cardImage();
    // Puts the default picture back for the tests that follow in the same process. It stands
    // before the first ASSERT, so a failure there cannot leave the globe in place.
    ScanShareCard::setPicture({});
    ASSERT_FALSE(globe.empty());
    // The size is passed along because PNG data holds zero bytes, at which a plain C string would
    // end.
    const QImage image = QImage::fromData(QByteArray(globe.data(), static_cast<qsizetype>(globe.size())), "PNG");
    EXPECT_EQ(image.size(), QSize(2400, 1350));
    EXPECT_NE(globe, strip);
    std::filesystem::create_directories("renders");
    std::ofstream("renders/scan-card-globe.png", std::ios::binary) << globe;
}

TEST(ScanDemo, SimulatedReads)
{
    // A simulated read depends only on its index, which lets single reads be pinned to exact
    // figures.
    const auto first = ScanDemo::simulatedRead(0);
    EXPECT_DOUBLE_EQ(first.mbps, 423.0);
    EXPECT_FALSE(first.unreadable || first.slow);
    EXPECT_NEAR(ScanDemo::simulatedRead(1).mbps, 448.874, 1e-9);
    for (const std::int64_t read : {726'719, 727'305}) {
        EXPECT_TRUE(ScanDemo::simulatedRead(read).unreadable) << read;
        EXPECT_EQ(ScanDemo::readSeconds(ScanDemo::simulatedRead(read)), 2.0);
    }
    // Slow is a mark on the read and not a low speed: its speed stays at 423 or more, yet it takes
    // a fixed 0.6 s. An unreadable read takes a fixed 2 s.
    const auto slow = ScanDemo::simulatedRead(30'279);
    EXPECT_TRUE(slow.slow);
    EXPECT_GE(slow.mbps, 423);
    EXPECT_EQ(ScanDemo::readSeconds(slow), 0.6);
    // The speed drops between two neighbouring reads: 449,315 is still fast and 449,316 is in the
    // slow stretch, which still holds at 488,386. By 586,064 the speed has partly recovered.
    EXPECT_GE(ScanDemo::simulatedRead(449'315).mbps, 423);
    EXPECT_LE(ScanDemo::simulatedRead(449'316).mbps, 275);
    EXPECT_LE(ScanDemo::simulatedRead(488'386).mbps, 275);
    EXPECT_GE(ScanDemo::simulatedRead(586'064).mbps, 300);
    EXPECT_LE(ScanDemo::simulatedRead(586'064).mbps, 340);
    // Only the exact argument starts the demonstration; a value after it or other letter case does
    // not.
    EXPECT_TRUE(ScanDemo::isLaunch({"pelloran", "--demo-scan"}));
    EXPECT_FALSE(ScanDemo::isLaunch({"pelloran", "--demo-scan=1", "--DEMO-SCAN"}));
}

// A whole run of the demonstration: the statistics a user sees at its end.
TEST(ScanDemo, ARunEndsWithTheSimulatedDrivesFigures)
{
    ScanDemoView view(ColorScheme::dark, {});
    // The steps are made by hand, so the run needs no waiting. Exactly this many must end it, and
    // the 21:32 below is the simulated scan's time.
    for (int step = 0; step < ScanDemo::stepsPerRun; ++step) view.step();
    EXPECT_FALSE(view.running());
    const auto& result = view.result();
    EXPECT_EQ(result.readsDone, ScanDemo::readsPlanned);
    // This is 976,771 times 524,288 bytes.
    EXPECT_EQ(result.bytesRead, 512'109'314'048u);
    EXPECT_EQ(result.slowReads, 5);
    EXPECT_EQ(result.unreadableCount(), 2);
    const auto cells = ScanStatsGrid::cells(result, false);
    EXPECT_EQ(cells[1].value, "397 MB/s");
    EXPECT_EQ(cells[2].value, "21:32");
}

namespace {

// The store's look-up of a drive by name that finds only this one.
std::function<std::optional<DriveKit::Drive>(const std::string&)> findsOnly(const DriveSummary& drive)
{
    // The name is captured by value, so the returned function may outlive the drive it was made
    // from.
    return [bsdName = drive.bsdName](const std::string& name) -> std::optional<DriveKit::Drive> {
        if (name != bsdName) return std::nullopt;
        DriveKit::Drive found;
        found.bsdName = name;
        return found;
    };
}

} // namespace

// The card on a store whose hand-over is scripted: Quick scan shows the drive
// scanning at once, the scan's end shows its sentences and Done, and Done
// goes back to the buttons with the saved scan's row.
TEST(SurfaceScanCard, FollowsAScanFromTheButtonsToTheSavedScan)
{
    StoreWorld::World world;
    auto env = world.environment();
    auto drive = StoreWorld::usbDrive("archive", "0x1100-1000");
    env.findDrive = findsOnly(drive);
    Result final = resultOf(2048, 2048);
    final.failedReads = 1;
    final.unreadable = {4096};
    final.map->mark(1000, ScanMap::State::unreadable, std::nullopt);
    // Stands in for the hand-over: it reports one step and one partial result, then returns the
    // final one. It captures the final result by reference, so that must outlive the scan. All of
    // the environment is set before the store is made from it.
    env.scanOverUSB = [&](const DriveKit::Drive&, const std::string&, bool, bool, Mode, std::function<void(USBStep)> onStep,
                          std::function<void(const Result&)> progress, std::stop_token) {
        onStep(USBStep::reading);
        progress(resultOf(500, 2048));
        return USBHealth::ScanOutcome{final, true};
    };
    auto log = std::make_shared<ScanLog>(nullptr);
    env.scanLog = log;
    world.attached = {drive};
    world.usbAccess = true;
    DriveStore store(env, false);
    world.refresh(store);

    SurfaceScanCard card(store, drive, ColorScheme::light);
    EXPECT_EQ(card.layout(), ScanCardLayout::make(std::nullopt, false, false));
    // The click only starts the scan; the scripted hand-over has not reported yet. What the card
    // shows now comes from the store's fresh result, which has no map.
    card.quickButton()->click();
    EXPECT_TRUE(card.layout().showsGlobe);
    EXPECT_TRUE(card.layout().awaitsMap) << "no map before the hand-over reports";
    EXPECT_TRUE(card.layout().running);
    EXPECT_FALSE(card.quickButton()->isEnabled());

    // Runs the queued work to its end, so the partial report and the final result have both passed
    // before the next look.
    world.settle();
    EXPECT_TRUE(card.layout().afterScan);
    EXPECT_TRUE(card.layout().showsSentences);
    // The scan is in the log before Done is pressed: Done only clears the store's current scan,
    // and the row for the saved one then appears.
    ASSERT_TRUE(log->lastScan(drive, store.allDrives()).has_value());
    card.doneButton()->click();
    EXPECT_TRUE(card.layout().showsLastScan);
    EXPECT_TRUE(card.quickButton()->isEnabled());
    EXPECT_FALSE(store.usbScan(drive).has_value());
    // The last-scan row offers the saved scan to the share panel.
    const auto shares = card.findChildren<QWidget*>("share");
    ASSERT_EQ(shares.size(), 1);
}

// A running scan whose drive stops answering sends no report: once no read
// has finished for a while, the card says it waits for the drive, above
// figures that show no speed or time left, and not the last ones frozen.
TEST(SurfaceScanCard, SaysWhenTheScanWaitsForItsDrive)
{
    StoreWorld::World world;
    auto env = world.environment();
    auto drive = StoreWorld::usbDrive("archive", "0x1100-1000");
    env.findDrive = findsOnly(drive);
    struct Look {
        bool lineShown;
        std::string line;
        std::string speed;
        std::string timeLeft;
    };
    std::vector<Look> looks;
    // The scripted scan needs the card, but the card needs the store, which needs the script. The
    // pointer breaks the circle and must be set before the click.
    SurfaceScanCard* card = nullptr;
    // A failed ASSERT leaves only this lambda and not the test; the count of looks checked at the
    // end catches a look that was not taken.
    const auto look = [&] {
        const auto* line = card->findChild<QLabel*>("scanStepLine");
        const auto* grid = card->findChild<ScanStatsGrid*>("scanStatsGrid");
        ASSERT_TRUE(line && grid);
        const auto cells = grid->shownCells();
        // The card itself is never shown, so plain visibility would be false for all its children.
        // This asks whether the line would be seen if the card were.
        looks.push_back(Look{line->isVisibleTo(card), line->text().toStdString(), cells[1].value, cells[2].value});
    };
    env.scanOverUSB = [&](const DriveKit::Drive&, const std::string&, bool, bool, Mode, std::function<void(USBStep)> onStep,
                          std::function<void(const Result&)> progress, std::stop_token) {
        onStep(USBStep::reading);
        // Fifty reads in 5 s leave 1,998 at a tenth of a second, about 200 s, so there is a time
        // left to show. The average is only about 5 MB/s, so the 126 expected later can come only
        // from the region marked here.
        Result report = resultOf(50, 2048);
        report.seconds = 5;
        report.bytesRead = 50 * 524288;
        report.map->mark(49, ScanMap::State::fine, 126);
        progress(report);
        // The report reaches the card through the queue, so it is drained before the first look.
        // Both looks are taken inside the scripted scan, while the store still counts it as
        // running.
        world.queue.drain();
        look();
        // Moves the world's clock on by the quiet time with no new report, which is all that
        // should bring up the waiting line.
        world.advance(DriveStore::scanQuietSeconds);
        look();
        return USBHealth::ScanOutcome{Support::failure(USBHealth::Error(USBHealth::Failure::of(USBHealth::Failure::Kind::cancelled))),
                                      true};
    };
    world.attached = {drive};
    world.usbAccess = true;
    DriveStore store(env, false);
    world.refresh(store);
    SurfaceScanCard shown(store, drive, ColorScheme::light);
    card = &shown;
    shown.quickButton()->click();
    world.settle();
    ASSERT_EQ(looks.size(), 2u);
    EXPECT_FALSE(looks[0].lineShown) << "reads are coming";
    EXPECT_EQ(looks[0].speed, "126 MB/s");
    EXPECT_NE(looks[0].timeLeft, "\u2014");
    EXPECT_TRUE(looks[1].lineShown);
    EXPECT_EQ(looks[1].line, "Waiting for the drive to answer\u2026");
    EXPECT_EQ(looks[1].speed, "\u2014");
    EXPECT_EQ(looks[1].timeLeft, "\u2014");
}

// Beside Cancel the card says where a running scan stays seen with the
// window closed, and only that: on this computer the tray, and the dock where
// a dock shows Pelloran's entry; without a tray icon closing the window quits,
// so it says nothing of the kind.
TEST(SurfaceScanCard, SaysOnlyWhereTheRunningScanStaysSeen)
{
    // The expected sentences name the tray and the dock, so the host's wording is fixed for the
    // length of the test.
    const TestSupport::ScopedWording host(Support::Wording::host);
    StoreWorld::World world;
    auto env = world.environment();
    const auto drive = StoreWorld::usbDrive("archive", "0x1100-1000");
    world.attached = {drive};
    world.usbAccess = true;
    DriveStore store(env, false);
    world.refresh(store);

    struct Case {
        SurfaceScanCard::ProgressPlaces places;
        std::optional<std::string> said;
    };
    const std::vector<Case> cases{
        {{true, true},
         "The scan keeps going if you close the window. Its progress is in the tray and on Pelloran's icon in the dock."},
        {{true, false}, "The scan keeps going if you close the window. Its progress is in the tray."},
        {{false, true}, std::nullopt},
    };
    for (const auto& c : cases) {
        SurfaceScanCard card(store, drive, ColorScheme::light, nullptr, c.places);
        // Looking a child up by name finds hidden ones too, so no scan has to be running. Where
        // there is nothing to say, the line is not made at all, and its absence is compared as an
        // empty value.
        const auto* line = card.findChild<TextBlock*>("scanKeepsGoing");
        EXPECT_EQ(line ? std::optional<std::string>(line->text().toStdString()) : std::nullopt, c.said)
            << c.places.inTray << c.places.onLauncher;
    }
}
