#include "Pelloran/views/share/DocHero.h"
#include "Pelloran/views/share/PrintPages.h"

#include "Pelloran/SampleDrives.h"

#include "TestSupport/TestSupport.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace Pelloran;
namespace fs = std::filesystem;

// What a document does with texts longer than its room: a long drive name,
// a long key figure. Nothing runs into the next part of the page.

namespace {

const QSizeF letter(612, 792);

ShareContext contextOf(const DriveSummary& drive)
{
    const Support::Date now = Support::Date{} + std::chrono::seconds(1'800'000'000);
    auto context = ShareContext::make(drive, {}, now, std::nullopt, std::nullopt, now);
    context.version = AppVersion{"1.0", "12"};
    return context;
}

// A page drawn at 72 dpi (a point a pixel) on white.
QImage drawn(const DocViewPtr& page)
{
    QImage image(letter.toSize(), QImage::Format_RGB32);
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    image.fill(Qt::white);
    QPainter painter(&image);
    page->paint(painter, QRectF(QPointF(0, 0), letter));
    return image;
}

// The rows from `top` to `bottom` (excluded) hold only white between the side margins.
bool blank(const QImage& image, int top, int bottom)
{
    for (int y = top; y < bottom; ++y) {
        for (int x = static_cast<int>(PrintPages::marginSide); x < image.width() - PrintPages::marginSide; ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255)) return false;
        }
    }
    return true;
}

DriveSummary named(std::string name)
{
    DriveSummary drive = PelloranTesting::fixtureSamples().front().drive;
    drive.name = std::move(name);
    drive.model.clear(); // the running head names the drive by its name then
    return drive;
}

} // namespace

// The running head stands on one line above the page's first block: a long
// name is cut with an ellipsis, never wrapped into the block below.
TEST(PrintPages, TheRunningHeadIsOneLine)
{
    const DriveSummary drive = named(std::string(60, 'W'));
    const ShareContext context = contextOf(drive);
    for (const bool report : {true, false}) {
        const auto blocks = report ? HealthReportDocument::blocks(drive, context) : PrintPages::diskHealthBlocks(drive, context);
        // The Disk Health document runs onto a second page only with enough rows: give it a tall block.
        auto all = blocks;
        if (!report) all.push_back({std::make_shared<FixedView>(900, [](QPainter&, const QRectF&) {}), 0, false, false});
        const std::string head = report ? HealthReportDocument::runningHead(drive) : PrintPages::diskHealthRunningHead(drive);
        const auto pages = PrintPages::pageViews(all, head, context, letter);
        ASSERT_GE(pages.size(), 2u);
        const QImage second = drawn(pages[1]);
        second.save(QString::fromStdString((TestSupport::renderFolder() / (report ? "running-head-report.png" : "running-head-disk.png")).string()));
        EXPECT_FALSE(blank(second, 24, 34)) << "the running head is drawn";
        EXPECT_TRUE(blank(second, 36, static_cast<int>(PrintPages::marginTop)))
            << (report ? "report" : "disk health") << ": the running head runs onto a second line";
    }
}

// The running heads name the drive as its shared files do: by its model, or
// by its name when the model is missing or a placeholder.
TEST(PrintPages, TheRunningHeadNamesTheDriveAsItsFilesDo)
{
    struct Case {
        const char* model;
        const char* shown;
    };
    const Case cases[] = {
        {"Samsung SSD 990 PRO 2TB", "Samsung SSD 990 PRO 2TB"},
        {"", "Backup"},
        {"Not reported by the enclosure", "Backup"},
    };
    for (const Case& each : cases) {
        DriveSummary drive = named("Backup");
        drive.model = each.model;
        drive.bsdName = "disk4";
        const std::string tail = std::string(" · ") + each.shown + " · /dev/disk4";
        EXPECT_EQ(PrintPages::diskHealthRunningHead(drive), "Pelloran Disk Health" + tail) << each.model;
        EXPECT_EQ(HealthReportDocument::runningHead(drive), "Pelloran health report" + tail) << each.model;
    }
}

// A name of hundreds of characters (a volume's label) is cut after a few
// lines, so the report's summary stays whole on its first page.
TEST(HealthReportDocument, AVeryLongNameKeepsTheSummaryOnItsPage)
{
    std::string name;
    while (name.size() < 600) name += "Archive ";
    const DriveSummary drive = named(name);
    const ShareContext context = contextOf(drive);
    const double width = letter.width() - 2 * PrintPages::marginSide;
    const auto blocks = HealthReportDocument::blocks(drive, context);
    EXPECT_LE(blocks.front().view->height(width), PrintPages::availableHeight(letter, context));

    const DocStyle& style = DocStyle::paper();
    const auto hero = [&](const std::string& shownName) {
        DriveSummary copy = drive;
        copy.name = shownName;
        return makeDocHero(copy, style, std::nullopt, std::nullopt)->height(width);
    };
    const double nameLine = textView(textPiece("Archive", style.body * 2, FontWeight::light, Qt::black))->height(width);
    EXPECT_NEAR(hero(name) - hero("Archive"), (heroNameLines - 1) * nameLine, 1) << "three lines of the name, no more";
}

// A block taller than the page's room is cut above the footer, never drawn over it.
TEST(PrintPages, NoBlockIsDrawnOverTheFooter)
{
    const DriveSummary drive = named("Backup");
    const ShareContext context = contextOf(drive);
    const auto tall = std::make_shared<FixedView>(2000, [](QPainter& painter, const QRectF& rect) {
        painter.fillRect(rect, Qt::red);
    });
    const auto pages = PrintPages::pageViews({{tall, 0, false, false}}, "Head", context, letter);
    ASSERT_EQ(pages.size(), 1u);
    const QImage page = drawn(pages[0]);
    const double room = PrintPages::availableHeight(letter, context);
    const int cut = static_cast<int>(std::ceil(PrintPages::marginTop + room));
    EXPECT_EQ(page.pixel(100, cut - 2), qRgb(255, 0, 0)) << "the block fills the page's room";
    for (int y = cut; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            ASSERT_NE(page.pixel(x, y), qRgb(255, 0, 0)) << "red at " << x << "," << y << ", below the page's room";
        }
    }
}

// A long value of a key figure wraps within its part of the cell; the label
// keeps its words whole ("Forecast", not "Fo", "re", "ca", "st").
TEST(KeyStatsGrid, ALongValueLeavesItsLabelWhole)
{
    const DocStyle style{ColorScheme::dark, false, 12};
    const double width = 400 - 44; // the preview card's grid
    const auto heightOf = [&](const std::string& forecast) {
        return makeKeyStatsGrid({{"Forecast", forecast}, {"Temperature", "41 °C"}}, style)->height(width);
    };
    const double line = textView(textPiece("Forecast", style.body, FontWeight::regular, Qt::white))->height(1000);
    const double oneLine = heightOf("3–4 years");
    for (const char* value : {"Past its rated endurance", "Not enough data yet"}) {
        EXPECT_LE(heightOf(value), oneLine + line + 0.5) << value << ": two lines of value at most, one of label";
    }
}
