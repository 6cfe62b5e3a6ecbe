/*
 * Checks the scan film from its picture writer up to the launch entry. ScanFilmRun is driven at
 * three depths: its helpers alone, renderFrame frame by frame with the records read from memory,
 * and a whole run whose pictures and frames.json are read back from a temporary folder. A frame's
 * time is its number divided by the plan's fps, and the expected frame numbers follow from that.
 * The card tests set locale and layout direction before they build the film, because the card is
 * laid out by them.
 */
#include "Pelloran/programs/scanfilm/ScanFilmEntry.h"
#include "Pelloran/programs/scanfilm/ScanFilmRun.h"
#include "Pelloran/programs/scanfilm/ScanFilmStage.h"
#include "Pelloran/programs/scanfilm/ScanFilmWriter.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/ShownDrawing.h"
#include "Pelloran/views/scanviews/ScanGlobeView.h"
#include "Pelloran/views/scanviews/SurfaceScanCard.h"
#include "Pelloran/RenderChecks.h"

#include "TestSupport/TestSupport.h"

#include <nlohmann/json.hpp>

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

using namespace Pelloran;

namespace {

// The plan shared by the tests that go through the launch entry: 92 frames at 20 a second, with a
// globe, a wide and a card take.
const std::filesystem::path shortPlan = std::filesystem::path(PELLORAN_FIXTURES_DIR) / "scanfilm" / "short-plan.json";

// Binary mode keeps the bytes as written, which the comparison of two runs relies on. A file that
// cannot be opened gives an empty text, and parsing that as JSON throws.
std::string contents(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// A plan that does not decode is reported as a failure, but the test goes on with a default plan:
// ASSERT cannot be used in a function that returns a value.
ScanFilmPlan plan(const std::string& text)
{
    auto decoded = ScanFilmPlan::decodeText(text);
    EXPECT_TRUE(decoded.ok()) << (decoded.ok() ? "" : decoded.error());
    return decoded.ok() ? decoded.value() : ScanFilmPlan{};
}

// Counts the regular files directly in the folder, without going into subfolders. A missing folder
// counts as 0, so a take that wrote nothing fails its count instead of throwing from the directory
// iterator.
std::size_t filesIn(const std::filesystem::path& folder)
{
    if (!std::filesystem::exists(folder)) return 0;
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) count += entry.is_regular_file() ? 1 : 0;
    return count;
}

} // namespace

// Hands over 48 pictures, many more than may be in flight together, so the limit is really put to
// the test. The counts are read after drain, when no write is still pending.
TEST(ScanFilmWriter, AtMostSixInFlightAndDrained)
{
    TestSupport::TemporaryFolder folder;
    QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    ScanFilmWriter writer;
    for (int i = 0; i < 40; ++i) writer.write(image, QString::fromStdString((folder.path() / "deep" / "er" / (std::to_string(i) + ".png")).string()));
    // A place that cannot be written still frees its slot.
    for (int i = 0; i < 8; ++i) writer.write(image, QStringLiteral("/proc/no-such-place/x.png"));
    writer.drain();
    EXPECT_EQ(writer.written(), 40) << "missing folders are made first";
    EXPECT_EQ(writer.failed(), 8);
    EXPECT_LE(writer.mostInFlight(), ScanFilmWriter::inFlight);
    EXPECT_GE(writer.mostInFlight(), 1);
    EXPECT_EQ(filesIn(folder.path() / "deep" / "er"), 40u);
    // Reading one picture back shows that a whole PNG was written, not just a file of the right
    // name.
    QImage back(QString::fromStdString((folder.path() / "deep" / "er" / "7.png").string()));
    EXPECT_EQ(back.size(), QSize(300, 300));
    ScanFilmWriter idle;
    idle.drain(); // nothing handed over: returns at once
    EXPECT_EQ(idle.written(), 0);
}

// Covers the helpers that need no film: Dock picture names, points scaled to the globe's size, and
// the logo's colours and points.
TEST(ScanFilmRun, SmallPieces)
{
    EXPECT_EQ(ScanFilmRun::dockName(DockProgress{}), "0-clean");
    DockProgress done;
    done.percent = 100;
    done.tone = DockProgress::Tone::unreadable;
    done.done = true;
    EXPECT_EQ(ScanFilmRun::dockName(done), "100-unreadable-done");
    const std::vector<ScanGlobe::Projected> points{{165, 82.5, 1}, {1, 2, 0}};
    // Positions are divided by the size: 165 / 330 = 0.5 and 82.5 / 330 = 0.25. An index of -1, or
    // of 2 in a list of two, gives an empty result instead of reading outside the list.
    EXPECT_EQ(ScanFilmRun::normalizedPoint(0, points, 330), (std::vector<double>{0.5, 0.25}));
    EXPECT_TRUE(ScanFilmRun::normalizedPoint(-1, points, 330).empty());
    EXPECT_TRUE(ScanFilmRun::normalizedPoint(2, points, 330).empty());
    struct Case {
        double x, y;
        std::uint32_t rgb;
    };
    // The colour runs along the diagonal through a middle stop. At (0.25, 0.25) it is halfway
    // between the first two stops: red 0x95 and 0xC4 average to 0xAD, blue 0xFE and 0xC8 to 0xE3.
    // Places outside the square take the colour of the nearest corner, as (-1, -1) and (3, 3)
    // show.
    for (const Case& c : std::vector<Case>{{0, 0, 0x9569FE}, {0.5, 0.5, 0xC46BC8}, {1, 1, 0xFE843D}, {0.25, 0.25, 0xAD6AE3},
                                           {-1, -1, 0x9569FE}, {3, 3, 0xFE843D}}) {
        EXPECT_EQ(ScanFilmRun::logoColor(c.x, c.y), c.rgb) << c.x << "," << c.y;
    }
    const auto logo = ScanFilmRun::logoPoints(300, 6);
    EXPECT_EQ(logo.size(), 300u);
    EXPECT_EQ(logo, ScanFilmRun::logoPoints(300, 6));
    EXPECT_NE(logo, ScanFilmRun::logoPoints(300, 7));
    for (const QPointF& p : logo) EXPECT_TRUE(p.x() >= 0 && p.x() <= 1 && p.y() >= 0 && p.y() <= 1);
    EXPECT_TRUE(ScanFilmRun::logoPoints(0, 6).empty());
}

// The simulated scan follows the schedule: nothing before the first key,
// every read once the share reaches 1, the demo drive's problems on the map.
TEST(ScanFilmRun, RecordsFollowTheScan)
{
    TestSupport::TemporaryFolder folder;
    // At 10 frames a second the scan's keys at 0.3 s and 1.0 s fall on frames 3 and 10, and the
    // strike at 0.5 s on frame 5. The plan names no takes, so this test looks at the records alone
    // and calls renderFrame itself.
    ScanFilmRun film(plan(R"({"fps": 10, "frames": 25, "size": 60, "scan": [[0.3, 0], [1.0, 1]], "strikes": [0.5],
                              "turnsWhenDone": false, "flyIn": {"start": 0, "end": 0.1, "seed": 2, "bend": 0.1}})"),
                     folder.path(), {}, std::nullopt, std::nullopt, std::nullopt);
    for (std::int64_t f = 0; f < 25; ++f) film.renderFrame(f);
    const auto& frames = film.info();
    ASSERT_EQ(frames.size(), 25u);
    // Frames 0 to 2 lie at 0, 0.1 and 0.2 s, before the first key. Their optional fields must be
    // absent, not present with a zero.
    for (std::int64_t f = 0; f < 3; ++f) {
        const auto& record = frames[static_cast<std::size_t>(f)];
        EXPECT_EQ(record.reads, 0);
        EXPECT_EQ(record.pct, 0);
        EXPECT_FALSE(record.dock || record.head || record.bolts || record.problems) << f;
    }
    // Frame 3 sits on the first key, where the share is still 0: the Dock picture and the reading
    // head appear although the percentage has not moved.
    EXPECT_EQ(frames[3].dock, "0-clean");
    ASSERT_TRUE(frames[3].head);
    EXPECT_EQ(frames[3].head->size(), 2u);
    EXPECT_TRUE(frames[5].bolts) << "the strike at 0.5 s makes a bolt in frame 5";
    const auto& last = frames[24];
    EXPECT_EQ(last.reads, ScanFilmRun::readsPlanned);
    EXPECT_EQ(last.pct, 100);
    EXPECT_EQ(last.dock, "100-unreadable-done");
    EXPECT_FALSE(last.head);
    ASSERT_TRUE(last.problems);
    // The first number of each problem record is its region. The test looks for known regions one
    // by one, so further problems in the list would not fail it.
    std::vector<std::int64_t> regions;
    for (const auto& problem : *last.problems) regions.push_back(static_cast<std::int64_t>(problem[0]));
    for (const std::int64_t region : {63, 1034, 1048, 1071, 1523, 1524, 1812}) {
        EXPECT_NE(std::find(regions.begin(), regions.end(), region), regions.end()) << region;
    }
    // Frames in which nothing is thrown have no list at all, so the sum skips them.
    std::int64_t thrown = 0;
    for (const auto& record : frames) {
        if (record.thrown) thrown += static_cast<std::int64_t>(record.thrown->size());
    }
    EXPECT_GE(thrown, 7) << "every problem region is thrown into the ring once";
    std::int64_t landed = 0;
    for (const auto& record : frames) landed += record.landed.value_or(0);
    EXPECT_EQ(landed, 2048) << "every fly-in point lands in exactly one frame";
    // The bound comes to about 1,024 seconds, while the film lasts 2.5, so a tally timed by the
    // film's own frames would fail here.
    EXPECT_GT(film.result().seconds, 976773 * 0.524288 / 500) << "the tally's time is the simulated reading time";
}

// The fixture's short film through the launch entry: pictures of every
// take, tooltips and Dock frames, and frames.json with one record per frame.
TEST(ScanFilmRun, ShortFilmFromTheFixture)
{
    TestSupport::TemporaryFolder folder;
    const auto out = folder.path() / "film";
    // The output folder is given twice: as the parameter the entry writes to, and within the
    // command line as the program would receive it.
    ASSERT_EQ(renderScanFilm(out, {"pelloran", "--render-scan-frames", out.string(), "--plan", shortPlan.string()}), 0);
    EXPECT_EQ(filesIn(out / "globe"), 23u); // 0, 4, … 88
    EXPECT_EQ(filesIn(out / "wide"), 4u);   // 0, 30, 60, 90
    EXPECT_EQ(filesIn(out / "card"), 2u);
    EXPECT_TRUE(std::filesystem::exists(out / "globe" / "0000.png"));
    EXPECT_TRUE(std::filesystem::exists(out / "globe" / "0088.png"));
    EXPECT_EQ(filesIn(out / "tooltip"), 3u) << "4000 and -1 are outside the map";
    EXPECT_GE(filesIn(out / "dock"), 3u);
    // One panel per percent shown in frames 40 … 57: from 0 % at the scan's first key.
    EXPECT_GE(filesIn(out / "panel"), 10u);
    EXPECT_TRUE(std::filesystem::exists(out / "panel" / "0.png"));
    EXPECT_TRUE(std::filesystem::exists(out / "panel" / "100.png")) << "the scan ends at frame 56, inside the range";
    // The picture has as many pixels as the take's canvas has points, 320 × 180, as frames.json
    // also tells below.
    EXPECT_EQ(QImage(QString::fromStdString((out / "wide" / "0030.png").string())).size(), QSize(320, 180));
    EXPECT_EQ(QImage(QString::fromStdString((out / "dock" / "100-unreadable-done.png").string())).size(), QSize(512, 512));

    const std::string text = contents(out / "frames.json");
    EXPECT_EQ(text.find('\n'), std::string::npos) << "one line";
    // Finds a number such as 20.0 directly before a comma or a closing bracket; 1.05 does not
    // match, since another digit follows the zero.
    EXPECT_FALSE(std::regex_search(text, std::regex(R"([0-9]\.0[,\]}])"))) << "whole numbers have no fraction";
    const auto info = nlohmann::json::parse(text);
    EXPECT_EQ(info["fps"], 20);
    // The JSON library holds 20 and 20.0 equal, so the comparison above cannot tell them apart and
    // the type is checked as well.
    EXPECT_TRUE(info["fps"].is_number_integer());
    EXPECT_EQ(info["size"], 160);
    EXPECT_EQ(info["reads"], 976773);
    // The total is far above 2³² (4,294,967,296), so a count cut to 32 bits would show here.
    EXPECT_EQ(info["totalBytes"], 512110190592u);
    ASSERT_EQ(info["frames"].size(), 92u);
    // Each record carries its own frame number, which must match its place in the list: none left
    // out, none repeated, none out of order.
    for (std::size_t f = 0; f < 92; ++f) EXPECT_EQ(info["frames"][f]["f"], f);
    ASSERT_EQ(info["takes"].size(), 3u);
    EXPECT_EQ(info["takes"][0]["name"], "globe");
    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(info["takes"][0]["pixels"], (nlohmann::json{160, 160}));
    EXPECT_EQ(info["takes"][1]["canvas"], (nlohmann::json{320, 180}));
    EXPECT_EQ(info["takes"][1]["center"], (nlohmann::json{100, 90}));
    EXPECT_EQ(info["takes"][2]["kind"], "card");
    // This must stop the test when the key is missing: info is const, and reading an absent key of
    // a const JSON object is undefined.
    ASSERT_TRUE(info["takes"][2].contains("globe"));
    EXPECT_EQ(info["takes"][2]["globe"][2], 160);
    EXPECT_EQ(info["tooltips"].size(), 3u);
    EXPECT_EQ(info["tooltips"]["1523"]["file"], "tooltip/1523.png");
    EXPECT_EQ(info["tooltips"]["1523"]["finding"], "Couldn't be read");
    EXPECT_EQ(info["tooltips"]["1523"]["size"].size(), 2u);
    // A frame without the key counts as 0, as most records need not carry it.
    std::int64_t falcons = 0;
    for (const auto& frame : info["frames"]) falcons += frame.value("falcon", 0);
    EXPECT_GT(falcons, 0) << "fly-out points land in the logo";
    std::int64_t landed = 0;
    for (const auto& frame : info["frames"]) landed += frame.value("landed", 0);
    EXPECT_EQ(landed, 2048) << "every fly-in point lands once";

    // The same plan again: the same frames.json, byte for byte.
    const auto again = folder.path() / "again";
    // The second run writes to another folder, so equal bytes also show that frames.json holds
    // neither the output path nor a time of day.
    ASSERT_EQ(renderScanFilm(again, {"pelloran", "--render-scan-frames", again.string(), "--plan", shortPlan.string()}), 0);
    EXPECT_EQ(contents(again / "frames.json"), text);
    EXPECT_EQ(contents(again / "globe" / "0060.png"), contents(out / "globe" / "0060.png"));
}

// A card take is laid out in the running language's direction: in Arabic the
// card reads from the right, its globe at the right edge (the card is 808
// points wide on a 24-point plate, padded 20; the globe is the plan's size).
TEST(ScanFilmRun, CardFollowsTheRunningLanguagesDirection)
{
    struct Case {
        const char* locale;
        Qt::LayoutDirection direction;
        double globeX;
    };
    // Read from the left, the globe starts at 24 + 20 = 44. Read from the right, it ends at the
    // inner edge of the right padding and so starts at 24 + 808 - 20 - 160 = 652.
    const std::vector<Case> cases{{"en_US", Qt::LeftToRight, 24 + 20},
                                  {"de_DE", Qt::LeftToRight, 24 + 20},
                                  {"ar_EG", Qt::RightToLeft, 24 + 808 - 20 - 160}};
    for (const Case& c : cases) {
        // Locale and layout direction are set separately, and both must stand before the film is
        // built. Each is restored at the end of the round, so one case does not leak into the
        // next.
        const TestSupport::ScopedLocale locale(c.locale);
        const RenderChecks::ScopedLayoutDirection layout(c.direction);
        TestSupport::TemporaryFolder folder;
        // The take's end is exclusive: from 0 to 1 is the single frame 0. At scale 1 the globe's
        // place in points is also its place in pixels.
        ScanFilmRun film(plan(R"({"frames": 1, "size": 160, "takes": [
                                 {"name": "card", "kind": "card", "from": 0, "to": 1, "scale": 1}]})"),
                         folder.path() / "film", {}, std::nullopt, std::nullopt, std::nullopt);
        ASSERT_TRUE(film.run().ok()) << c.locale;
        const auto info = nlohmann::json::parse(contents(folder.path() / "film" / "frames.json"));
        ASSERT_TRUE(info["takes"][0].contains("globe")) << c.locale;
        EXPECT_EQ(info["takes"][0]["globe"][0].get<double>(), c.globeX) << c.locale;
        EXPECT_EQ(info["takes"][0]["globe"][2].get<double>(), 160) << c.locale;
    }
}

namespace {

// The window's surface-scan card over a store in which the film drive is
// scanned as far as `result`, at the card take's width, drawn as a render
// run draws a view at scale 1, on the window's colour, 24 points around.
// `globe` is where its globe lies in the picture.
QImage windowsCard(const DriveKit::SurfaceScan::Result& result, ScanProgressPlaces places, int side, QRect& globe)
{
    ScanFilmStage stage(result);
    SurfaceScanCard card(stage.store(), stage.drive(), ColorScheme::dark, nullptr, places);
    // The globe keeps its full side in the layout but is drawn by an empty function, because the
    // comparison leaves its area out.
    card.drawGlobeWith(side, [](QPainter&, QSizeF) {});
    // Lets show() lay the card out as a visible widget without a window appearing on the screen.
    card.setAttribute(Qt::WA_DontShowOnScreen);
    // The height depends on a layout that settles only once the card is shown and its events have
    // run, so the second round measures again. heightForWidth gives -1 for a widget without such a
    // height, and the minimum size hint then decides.
    for (int round = 0; round < 2; ++round) {
        card.resize(808, std::max(card.heightForWidth(808), card.minimumSizeHint().height()));
        card.show();
        QCoreApplication::processEvents();
    }
    // Drawn as the snapshot run draws a view: a picture of its own, laid on the plate.
    QImage drawn(card.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be filled before the card is drawn over it.
    drawn.fill(Qt::transparent);
    ShownDrawing::render(card, drawn);
    QImage image(card.width() + 48, card.height() + 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Palette(ColorScheme::dark).window);
    QPainter painter(&image);
    painter.drawImage(QPoint(24, 24), drawn);
    painter.end();
    // Mapping the globe's own point (24, 24) into the card adds the plate's margin to the globe's
    // corner in one step, which gives its place in the finished picture.
    globe = QRect(card.globeView()->mapTo(&card, QPoint(24, 24)), card.globeView()->size());
    return image;
}

} // namespace

// The film's card is the window's: the same sections in the same places, in
// the running language's direction (in Arabic its figures read from the
// right), saying where the scan stays seen as the window's card says it on
// the computer the film is made on. Only the globe is the film's own.
TEST(ScanFilmRun, TheCardIsTheWindowsCard)
{
    struct Case {
        const char* what;
        const char* locale;
        Qt::LayoutDirection direction;
        Support::Wording wording;
        ScanProgressPlaces places;
    };
    const std::vector<Case> cases{
        {"English on a Mac", "en_US", Qt::LeftToRight, Support::Wording::mac, {true, true}},
        {"Arabic on a Mac", "ar_EG", Qt::RightToLeft, Support::Wording::mac, {true, true}},
        {"this computer, whose dock shows no entry of Pelloran's", "en_US", Qt::LeftToRight, Support::Wording::host,
         {true, false}},
        {"this computer with a launcher entry, in Arabic", "ar_EG", Qt::RightToLeft, Support::Wording::host, {true, true}},
    };
    for (const Case& c : cases) {
        const TestSupport::ScopedLocale locale(c.locale);
        const RenderChecks::ScopedLayoutDirection layout(c.direction);
        // The wording stays in force for the rest of the round, so the film's card and the
        // window's card are both worded by it.
        const TestSupport::ScopedWording wording(c.wording);
        TestSupport::TemporaryFolder folder;
        // Half the scan read at the card's frame.
        ScanFilmRun film(plan(R"({"fps": 10, "frames": 6, "size": 330, "dark": true, "scan": [[0, 0], [1, 1]],
                                 "takes": [{"name": "card", "kind": "card", "from": 5, "to": 6, "scale": 1}]})"),
                         folder.path() / "film", {}, std::nullopt, std::nullopt, std::nullopt);
        // The places must be set before run() draws the card, and windowsCard below gets the same
        // ones; otherwise the two cards could differ in what they say.
        film.setProgressPlaces(c.places);
        ASSERT_TRUE(film.run().ok()) << c.what;
        // Without any reads done, two cards of an untouched scan would be compared and the match
        // would say little.
        ASSERT_GT(film.result().readsDone, 0) << c.what;
        // Both pictures are brought to one pixel format, so that equal colours compare equal
        // whatever format the PNG loads as. A missing file loads as an empty image and is caught
        // by the size check.
        const QImage drawn =
            QImage(QString::fromStdString((folder.path() / "film" / "card" / "0005.png").string())).convertToFormat(QImage::Format_ARGB32);
        QRect globe;
        const QImage window = windowsCard(film.result(), c.places, 330, globe).convertToFormat(QImage::Format_ARGB32);
        // Pictures of different sizes cannot be compared pixel by pixel without reading outside
        // one of them. The case is reported and left, and the remaining cases still run.
        if (drawn.size() != window.size()) {
            ADD_FAILURE() << c.what << ": the film's card is " << drawn.width() << " × " << drawn.height()
                          << " pixels, the window's " << window.width() << " × " << window.height();
            continue;
        }
        const auto info = nlohmann::json::parse(contents(folder.path() / "film" / "frames.json"));
        EXPECT_EQ(info["takes"][0]["globe"],
                  (nlohmann::json{globe.x(), globe.y(), globe.width(), globe.height()})) << c.what;
        // Differences are counted and reported once, instead of one failure for each pixel.
        std::int64_t differing = 0;
        for (int y = 0; y < window.height(); ++y) {
            for (int x = 0; x < window.width(); ++x) {
                if (!globe.contains(x, y) && drawn.pixel(x, y) != window.pixel(x, y)) ++differing;
            }
        }
        EXPECT_EQ(differing, 0) << c.what << ": pixels outside the globe that the window's card draws otherwise";
    }
}

// "--only" and "--frames" limit the pictures, never the records.
TEST(ScanFilmRun, OnlyAndFramesLimitPictures)
{
    TestSupport::TemporaryFolder folder;
    const auto out = folder.path() / "film";
    // The empty name between the two commas must be passed over, not taken for an unknown take.
    ASSERT_EQ(renderScanFilm(out, {"pelloran", "--plan", shortPlan.string(), "--only", "wide,,card", "--frames", "40-60"}), 0);
    EXPECT_FALSE(std::filesystem::exists(out / "globe"));
    // Of the wide take's frames 0, 30, 60 and 90, only 60 lies in 40-60, so the range includes its
    // last frame.
    EXPECT_EQ(filesIn(out / "wide"), 1u);
    EXPECT_EQ(filesIn(out / "card"), 2u);
    const auto info = nlohmann::json::parse(contents(out / "frames.json"));
    EXPECT_EQ(info["frames"].size(), 92u);
    // The list of takes follows "--only", while the frame records above still cover the whole
    // film.
    EXPECT_EQ(info["takes"].size(), 2u);
}

// Failures end with status 1 and leave no success behind.
TEST(ScanFilmRun, RefusedRuns)
{
    TestSupport::TemporaryFolder folder;
    const auto write = [&](const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is handed out.
        std::ofstream(folder.path() / name) << text;
        return (folder.path() / name).string();
    };
    struct Case {
        std::vector<std::string> arguments;
    };
    const auto out = (folder.path() / "out").string();
    // In order: no plan option, an option without its value, a missing file, JSON cut short, a
    // frame rate out of range, a plan with nothing to draw, and an "--only" that matches no take.
    const std::vector<Case> cases{
        {{"pelloran", "--render-scan-frames", out}},
        {{"pelloran", "--plan"}},
        {{"pelloran", "--plan", (folder.path() / "missing.json").string()}},
        {{"pelloran", "--plan", write("bad.json", "{\"frames\": ")}},
        {{"pelloran", "--plan", write("range.json", R"({"frames": 5, "fps": 1000})")}},
        {{"pelloran", "--plan", write("nothing.json", R"({"frames": 5})")}},
        {{"pelloran", "--plan", write("notake.json", R"({"frames": 5, "takes": [{"name": "a", "from": 0, "to": 5}]})"),
          "--only", "b"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(renderScanFilm(out, c.arguments), 1) << c.arguments.back();
    }
}
