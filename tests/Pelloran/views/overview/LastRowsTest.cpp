/*
 * Exercises the two overview rows that recall a drive's last benchmark and last scan, from their
 * wording to their painted look. Two builders make records with fixed names, dates and figures,
 * and each test varies just the values it is about. Wording is checked through static functions
 * that need no widget; the widget checks then build a row and find its parts by object name. Both
 * rows take callbacks for parts built elsewhere, such as the share control, and leave those parts
 * out when no callback is given. The last two tests lay the rows out and paint them without
 * opening a window.
 */
#include "Pelloran/views/overview/LastBenchmarkRow.h"
#include "Pelloran/views/overview/LastScanRow.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/benchmark/BenchVerdict.h"
#include "Pelloran/rules/benchmark/BenchmarkMark.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/views/overview/PlainLine.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Pelloran/RenderChecks.h"
#include "Support/IsoDate.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLayout>

using namespace Pelloran;
using PhaseCase = BenchmarkModel::Phase::Case;
using DriveKit::SurfaceScan::Mode;

namespace {

// The outer list is ordered: reads first, then writes, each holding the MB/s of its single runs.
// The ceiling is in the same unit, so 1598 against 1700 gives a share of 94%. Passing nullopt
// stands for a link whose ceiling is unknown.
SavedBenchmark saved(std::vector<std::vector<double>> lists, std::optional<std::int64_t> ceiling)
{
    SavedBenchmark benchmark;
    benchmark.driveKey = "S1";
    benchmark.driveName = "Backup";
    benchmark.model = "Samsung SSD 870";
    benchmark.connection = "USB";
    benchmark.link = "USB 10 Gb/s";
    benchmark.ceilingMBps = ceiling;
    // The parse result is dereferenced unchecked, so the literal has to stay a valid ISO date. Its
    // 14:14 UTC is the "2:14" looked for in the header.
    benchmark.date = *Support::parseIsoDate("2026-10-07T14:14:00Z");
    benchmark.runs = BenchRuns::fromLists(lists);
    return benchmark;
}

// Only the mode, the two kinds of failure and the number of finished reads vary; the other figures
// stay fixed even when readsDone is 0. Failed reads and unreadable sectors are separate inputs
// because either alone must turn the details into a warning.
SavedScan scan(Mode mode, std::int64_t failed, std::vector<std::uint64_t> unreadable, std::int64_t readsDone)
{
    SavedScan saved;
    saved.driveKey = "S1";
    saved.driveName = "Backup";
    saved.model = "Samsung SSD 870";
    saved.date = *Support::parseIsoDate("2026-10-11T14:02:00Z");
    saved.result = DriveKit::SurfaceScan::Result(mode);
    saved.result.readsPlanned = 2048;
    saved.result.readsDone = readsDone;
    saved.result.bytesRead = 1'000'000'000;
    saved.result.failedReads = failed;
    saved.result.unreadable = std::move(unreadable);
    saved.result.slowestMs = 42.7;
    saved.result.seconds = 75;
    return saved;
}

} // namespace

TEST(LastBenchmarkRow, Sentences)
{
    // One case: the record, the exact sentence expected for it, and a label printed when they
    // differ.
    struct Row {
        const char* what;
        SavedBenchmark saved;
        const char* sentence;
    };
    // The faster direction is the one quoted, so 700 written beats 300 read. The share is that
    // speed over the ceiling, capped: 1200 of 1000 reads as 100%, not 120%. The closing words
    // follow the share: 94% is maxed out, 70% a solid run, while 10% or no share at all gives the
    // neutral "Benchmark done".
    const Row rows[] = {
        {"a jackpot", saved({{1598, 1598, 1598}, {900, 900, 900}}, 1700),
         "1,598\u00A0MB/s sequential read, 94% of the link\u2019s ceiling. Link maxed out."},
        {"writes faster than reads", saved({{300, 300, 300}, {700, 700, 700}}, 1000),
         "700\u00A0MB/s sequential write, 70% of the link\u2019s ceiling. A solid run."},
        {"above the ceiling stops at 100%", saved({{1200, 1200, 1200}, {100, 100, 100}}, 1000),
         "1,200\u00A0MB/s sequential read, 100% of the link\u2019s ceiling. Link maxed out."},
        {"no ceiling", saved({{412, 412, 412}, {100, 100, 100}}, std::nullopt), "412\u00A0MB/s sequential read. Benchmark done."},
        {"a ceiling below 1 is none", saved({{412, 412, 412}, {100, 100, 100}}, 0), "412\u00A0MB/s sequential read. Benchmark done."},
        {"halves round away from zero", saved({{1579.5}, {100}}, std::nullopt), "1,580\u00A0MB/s sequential read. Benchmark done."},
        {"a gentle share", saved({{100, 100, 100}, {50, 50, 50}}, 1000),
         "100\u00A0MB/s sequential read, 10% of the link\u2019s ceiling. Benchmark done."},
    };
    for (const auto& row : rows) EXPECT_EQ(LastBenchmarkRow::sentence(row.saved), row.sentence) << row.what;

    // Locale and zone are pinned so that the expected date and hour don't depend on the machine
    // running the test.
    const TimeStyle utc{Support::Locale::english(), std::string("UTC")};
    const std::string header = LastBenchmarkRow::header(rows[0].saved, utc);
    // rfind with position 0 is a starts-with test. The date and the time are checked apart, which
    // leaves the text joining them free to change.
    EXPECT_EQ(header.rfind("Last benchmark \u00B7 Oct 7, 2026", 0), 0u) << header;
    EXPECT_NE(header.find("2:14"), std::string::npos) << header;
}

TEST(LastBenchmarkRow, ShowsOnlyWhileIdleForABenchmarkThatMeasured)
{
    const auto measured = saved({{400}, {300}}, std::nullopt);
    // A ceiling is given here, so it is the zero speeds alone that keep this row hidden.
    const auto nothing = saved({{0, 0}, {0, 0}}, 1000);
    EXPECT_TRUE(LastBenchmarkRow::shows(measured, PhaseCase::idle));
    EXPECT_FALSE(LastBenchmarkRow::shows(nothing, PhaseCase::idle)) << "all zero runs";
    EXPECT_FALSE(LastBenchmarkRow::shows(std::nullopt, PhaseCase::idle));
    // The same record that shows while idle must give way in these phases.
    for (const PhaseCase phase : {PhaseCase::running, PhaseCase::failed, PhaseCase::confirm, PhaseCase::done, PhaseCase::refused}) {
        EXPECT_FALSE(LastBenchmarkRow::shows(measured, phase));
    }
    EXPECT_EQ(BenchmarkMark::text(BenchVerdict(nothing.runs, 1000, std::nullopt, std::nullopt)), "Benchmark done");

    // The row: its header in capitals over the sentence, and no share button until sharing gives one.
    LastBenchmarkRow row(measured, Palette(ColorScheme::dark));
    EXPECT_EQ(row.findChild<PlainLine*>("header")->text().toStdString(), captionText(LastBenchmarkRow::header(measured)).toStdString());
    EXPECT_EQ(row.findChild<TextBlock*>("sentence")->text().toStdString(), LastBenchmarkRow::sentence(measured));
    EXPECT_EQ(row.findChild<QWidget*>("share"), nullptr);
    // The callback returns a widget without a name, so finding it as "share" also shows that the
    // row does the naming.
    LastBenchmarkRow shared(measured, Palette(ColorScheme::dark),
                            [](const SavedBenchmark&, QWidget* parent) { return new QWidget(parent); });
    EXPECT_NE(shared.findChild<QWidget*>("share"), nullptr);
}

TEST(LastScanRow, TitleDetailsAndItsOpenState)
{
    const TimeStyle utc{Support::Locale::english(), std::string("UTC")};
    const std::string full = LastScanRow::title(scan(Mode::full, 0, {}, 2048), utc);
    const std::string quick = LastScanRow::title(scan(Mode::quick, 0, {}, 2048), utc);
    EXPECT_EQ(full.rfind("Last full scan \u00B7 Oct 11, 2026", 0), 0u) << full;
    EXPECT_EQ(quick.rfind("Last quick scan \u00B7 Oct 11, 2026", 0), 0u) << quick;
    EXPECT_NE(quick.find("2:02"), std::string::npos) << quick;
    EXPECT_FALSE(LastScanRow::detailsWarn(scan(Mode::quick, 0, {}, 2048)));
    EXPECT_TRUE(LastScanRow::detailsWarn(scan(Mode::quick, 1, {}, 2048))) << "a failed read counts";
    EXPECT_TRUE(LastScanRow::detailsWarn(scan(Mode::quick, 0, {77}, 2048))) << "so does a recorded sector";

    const Palette palette(ColorScheme::light);
    // No views are passed, which is why this row has no toggle.
    LastScanRow clean(scan(Mode::quick, 0, {}, 2048), ColorScheme::light);
    EXPECT_EQ(clean.findChild<TextBlock*>("details")->color(), palette.ink2);
    EXPECT_EQ(clean.findChild<TextBlock*>("headline")->text(), "Quick scan: read 2048 spots across the drive in 75 s.");
    EXPECT_EQ(clean.toggle(), nullptr) << "nothing to unfold without the scan's globe and numbers";
    LastScanRow failed(scan(Mode::quick, 2, {4096}, 2048), ColorScheme::light);
    EXPECT_EQ(failed.findChild<TextBlock*>("details")->color(), palette.orange);

    // With the scan feature's views: the small globe ignores the pointer, "Show" unfolds the rest.
    std::vector<std::string> built;
    ScanResultViews views;
    views.globe = [&built](const DriveKit::SurfaceScan::Result&, bool running, bool readout, QWidget* parent) {
        built.push_back(std::string(readout ? "globe with readout" : "small globe") + (running ? " running" : ""));
        return new QWidget(parent);
    };
    views.statsGrid = [&built](const DriveKit::SurfaceScan::Result&, bool, const Palette&, QWidget* parent) {
        built.push_back("numbers");
        return new QWidget(parent);
    };
    views.legend = [&built](const Palette&, QWidget* parent) {
        built.push_back("legend");
        return new QWidget(parent);
    };
    views.shareControl = [&built](const SavedScan&, QWidget* parent) {
        built.push_back("share");
        return new QWidget(parent);
    };
    // Building the row makes just the small globe and the share control. The large globe, numbers
    // and legend are expected in the log only after the click on "Show".
    LastScanRow row(scan(Mode::full, 0, {}, 2048), ColorScheme::dark, views);
    EXPECT_EQ(built, (std::vector<std::string>{"small globe", "share"}));
    EXPECT_TRUE(row.findChild<QWidget*>("smallGlobe")->testAttribute(Qt::WA_TransparentForMouseEvents));
    ASSERT_NE(row.toggle(), nullptr);
    EXPECT_EQ(row.toggle()->content().title, "Show");
    row.toggle()->click();
    EXPECT_TRUE(row.isOpen());
    EXPECT_EQ(row.toggle()->content().title, "Hide");
    ASSERT_NE(row.detail(), nullptr);
    EXPECT_EQ(row.findChild<QWidget*>("globe")->size(), QSize(330, 330));
    EXPECT_EQ(built, (std::vector<std::string>{"small globe", "share", "globe with readout", "numbers", "legend"}));
    row.toggle()->click();
    EXPECT_FALSE(row.isOpen());
    EXPECT_EQ(row.toggle()->content().title, "Show");
    // A widget handed to deleteLater lives until its deferred delete event is handled. No event
    // loop runs here, so the event is sent by hand before the detail is expected to be gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(row.detail(), nullptr);

    // A scan that read nothing has nothing to share; "Show" still works.
    built.clear();
    // Zero finished reads is what drops the share control, although the callback for it is still
    // supplied.
    LastScanRow empty(scan(Mode::quick, 0, {}, 0), ColorScheme::dark, views);
    EXPECT_EQ(built, (std::vector<std::string>{"small globe"}));
    ASSERT_NE(empty.toggle(), nullptr);
}

TEST(LastRows, RenderInBothThemes)
{
    RenderRun::Scoped renderRun(true);
    const QString folder = QDir::current().absoluteFilePath("overview-renders");
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QString themeFolder = folder + (scheme == ColorScheme::light ? "/lab" : "/void");
        ASSERT_TRUE(QDir().mkpath(themeFolder));
        // Declared inside the loop because it captures this theme's folder and scheme.
        const auto save = [&](QWidget& widget, const QString& name) {
            // Set before show(), so the widget gets laid out and polished without appearing on
            // screen.
            widget.setAttribute(Qt::WA_DontShowOnScreen);
            // The text wraps, so the height has to be asked for at the very width used, 760.
            widget.resize(760, widget.layout()->totalHeightForWidth(760));
            widget.show();
            QApplication::processEvents();
            // Twice the size in pixels with a ratio of 2 gives a sharp picture: 760 points across
            // become 1520 pixels.
            QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
            // render() is told below to draw children only, so the panel colour behind them has to
            // be filled in first.
            image.fill(Palette(scheme).panel);
            widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            EXPECT_TRUE(image.save(themeFolder + "/" + name));
        };
        LastBenchmarkRow benchmark(saved({{1598, 1598, 1598}, {900, 900, 900}}, 1700), Palette(scheme));
        save(benchmark, "last-benchmark.png");
        auto failing = scan(Mode::full, 3, {4096, 8192}, 2048);
        failing.result.slowReads = 5;
        failing.result.stopped = "The drive stopped answering.";
        LastScanRow row(failing, scheme);
        save(row, "last-scan.png");
    }
}

// The row's share button is drawn whole with its glow and focus ring, in a
// layout of either direction: the row keeps the room they take beside and
// under the button.
TEST(LastBenchmarkRow, ItsShareButtonIsDrawnWholeWithItsGlow)
{
    for (const auto& [locale, direction] : {std::pair{"en_US", Qt::LeftToRight}, std::pair{"ar_EG", Qt::RightToLeft}}) {
        SCOPED_TRACE(locale);
        // Both guards come before the row, so language and direction are set when it is built and
        // restored only after it is destroyed.
        TestSupport::ScopedLocale language(locale);
        const RenderChecks::ScopedLayoutDirection layout(direction);
        // A real brand button is used instead of a bare widget, since the glow and focus ring are
        // what need the room.
        LastBenchmarkRow row(saved({{400}, {300}}, 1000), Palette(ColorScheme::light), [](const SavedBenchmark&, QWidget* parent) {
            return new StyledButton(ButtonContent::symbolAndTitle("square.and.arrow.up", QString::fromStdString(Pelloran::text("Share last result…"))),
                                    ButtonStyle::brand, false, ColorScheme::light, parent);
        });
        row.setAttribute(Qt::WA_DontShowOnScreen);
        row.resize(720, row.sizeHint().height());
        row.show();
        // Lets the pending show and layout events run, so the check sees final positions.
        QApplication::processEvents();
        RenderChecks::expectWhole(row, locale);
    }
}
