/*
 * Builds health reports, share images, benchmark and scan cards, and the share panel from fixture
 * drives, then checks the finished output. Helpers at the top turn a drive into a saved scan, a
 * saved benchmark and a share context dated from one fixed moment. The document tests write PDFs
 * to the render folder and read them back with the external tools pdfinfo, pdftoppm and pdftotext.
 * The layout tests draw the same views under several locales and measure the drawn text. The panel
 * and page tests swap saving, copying and opening for stubs that count calls and give prepared
 * answers.
 */
#include "Pelloran/views/reportpage/ReportPage.h"
#include "Pelloran/views/benchviews/BenchmarkShareCard.h"
#include "Pelloran/views/share/Certificate.h"
#include "Pelloran/views/share/DocParts.h"
#include "Pelloran/views/share/DocScanStrip.h"
#include "Pelloran/views/share/PrintPages.h"
#include "Pelloran/views/share/ScanShareCard.h"
#include "Pelloran/views/share/DocHero.h"
#include "Pelloran/views/share/ShareSections.h"
#include "Pelloran/programs/snapshots/TextFitAudit.h"
#include "Pelloran/rules/sharemodel/ReportPlan.h"
#include "Pelloran/views/share/ShareItem.h"
#include "Pelloran/views/share/SharePanel.h"
#include "Pelloran/views/kit/ShownDrawing.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/rules/sharemodel/SerialText.h"

#include "Pelloran/RenderChecks.h"
#include "Pelloran/SampleDrives.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "TestSupport/TestSupport.h"

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

using namespace Pelloran;
namespace fs = std::filesystem;

namespace {

// A fixed moment plus an offset in seconds, so dates in the output don't follow the clock. The
// tests take at(0) as now, and a negative offset lies in the past: at(-3600) is one hour earlier.
Support::Date at(std::int64_t seconds) { return Support::Date{} + std::chrono::seconds(1'800'000'000 + seconds); }

// A finished scan with faults in it: 2048 of 2048 reads done, 1,000,000,000,000 bytes in 3600
// seconds (about 278 MB/s), one failed read and three slow ones. The totals are set by hand and
// not counted from the map. Tests that need another outcome copy the result and change its fields.
SavedScan savedScan(const DriveSummary& drive)
{
    DriveKit::SurfaceScan::Result result;
    result.totalBlocks = 1'953'525'168;
    result.blockSize = 512;
    result.readsPlanned = 2048;
    result.readsDone = 2048;
    result.bytesRead = 1'000'000'000'000;
    result.seconds = 3600;
    result.slowReads = 3;
    result.failedReads = 1;
    result.unreadable = {123456};
    DriveKit::ScanMap map(2048, 2048);
    for (std::int64_t region = 0; region < 2048; ++region) {
        // The speed climbs from 300 to 349 and starts again every 50 regions, so the map has some
        // variation without any region coming near the slow one's 10.
        map.mark(region, DriveKit::ScanMap::State::fine, 300.0 + static_cast<double>(region % 50));
    }
    // These two marks come after the loop, because the loop marks every region fine, 700 and 1500
    // among them. The unreadable region has no speed to give, hence the nullopt.
    map.mark(700, DriveKit::ScanMap::State::slow, 10.0);
    map.mark(1500, DriveKit::ScanMap::State::unreadable, std::nullopt);
    result.map = map;
    return SavedScan::of(drive, {drive}, at(-3600), result);
}

// Three runs of four tests, each test 100 slower than the one before and each run 1 faster: the
// first test holds 900, 901 and 902, the last 600, 601 and 602. The values stay below the ceiling
// of 1000.
SavedBenchmark savedBenchmark(const DriveSummary& drive)
{
    SavedBenchmark saved;
    saved.driveKey = drive.listKey().text();
    saved.driveName = drive.name;
    saved.model = drive.model;
    saved.connection = "USB";
    saved.ceilingMBps = 1000;
    saved.link = "USB 10 Gb/s";
    saved.date = at(-7200);
    for (int run = 0; run < 3; ++run) {
        for (std::size_t test = 0; test < 4; ++test) saved.runs.samples[test].push_back(900.0 - 100.0 * static_cast<double>(test) + run);
    }
    return saved;
}

// The facts a report or picture is made from, in two sizes. The bare form has no readings,
// benchmark or scan, so the documents must cope with their absence; the rich form has all three.
ShareContext contextOf(const DriveSummary& drive, bool rich)
{
    std::vector<Reading> readings;
    if (rich) {
        // One reading every 6 hours over 200 days gives 800 readings, newest first. The written
        // total falls with age from 9.0 TB to about 4.2 TB at hour 4794, so it grows towards the
        // present and the unsigned subtraction can't wrap. Temperatures stay between 30 and 48.
        for (int hour = 0; hour < 24 * 200; hour += 6) {
            Reading reading = Reading::fromSummary(drive, at(-hour * 3600));
            reading.temperatureC = 30 + hour % 20;
            reading.writtenBytes = 9'000'000'000'000ull - static_cast<std::uint64_t>(hour) * 1'000'000'000ull;
            readings.push_back(reading);
        }
    }
    auto context = ShareContext::make(drive, readings, at(-60), rich ? std::optional(savedBenchmark(drive)) : std::nullopt,
                                      rich ? std::optional(savedScan(drive)) : std::nullopt, at(0));
    // The version is set by hand after the context is made, so the documents show the same one
    // whatever build runs the tests.
    context.version = AppVersion{"1.0", "12"};
    return context;
}

// Runs a tool and returns what it wrote to standard output. A tool that can't be started, takes
// longer than 60 seconds or exits with an error gives an empty string, the same as one that
// printed nothing, so callers have to check for text they expect.
std::string run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60'000) || process.exitCode() != 0) return {};
    return process.readAllStandardOutput().toStdString();
}

// A field of pdfinfo's answer ("Pages:   3" gives "3"); empty when missing.
std::string infoField(const std::string& info, const std::string& key)
{
    std::smatch match;
    // The key must stand at the start of the answer or of a line, so it isn't found in the middle
    // of another field. The first group holds that line start, which is why the value is the
    // second.
    if (!std::regex_search(info, match, std::regex("(^|\\n)" + key + ":\\s+([^\\n]*)"))) return {};
    return match[2].str();
}

// Reads the file byte for byte. A file that can't be opened gives an empty string, so comparing it
// with expected text fails as it should.
std::string fileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// Every sample drive's report, as a reader gets it: the PDF's pages turned
// into images (kept in renders/ to be looked at), its information read back,
// and its pagination checked against the page's room.
TEST(HealthReportDocument, EverySampleDrivePrintsOnNumberedPagesWithoutSplitting)
{
    // US Letter in points, 72 to the inch: 8.5 by 11 inches is 612 by 792.
    const QSizeF letter(612, 792);
    for (const auto& sample : PelloranTesting::sampleDrives()) {
        for (const bool rich : {false, true}) {
            const ShareContext context = contextOf(sample.drive, rich);
            const auto blocks = HealthReportDocument::blocks(sample.drive, context);
            // Stops the test here if there are fewer than two blocks, since the lines below read
            // the first and the second.
            ASSERT_GE(blocks.size(), 2u);
            EXPECT_TRUE(blocks.front().breaksAfter) << "the summary stands alone on page 1";
            EXPECT_EQ(blocks[1].spacingBefore, 0) << "Drive information heads page 2";

            // The text is 612 - 108 = 504 points wide. Width and room must match what the PDF is
            // made with, or the pages worked out here would differ from the printed ones; the page
            // count read back from pdfinfo below ties the two together.
            const double width = letter.width() - 108;
            const double room = PrintPages::availableHeight(letter, context);
            const auto pages = PagedPDF::pages(blocks, width, room);
            for (std::size_t page = 0; page < pages.size(); ++page) {
                double used = 0;
                for (std::size_t index = 0; index < pages[page].size(); ++index) {
                    // A block's spacing counts only when another block stands above it on the same
                    // page. Two blocks of height 100 with a spacing of 20 use 220, not 240.
                    used += (index ? pages[page][index].spacingBefore : 0) + pages[page][index].view->height(width);
                }
                // A block taller than the page can't be moved anywhere better, so a page may
                // overflow when it holds that one block alone.
                EXPECT_TRUE(used <= room || pages[page].size() == 1) << sample.name << " page " << page + 1 << " overflows";
                // A block that keeps with the next may end the last page, where nothing follows
                // it; on an earlier page it would be cut off from what it introduces.
                EXPECT_FALSE(pages[page].back().keepsWithNext && page + 1 < pages.size())
                    << sample.name << ": a heading ends page " << page + 1;
            }

            const auto pdf = HealthReportDocument::pdf(sample.drive, context, letter);
            ASSERT_TRUE(pdf) << sample.name;
            const std::string stem = "report-" + sample.name + (rich ? "-full" : "-bare");
            const fs::path file = TestSupport::renderFolder() / (stem + ".pdf");
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, before pdfinfo opens it.
            std::ofstream(file, std::ios::binary).write(pdf->constData(), pdf->size());
            const std::string info = run("pdfinfo", {QString::fromStdString(file.string())});
            ASSERT_FALSE(info.empty()) << "pdfinfo could not read " << file;
            EXPECT_EQ(infoField(info, "Title"), "Pelloran Health Report") << info;
            EXPECT_EQ(infoField(info, "Creator"), "Pelloran") << info;
            // Searching backwards from position 0 tests for a prefix. pdfinfo may add the paper's
            // name after the size, as in "612 x 792 pts (letter)".
            EXPECT_EQ(infoField(info, "Page size").rfind("612 x 792 pts", 0), 0u) << info;
            EXPECT_EQ(infoField(info, "Pages"), std::to_string(pages.size())) << info;
            QProcess pages2png;
            // At 60 dots per inch a Letter page becomes an image of 510 by 660 pixels, named after
            // the stem with the page number added.
            pages2png.start("pdftoppm", {"-r", "60", "-png", QString::fromStdString(file.string()),
                                         QString::fromStdString((TestSupport::renderFolder() / stem).string())});
            ASSERT_TRUE(pages2png.waitForFinished(60'000) && pages2png.exitCode() == 0) << "pdftoppm failed on " << file;
            for (std::size_t page = 1; page <= pages.size(); ++page) {
                // pdftoppm pads page numbers to the width of the last one: page 3 of 12 ends in
                // "-03.png", page 3 of 9 in "-3.png". This covers reports of up to 99 pages.
                const std::string number = pages.size() >= 10 && page < 10 ? "0" + std::to_string(page) : std::to_string(page);
                EXPECT_TRUE(fs::exists(TestSupport::renderFolder() / (stem + "-" + number + ".png"))) << stem << " page " << page;
            }
            // The lone dash sends the text to standard output, where run() collects it. If the
            // tool fails, the text is empty and the search for "Page 1 of ..." reports it.
            const std::string text = run("pdftotext", {"-layout", QString::fromStdString(file.string()), "-"});
            for (std::size_t page = 1; page <= pages.size(); ++page) {
                EXPECT_NE(text.find("Page " + std::to_string(page) + " of " + std::to_string(pages.size())), std::string::npos)
                    << sample.name << " page " << page;
            }
        }
    }
}

TEST(HealthReportDocument, SerialIsMaskedUnlessChosen)
{
    DriveSummary drive = PelloranTesting::fixtureSamples().front().drive;
    // Adds a serial row with a known value, so the test can look for exactly that text whatever
    // the fixture drive holds.
    drive.insight.general.push_back(DriveSummary::Field{"Serial", "S5GXNX0W123456", {}, std::string("Serial")});
    ShareContext context = contextOf(drive, false);
    // Makes the report with the serial whole or masked and returns the PDF's text. Both calls
    // write the same file, which works because each reads its text back before the next call
    // replaces it.
    const auto textOf = [&](bool whole) {
        context.fullSerial = whole;
        const auto pdf = HealthReportDocument::pdf(drive, context, QSizeF(612, 792));
        const fs::path file = TestSupport::renderFolder() / "report-serial.pdf";
        std::ofstream(file, std::ios::binary).write(pdf->constData(), pdf->size());
        return run("pdftotext", {QString::fromStdString(file.string()), "-"});
    };
    const std::string masked = textOf(false);
    EXPECT_EQ(masked.find("S5GXNX0W123456"), std::string::npos);
    // The last four characters stay readable in the masked form. Finding them also shows that text
    // was extracted at all: an empty answer would pass the check above.
    EXPECT_NE(masked.find("3456"), std::string::npos);
    EXPECT_NE(textOf(true).find("S5GXNX0W123456"), std::string::npos);
}

TEST(ShareExport, DiskHealthImageAndScanCard)
{
    const auto& drive = PelloranTesting::fixtureSamples().front().drive;
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const auto png = ShareExport::diskHealthFile(ShareOptions{ShareFormat::png, false}, contextOf(drive, true), drive, scheme,
                                                     at(0));
        ASSERT_TRUE(png);
        const QImage image = QImage::fromData(QByteArray(png->data(), static_cast<qsizetype>(png->size())), "PNG");
        // The picture is 520 units wide and drawn at twice that size, which gives 1040 pixels.
        EXPECT_EQ(image.width(), 1040);
        EXPECT_FALSE(image.hasAlphaChannel());
        // PNG stores whole dots per metre, so the value is converted back and rounded: 144 /
        // 0.0254 is about 5669.3, stored as 5669, which comes back as 143.99 and rounds to 144.
        // That is twice 72, in step with the doubled pixels.
        EXPECT_EQ(std::lround(image.dotsPerMeterX() * 0.0254), 144);
        std::ofstream(TestSupport::renderFolder() / (std::string("disk-health-") + (scheme == ColorScheme::dark ? "dark" : "light") + ".png"),
                      std::ios::binary)
            << *png;
    }
    const auto pdf = ShareExport::diskHealthFile(ShareOptions{ShareFormat::pdf, false}, contextOf(drive, false), drive,
                                                 ColorScheme::light, at(0));
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->rfind("%PDF", 0), 0u);

    const auto item = ShareItem::surfaceScan(savedScan(drive));
    ASSERT_TRUE(item);
    // Asks for a PDF on purpose: the item must fall back to the format it offers, in the file's
    // format as well as in its name.
    const auto file = item->file(ShareOptions{ShareFormat::pdf, false});
    ASSERT_TRUE(file);
    EXPECT_EQ(file->format, ShareFormat::png) << "a card offers only an image";
    EXPECT_TRUE(file->name.ends_with(".png"));
    const QImage card = QImage::fromData(QByteArray(file->data.data(), static_cast<qsizetype>(file->data.size())), "PNG");
    EXPECT_EQ(card.size(), QSize(2400, 1350));
    std::ofstream(TestSupport::renderFolder() / "scan-card.png", std::ios::binary) << file->data;

    SavedScan nothing = savedScan(drive);
    // A scan that read nothing has nothing to show, so no item is made from it, even though the
    // map and the other counts are still filled in.
    nothing.result.readsDone = 0;
    EXPECT_FALSE(ShareItem::surfaceScan(nothing));
    EXPECT_EQ(ScanShareCard::markTitle(savedScan(drive).result), "Blocks couldn't be read");
    // Now 10 of 2048 reads are done. The unreadable blocks, failed reads and slow reads are
    // cleared as well, so that the early stop is what remains for the title to name.
    nothing.result.readsDone = 10;
    nothing.result.unreadable.clear();
    nothing.result.failedReads = 0;
    nothing.result.slowReads = 0;
    EXPECT_EQ(ScanShareCard::markTitle(nothing.result), "Stopped early");
    // With no time measured there is nothing to divide by, and the speed has to come out as 0.
    nothing.result.seconds = 0;
    EXPECT_EQ(ScanShareCard::wholeMBps(nothing.result), 0);
}

TEST(ShareExport, BenchmarkCard)
{
    const auto& drive = PelloranTesting::fixtureSamples().front().drive;
    const SavedBenchmark saved = savedBenchmark(drive);
    const auto item = ShareItem::benchmark(saved);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title, "Benchmark result");
    EXPECT_FALSE(item->offersFullSerial);
    // Both options ask for something the card doesn't offer, a PDF and the whole serial; the item
    // must still give a file, as PNG.
    const auto file = item->file(ShareOptions{ShareFormat::pdf, true});
    ASSERT_TRUE(file);
    EXPECT_EQ(file->format, ShareFormat::png) << "a card offers only an image";
    EXPECT_NE(file->name.find("Benchmark"), std::string::npos) << file->name;
    EXPECT_NE(file->name.find(drive.model), std::string::npos) << file->name;
    const QImage card = QImage::fromData(QByteArray(file->data.data(), static_cast<qsizetype>(file->data.size())), "PNG");
    EXPECT_EQ(card.size(), QSize(2400, 1350));
    EXPECT_FALSE(card.hasAlphaChannel());
    std::ofstream(TestSupport::renderFolder() / "benchmark-card.png", std::ios::binary) << file->data;

    // Nothing to share: no benchmark, or one that measured nothing.
    EXPECT_FALSE(ShareItem::benchmark(std::nullopt));
    SavedBenchmark empty = saved;
    // Clears just the samples. The drive's name, link and date remain, so it is the missing
    // measurements that leave nothing to share.
    empty.runs = {};
    EXPECT_FALSE(ShareItem::benchmark(empty));
}

// Every text of the shared pictures fits its box, in every language: the
// Disk Health image, the scan's card and the benchmark's card, as they are
// saved, with the longest drive name of the fixture machines; the benchmark
// card's box is its margin. Only the drive's name may give way, at its end.
TEST(ShareExport, EveryTextOfTheSharedPicturesFitsInEveryLanguage)
{
    DriveSummary drive = PelloranTesting::fixtureSamples().front().drive;
    drive.name = PelloranTesting::longestFixtureDriveName();
    // The model gets the long name too, so every place that shows either one is tested with the
    // longest text.
    drive.model = drive.name;
    // The names handed to each audit below: the drive's own and those of its volumes.
    std::vector<QString> names{QString::fromStdString(drive.name)};
    for (const auto& volume : drive.volumes) names.push_back(QString::fromStdString(volume.name));
    for (const std::string locale : {"en_US", "de_DE", "fr_FR", "es_ES", "hi_IN", "th_TH", "ja_JP", "ko_KR", "zh_Hans_CN", "ar_EG"}) {
        // Language and direction are set before any view is made, because the views take their
        // words and their layout from them. Both objects last for one pass of the loop, so they
        // outlive the widgets declared after them.
        TestSupport::ScopedLocale language(locale);
        const RenderChecks::ScopedLayoutDirection layout(locale == "ar_EG" ? Qt::RightToLeft : Qt::LeftToRight);
        DocWidget health(PrintPages::snapshotImage(drive, contextOf(drive, true), ColorScheme::dark, false), 520);
        // No parent lays these widgets out, so each is given the size it asks for; the audit then
        // judges the text at the picture's natural size.
        health.resize(health.sizeHint());
        DocWidget scan(ScanShareCard::make(savedScan(drive), AppVersion{"1.0", "12"}, at(0), true), ScanShareCard::width);
        scan.resize(scan.sizeHint());
        for (auto* picture : {&health, &scan}) {
            // The widget goes through the normal steps of being shown, layout included, without a
            // window appearing on the screen.
            picture->setAttribute(Qt::WA_DontShowOnScreen);
            picture->show();
            for (const auto& fault : TextFitAudit::check(*picture, names)) {
                ADD_FAILURE() << locale << (picture == &health ? " Disk Health: " : " scan card: ") << fault.describe();
            }
        }
        // This card is painted directly and is no widget, so the audit gets a size and a function
        // that paints it.
        BenchmarkShareCard::Card card{savedBenchmark(drive), "1.0 (12)", at(0), true};
        const auto benchmark = TextFitAudit::check(QSize(BenchmarkShareCard::width, BenchmarkShareCard::height),
                                                   [&card](QPainter& painter) {
                                                       // As the card is saved: the painter in the language's direction.
                                                       ShownDrawing::direct(painter);
                                                       painter.setClipRect(BenchmarkShareCard::contentArea());
                                                       BenchmarkShareCard::paint(painter, card);
                                                   },
                                                   names);
        for (const auto& fault : benchmark) ADD_FAILURE() << locale << " benchmark card: " << fault.describe();
        BenchmarkShareCard::render(card).save(QString::fromStdString((TestSupport::renderFolder() / ("benchmark-share-" + locale + ".png")).string()));
    }
}

// A shared picture is laid out as the screen shows the same card: in Arabic
// the disk's health card runs its rows from the right, as on screen and in
// the PDF.
TEST(ShareExport, PicturesAreLaidOutAsTheScreenShowsThem)
{
    const auto& drive = PelloranTesting::fixtureSamples().front().drive;
    for (const auto& [locale, direction] : {std::pair{"en_US", Qt::LeftToRight}, {"ar_EG", Qt::RightToLeft}}) {
        TestSupport::ScopedLocale language(locale);
        const RenderChecks::ScopedLayoutDirection layout(direction);
        constexpr double width = 520; // as it is shared
        // One view is drawn twice, by a widget as on screen and by the export. Any difference
        // found below then comes from the way of drawing and not from the content.
        const DocViewPtr view = PrintPages::snapshotImage(drive, contextOf(drive, true), ColorScheme::light, false);
        DocWidget shown(view, width);
        const QImage screen = RenderChecks::onScreen(shown);
        const QImage picture = ShareExport::render(view, width, 2);
        ASSERT_FALSE(picture.isNull());
        // A small share of differing detail is allowed between the two ways of drawing. Rows
        // running from the other side would put text where the other picture has none.
        EXPECT_LT(RenderChecks::detailMismatch(screen, picture), 0.1) << locale;
    }
}

// The printed pages are laid out as the screen's pages are in the running
// language: a section's title and each row's label stand at the leading
// edge, each value at the leading edge of its own column after the label (in
// Arabic all from the right), and a device path reads left to right
// ("/dev/disk0", alone or before the serial).
TEST(HealthReportDocument, PrintedPagesReadFromTheLeadingEdge)
{
    for (const auto& [locale, direction] : {std::pair{"en_US", Qt::LeftToRight}, std::pair{"ar_EG", Qt::RightToLeft}}) {
        SCOPED_TRACE(locale);
        TestSupport::ScopedLocale language(locale);
        const RenderChecks::ScopedLayoutDirection layout(direction);
        const auto& drive = PelloranTesting::fixtureSamples().front().drive;
        const DocStyle& style = DocStyle::paper();
        constexpr double width = 520;
        // Direction marks and isolates take no room on the line. A run made of nothing else
        // becomes empty here and is skipped when the lines are gathered below.
        const auto withoutMarks = [](QString text) {
            text.remove(QRegularExpression(QStringLiteral("[\u200E\u200F\u2066-\u2069]")));
            return text.trimmed();
        };
        // The path's letters as drawn, in reading order: each right of the one before.
        const auto readsAsWritten = [](QWidget& view, const QString& path) {
            const auto glyphs = RenderChecks::drawnGlyphs(view);
            bool found = false;
            // Tries every glyph as the start of the path. The length is added to the start, not
            // taken from the glyph count, because the unsigned subtraction would wrap when fewer
            // glyphs are drawn than the path has letters.
            for (std::size_t start = 0; start + static_cast<std::size_t>(path.size()) <= glyphs.size(); ++start) {
                bool spelt = true;
                for (qsizetype index = 0; index < path.size() && spelt; ++index) {
                    spelt = glyphs[start + static_cast<std::size_t>(index)].character == path[index];
                }
                if (!spelt) continue;
                found = true;
                for (qsizetype index = 1; index < path.size(); ++index) {
                    // Each letter's centre must lie strictly right of the one before, so letters
                    // drawn on top of each other fail too. One badly ordered copy of the path
                    // fails the whole check, and so does a path that isn't found.
                    if (!(glyphs[start + static_cast<std::size_t>(index)].centre.x() > glyphs[start + static_cast<std::size_t>(index) - 1].centre.x())) {
                        return false;
                    }
                }
            }
            return found;
        };
        // A path is a hard case in a right-to-left line: its leading slash has no direction of its
        // own, so without help it would take the line's and be drawn at the right end.
        const QString path = QString::fromStdString("/dev/" + drive.bsdName);

        const DocSection information = ShareSections::information(drive, contextOf(drive, true), style);
        auto stack = std::make_shared<VStack>();
        for (const auto& block : information.blocks(style)) stack->add(block.view, block.spacingBefore);
        DocWidget section(stack, width);
        const auto runs = TextFitAudit::drawn(section);
        // The runs of each line, by their middles: the label's and the value's
        // leading ends, measured from the leading edge (the right in Arabic).
        const double labelColumn = style.body * 9;
        // Values begin 12 points after the label column. With a body size of 10, the column is 90
        // wide and values start at 102.
        const double valueStart = labelColumn + 12;
        // Turns a rectangle into distances from the edge where reading starts, so the same checks
        // serve both directions. In Arabic, at a width of 520, a label drawn from 420 to 520
        // becomes 0 to 100.
        const auto fromLeadingEdge = [&, direction = direction](const QRectF& rect) {
            return direction == Qt::RightToLeft ? RenderChecks::Span{width - rect.right(), width - rect.left()}
                                                : RenderChecks::Span{rect.left(), rect.right()};
        };
        // One line of text as drawn. The two starts are distances from the leading edge, and -1
        // means that nothing has been found on that side yet.
        struct Line {
            double middle;
            double labelStart = -1;
            double valueStart = -1;
            std::string text;
        };
        std::vector<Line> lines;
        for (const auto& run : runs) {
            if (withoutMarks(run.text).isEmpty()) continue;
            const double middle = run.rect.center().y();
            // Runs whose middles are less than 3 points apart count as one line, since runs on the
            // same line can differ a little in height.
            auto line = std::find_if(lines.begin(), lines.end(), [&](const Line& l) { return std::abs(l.middle - middle) < 3; });
            if (line == lines.end()) line = lines.insert(lines.end(), Line{middle, -1, -1, {}});
            const auto span = fromLeadingEdge(run.rect);
            // A run that ends before the value column is part of the label; one that reaches into
            // the column is part of the value. With values starting at 102, a run from 0 to 80 is
            // a label and one from 102 to 200 a value. A long title from 0 to 130 lands on the
            // value side.
            double& start = span.right <= valueStart + 0.5 ? line->labelStart : line->valueStart;
            start = start < 0 ? span.left : std::min(start, span.left);
            line->text += run.text.toStdString() + " | ";
        }
        // Runs come in the order they were drawn. Sorting by height makes the title the first
        // line, which the next steps rely on.
        std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.middle < b.middle; });
        ASSERT_FALSE(lines.empty());
        // The first line is the section's title, across the whole width.
        const Line title = lines.front();
        // A title can fall on either side of the split, or on both if it is drawn in several runs,
        // so its start is whichever side was found, or the smaller of the two.
        const double titleStart = title.labelStart < 0 ? title.valueStart
                                  : title.valueStart < 0 ? title.labelStart : std::min(title.labelStart, title.valueStart);
        EXPECT_NEAR(titleStart, 0, 1.5) << "the title at the leading edge: " << title.text;
        lines.erase(lines.begin());
        // Without enough rows the loop below would check little or nothing and still pass.
        ASSERT_GE(lines.size(), 3u);
        for (const Line& line : lines) {
            // A line may hold only one of the two, such as the second line of a wrapped value, so
            // each side is checked only where something was drawn.
            if (line.labelStart >= 0) {
                EXPECT_NEAR(line.labelStart, 0, 1.5) << "a label at the leading edge: " << line.text;
            }
            if (line.valueStart >= 0) {
                EXPECT_NEAR(line.valueStart, valueStart, 1.5) << "a value at its column's leading edge: " << line.text;
            }
        }
        EXPECT_TRUE(readsAsWritten(section, path)) << "the device row";

        // The hero gets a masked serial, four bullets and 1234, so that the path is also tested
        // with neutral characters and digits beside it.
        DocWidget hero(makeDocHero(drive, style, std::string("\u2022\u2022\u2022\u20221234"), std::nullopt), width);
        EXPECT_TRUE(readsAsWritten(hero, path)) << "the hero's device line";
    }
}

// Neighbouring regions join when both their state and their speed level agree, and a run's end is
// one past its last region. Regions 0 and 1 become one run, 0 to 2. Regions 3 and 4 are both fine
// but stay apart, as 100 is level 3 and 50 level 0. Region 5 was not marked and counts as not
// read.
TEST(DocScanStrip, FoldsRegionsIntoRuns)
{
    using Case = DocScanStrip::Kind::Case;
    DriveKit::ScanMap map(6, 6);
    map.mark(0, DriveKit::ScanMap::State::fine, 100);
    map.mark(1, DriveKit::ScanMap::State::fine, 100);
    map.mark(2, DriveKit::ScanMap::State::slow, 5);
    map.mark(3, DriveKit::ScanMap::State::fine, 100);
    map.mark(4, DriveKit::ScanMap::State::fine, 50);
    const auto runs = DocScanStrip::runs(map);
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0], (DocScanStrip::Run{0, 2, {Case::fine, 3}}));
    EXPECT_EQ(runs[1].kind.kind, Case::slow);
    EXPECT_EQ(runs[3], (DocScanStrip::Run{4, 5, {Case::fine, 0}})) << "half the reference is level 0";
    EXPECT_EQ(runs[4], (DocScanStrip::Run{5, 6, {Case::notRead, 0}}));
    // Ticks divide the drive into quarters: tick 2 of 1,000,000,000,000 bytes is 500 GB and tick 4
    // the whole, shown as 1 TB. The space can't break, so a number stays with its unit, and zero
    // has no unit.
    EXPECT_EQ(DocScanStrip::tickText(2, 1'000'000'000'000), "500\u00A0GB");
    EXPECT_EQ(DocScanStrip::tickText(4, 1'000'000'000'000), "1\u00A0TB");
    EXPECT_EQ(DocScanStrip::tickText(0, 1'000'000'000'000), "0");
}

namespace {

// Shared between a test and the stubs below: the stubs count their calls here, and the test sets
// what they answer. An empty target stands for a cancelled save.
struct Recorded {
    int saves = 0;
    int copies = 0;
    std::optional<fs::path> target;
    bool copyAccepted = true;
};

// Actions that open no dialog and leave the clipboard alone. The stubs keep the record through a
// shared pointer, so it lives as long as they do, and a change the test makes after building a
// panel counts from the next call on.
ShareActions testActions(const fs::path& folder, std::shared_ptr<Recorded> recorded)
{
    ShareActions actions;
    actions.chooseSaveTarget = [recorded](const ShareFile&, QWidget*) {
        ++recorded->saves;
        return recorded->target;
    };
    actions.copy = [recorded](const ShareFile&, const fs::path&) {
        ++recorded->copies;
        return recorded->copyAccepted;
    };
    actions.open = [](const ShareFile&, const fs::path&) { return ShareActions::Opening::opened; };
    actions.folder = [folder]() -> Support::Result<fs::path, ShareFiles::Failure> { return folder; };
    actions.now = [] { return at(0); };
    return actions;
}

// An item whose content is just its format's name, so a written file shows which format was used.
// With makes set to false, making the content fails and the panel has a failure to report.
ShareItem textItem(std::vector<ShareFormat> formats, bool makes = true)
{
    ShareItem item;
    item.title = "Thing";
    item.what = "Thing";
    item.driveName = "Drive";
    item.date = at(0);
    item.formats = std::move(formats);
    item.make = [makes](const ShareOptions& options) -> std::optional<std::string> {
        if (!makes) return std::nullopt;
        return std::string(rawValue(options.format));
    };
    return item;
}

QString labelText(QWidget& panel, const char* name)
{
    auto* label = dynamic_cast<TextBlock*>(panel.findChild<QWidget*>(name));
    // Asks whether the label would show if the panel did, because the tests read it from a panel
    // that was never shown. A missing, hidden or different widget gives an empty text.
    return label && label->isVisibleTo(&panel) ? label->text() : QString();
}

} // namespace

TEST(SharePanel, ActionsMakeFilesAndReportFailures)
{
    TestSupport::TemporaryFolder folder;
    auto recorded = std::make_shared<Recorded>();
    auto options = std::make_shared<ShareOptions>();
    {
        // One format: no Format row, and the stored png gives way to it.
        SharePanel panel(textItem({ShareFormat::json}), options, true, ColorScheme::light, testActions(folder.path(), recorded));
        EXPECT_EQ(panel.findChild<QWidget*>("formatChoice"), nullptr);
        EXPECT_EQ(panel.findChild<QCheckBox*>("fullSerial"), nullptr);
        const auto made = panel.makeFile();
        ASSERT_TRUE(made);
        EXPECT_EQ(made->first.format, ShareFormat::json);
        EXPECT_EQ(options->format, ShareFormat::png) << "the stored choice keeps its value";

        // A cancelled save changes nothing; a chosen target is written.
        panel.save();
        EXPECT_FALSE(panel.problem());
        // From here the chooser stub answers with a file. That file already holds other text, so
        // the check below shows that saving replaces the content and doesn't add to it.
        recorded->target = folder / "saved.json";
        std::ofstream(*recorded->target) << "old";
        panel.save();
        EXPECT_FALSE(panel.problem());
        EXPECT_EQ(fileText(*recorded->target), "json");

        panel.copy();
        EXPECT_TRUE(panel.copied());
        recorded->copyAccepted = false;
        panel.copy();
        // The refused copy must also take back the success of the one before, or the panel would
        // show both.
        EXPECT_FALSE(panel.copied());
        EXPECT_EQ(panel.problem(), "Pelloran couldn’t copy it. Try again.");
        panel.open();
        EXPECT_FALSE(panel.problem()) << "the next action clears the last problem";
    }
    // Two formats bring the Format row back, and this item can't make its content, so the save has
    // to end in a problem and not in a file.
    SharePanel failing(textItem({ShareFormat::png, ShareFormat::pdf}, false), options, false, ColorScheme::dark,
                       testActions(folder.path(), recorded));
    EXPECT_NE(failing.findChild<QWidget*>("formatChoice"), nullptr);
    failing.save();
    EXPECT_EQ(failing.problem(), "Pelloran couldn’t make the file. Try again.");
    // Lets pending events run before the label is read, so a display updated through the event
    // loop has caught up with the stored problem.
    QApplication::processEvents();
    EXPECT_EQ(labelText(failing, "problem"), QString::fromStdString(*failing.problem()));
}

// The panel's note on volume names wraps as a Japanese paragraph may,
// between any two letters, but never leaves one letter alone on its last
// line («す。»): for two volume names of every length up to 40 letters, at
// every width the panel takes.
TEST(SharePanel, TheVolumeNoteNeverLeavesOneLetterAlone)
{
    TestSupport::ScopedLocale japanese("ja_JP");
    TestSupport::TemporaryFolder folder;
    // The text is 41 characters long, so cutting it at 1 to 40 gives a different length each time
    // and moves the note's line breaks along letter by letter.
    const QString letters = QStringLiteral("Wedding photographs and the films of 2024");
    for (int length = 1; length <= 40; ++length) {
        DriveKit::Drive disk;
        disk.bsdName = "disk6";
        for (const QString& name : {QStringLiteral("Macintosh HD"), letters.left(length)}) {
            disk.volumes.push_back(DriveKit::Volume{"disk6s1", name.toStdString(), std::string("/Volumes/x"), std::nullopt, {}});
        }
        DriveSummary drive = PelloranTesting::fixtureSamples().front().drive;
        // Replaces the fixture's details with those of the disk built above, so the note speaks of
        // these two volumes.
        drive.insight = DriveInsight::limited(disk);
        ShareItem item = textItem({ShareFormat::pdf});
        item.note = ReportPlan::volumeNote(drive);
        ASSERT_TRUE(item.note);
        SharePanel panel(item, std::make_shared<ShareOptions>(), true, ColorScheme::light,
                         testActions(folder.path(), std::make_shared<Recorded>()));
        auto* note = panel.findChild<QWidget*>("shareNote");
        ASSERT_NE(note, nullptr);
        // 31 widths for each of the 40 lengths, 1240 layouts in all.
        for (int width = 240; width <= 420; width += 6) {
            // heightForWidth() gives -1 when a widget's height doesn't depend on its width; 400
            // then stands in.
            panel.resize(width, panel.heightForWidth(width) > 0 ? panel.heightForWidth(width) : 400);
            // Qt puts off the resize event of a widget that isn't shown, so the layout is told to
            // place its children now. Otherwise the note would be checked at an old width.
            if (panel.layout()) panel.layout()->activate();
            // Other faults the audit may find are passed over here; this test is about the lone
            // letter.
            for (const auto& fault : TextFitAudit::check(*note)) {
                EXPECT_NE(fault.kind, TextFitAudit::Fault::Kind::loneLetter) << width << " wide: " << fault.describe();
            }
        }
    }
}

TEST(ReportPage, FullSerialFollowsTheCheckbox)
{
    DriveSummary drive = PelloranTesting::fixtureSamples().front().drive;
    drive.insight.general.push_back(DriveSummary::Field{"Serial", "S5GXNX0W123456", {}, std::string("Serial")});
    TestSupport::TemporaryFolder folder;
    // The page is given a function and not a finished context, so it can make a new one for
    // whichever drive it shows, as it must after setDrive() below.
    ReportPage page(drive, [](const DriveSummary& shown) { return contextOf(shown, true); }, ColorScheme::light,
                    testActions(folder.path(), std::make_shared<Recorded>()));
    page.resize(980, 900);
    page.show();
    QApplication::processEvents();
    auto* check = page.findChild<QCheckBox*>("fullSerial");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(page.options().format, ShareFormat::pdf);
    // Kept so that the preview can be compared with the one made after the checkbox changes.
    const auto before = page.certificate()->view();
    check->setChecked(true);
    QApplication::processEvents();
    EXPECT_TRUE(page.options().fullSerial);
    EXPECT_NE(page.certificate()->view(), before) << "the preview is made again with the whole serial";
    EXPECT_EQ(page.sharePanel()->item().formats, (std::vector<ShareFormat>{ShareFormat::pdf, ShareFormat::json}));
    const auto made = page.sharePanel()->makeFile();
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->first.name.ends_with(".pdf"));
    // Twice the pixels with a pixel ratio of 2: a page of 980 by 900 gives a sharp image of 1960
    // by 1800. A new QImage starts with undefined content, so it is filled before the page is
    // drawn on it.
    QImage shot(page.size() * 2, QImage::Format_ARGB32_Premultiplied);
    shot.setDevicePixelRatio(2);
    shot.fill(Palette(ColorScheme::light).window);
    page.render(&shot);
    shot.save(QString::fromStdString((TestSupport::renderFolder() / "report-page.png").string()));

    DriveSummary without = drive;
    // Takes out every serial row, the fixture's own as well as the one added above, so that no
    // serial is left to offer.
    std::erase_if(without.insight.general, [](const DriveSummary::Field& row) { return SerialText::isSerialRow(row); });
    page.setDrive(without);
    QApplication::processEvents();
    // processEvents() doesn't carry out deletions requested with deleteLater(), so they are sent
    // here for all objects. Without this the search below could still find a checkbox that is only
    // waiting to be deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(page.findChild<QCheckBox*>("fullSerial"), nullptr);
}
