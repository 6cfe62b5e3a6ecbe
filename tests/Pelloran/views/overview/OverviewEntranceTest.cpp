#include "OverviewPageSupport.h"

using namespace Pelloran;
using namespace OverviewTesting;
using Kind = DriveSummary::Kind;

namespace {

// Every action, and the blocks the page takes from its host (the readout
// and the volumes card) stood in by plain cards.
OverviewActions withHostBlocks(ColorScheme scheme)
{
    auto actions = everyAction();
    const auto standIn = [scheme](const char* name, int height) {
        return [scheme, name, height](const OverviewInput&, QWidget* parent) -> QWidget* {
            auto* card = new CardSurface(Palette(scheme), 16, parent);
            card->setObjectName(name);
            card->setFixedHeight(height);
            return card;
        };
    };
    actions.readout = standIn("readout", 96);
    actions.volumes = standIn("volumes", 72);
    return actions;
}

// An external drive with two volumes, so that its page has a volumes card.
DriveSummary externalWithVolumes()
{
    auto drive = sampleDrives()[1].drive;
    EXPECT_NE(drive.kind, Kind::internalSSD);
    drive.volumes.clear();
    for (const char* name : {"Work", "Photos"}) {
        DriveSummary::VolumeInfo volume;
        volume.name = name;
        volume.mountPoint = std::string("/Volumes/") + name;
        drive.volumes.push_back(volume);
    }
    return drive;
}

struct Block {
    const char* name;
    int index; // its rank in the entrance
};

// The blocks of a drive's page, top to bottom, with the rank each enters with.
std::vector<Block> blocksOf(const DriveSummary& drive)
{
    if (drive.kind == Kind::internalSSD) {
        return {{"dial", 0}, {"smartMark", 0}, {"hero", 0}, {"readout", 1}, {"activity", 2}, {"writes", 3}, {"tip", 3}};
    }
    return {{"dial", 0},     {"smartMark", 0}, {"hero", 0},   {"readout", 1},
            {"volumes", 2}, {"activity", 2},  {"checks", 3}, {"how", 3}};
}

Enter* entranceOf(QWidget* page, const char* name)
{
    QWidget* block = page->findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_NE(block, nullptr) << name;
    return block ? dynamic_cast<Enter*>(block->graphicsEffect()) : nullptr;
}

std::size_t enteringWidgets(QWidget* page)
{
    std::size_t count = 0;
    for (QWidget* widget : page->findChildren<QWidget*>()) count += dynamic_cast<Enter*>(widget->graphicsEffect()) ? 1 : 0;
    return count;
}

// Moves the animation clock to `seconds` after `start`.
void advanceTo(Support::ManualClock& clock, Support::Duration start, double seconds)
{
    const auto target = start + std::chrono::duration_cast<Support::Duration>(std::chrono::duration<double>(seconds));
    ASSERT_GE(target, clock.uptime());
    clock.advance(target - clock.uptime());
}

// A millisecond after the last rank has settled.
const double restSeconds = Enter::endSeconds(3) + 0.001;

// Pixels of two pictures of one size that differ by more than the few levels
// by which large thin text can come out of one glyph cache or another.
int strayPixels(const QImage& a, const QImage& b)
{
    EXPECT_EQ(a.size(), b.size());
    if (a.size() != b.size()) return -1;
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    int stray = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto* l = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* r = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        if (std::equal(l, l + left.width(), r)) continue;
        for (int x = 0; x < left.width(); ++x) {
            const int apart = std::max({std::abs(qRed(l[x]) - qRed(r[x])), std::abs(qGreen(l[x]) - qGreen(r[x])),
                                        std::abs(qBlue(l[x]) - qBlue(r[x])), std::abs(qAlpha(l[x]) - qAlpha(r[x]))});
            stray += apart > 24 ? 1 : 0;
        }
    }
    return stray;
}

QRect placeIn(QWidget* page, const char* name)
{
    QWidget* widget = page->findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    if (!widget) return {};
    return QRect(widget->mapTo(page, QPoint(0, 0)), widget->size());
}

} // namespace

// A store screenshot shows the top block and the readout; the cards below
// the readout come back once the mode is off, as in the running application.
TEST(OverviewPage, StoreShotModeStopsAfterTheReadout)
{
    const auto cardsOf = [](const OverviewPage& page) {
        std::vector<std::string> cards;
        for (const char* name : {"activity", "checks", "writes", "volumes"}) {
            if (page.findChild<QWidget*>(name)) cards.emplace_back(name);
        }
        return cards;
    };
    for (const auto& sample : sampleDrives()) {
        const auto input = inputFor(sample.drive);
        {
            const RenderRun::Scoped storeShot(true, true);
            OverviewPage page(input, ColorScheme::dark, withHostBlocks(ColorScheme::dark));
            EXPECT_TRUE(cardsOf(page).empty()) << sample.name;
            EXPECT_NE(page.findChild<QWidget*>("hero"), nullptr) << sample.name;
            EXPECT_NE(page.findChild<QWidget*>("readout"), nullptr) << sample.name;
        }
        OverviewPage page(input, ColorScheme::dark, withHostBlocks(ColorScheme::dark));
        EXPECT_FALSE(cardsOf(page).empty()) << sample.name;
    }
}


// Right after the page comes on screen every block is unseen and 8 pt low;
// each rank starts at its own delay, later ranks later, blocks of one rank
// together; at the end every block is opaque and in its place.
TEST(OverviewPage, BlocksEnterStaggeredByRank)
{
    Support::ManualClock clock;
    const ScopedAnimationClock animations(clock);
    for (const DriveSummary& drive : {sampleDrives()[0].drive, externalWithVolumes()}) {
        SCOPED_TRACE(drive.bsdName);
        Frame frame(inputFor(drive), ColorScheme::dark, withHostBlocks(ColorScheme::dark), false);
        const auto shownAt = clock.uptime();
        const auto blocks = blocksOf(drive);
        EXPECT_EQ(enteringWidgets(frame.page), blocks.size()) << "the blocks enter, and nothing inside them on its own";
        for (const auto& block : blocks) {
            Enter* enter = entranceOf(frame.page, block.name);
            ASSERT_NE(enter, nullptr) << block.name;
            EXPECT_EQ(enter->index(), block.index) << block.name;
            EXPECT_EQ(enter->opacity(), 0) << block.name;
            EXPECT_EQ(enter->offset(), Enter::riseOffset) << block.name;
        }
        const auto opacityOf = [&](const Block& block) { return entranceOf(frame.page, block.name)->opacity(); };

        for (int rank = 0; rank <= 3; ++rank) {
            SCOPED_TRACE(rank);
            advanceTo(clock, shownAt, Enter::delaySeconds(rank) - 0.005);
            for (const auto& block : blocks) {
                if (block.index == rank) {
                    EXPECT_EQ(opacityOf(block), 0) << block.name << " waits for its delay";
                } else if (block.index < rank) {
                    EXPECT_GT(opacityOf(block), 0) << block.name << " has started";
                }
            }
            advanceTo(clock, shownAt, Enter::delaySeconds(rank) + 0.005);
            for (const auto& block : blocks) {
                if (block.index == rank) {
                    EXPECT_GT(opacityOf(block), 0) << block.name << " starts after its delay";
                }
            }
        }

        // Midway: the higher a block's rank, the further it is from its place.
        advanceTo(clock, shownAt, Enter::delaySeconds(3) + 0.05);
        for (const auto& upper : blocks) {
            const Enter* enter = entranceOf(frame.page, upper.name);
            EXPECT_GT(enter->opacity(), 0) << upper.name;
            EXPECT_LT(enter->opacity(), 1) << upper.name;
            EXPECT_DOUBLE_EQ(enter->offset(), Enter::riseOffset * (1 - enter->opacity())) << upper.name;
            for (const auto& lower : blocks) {
                if (upper.index < lower.index) {
                    EXPECT_GT(opacityOf(upper), opacityOf(lower)) << upper.name << " above " << lower.name;
                } else if (upper.index == lower.index) {
                    EXPECT_EQ(opacityOf(upper), opacityOf(lower)) << upper.name << " with " << lower.name;
                }
            }
        }

        advanceTo(clock, shownAt, restSeconds);
        for (const auto& block : blocks) {
            EXPECT_EQ(opacityOf(block), 1) << block.name;
            EXPECT_EQ(entranceOf(frame.page, block.name)->offset(), 0) << block.name;
        }
    }
}

// A refresh of the shown drive rebuilds the blocks without playing the
// entrance again, and one that lands while it is under way carries it on
// from where it stands; another drive enters anew. So does the activity
// card rebuilt for a benchmark.
TEST(OverviewPage, TheEntrancePlaysOncePerDrive)
{
    Support::ManualClock clock;
    const ScopedAnimationClock animations(clock);
    const auto internal = sampleDrives()[0].drive;
    const auto external = externalWithVolumes();
    Frame frame(inputFor(internal), ColorScheme::light, withHostBlocks(ColorScheme::light), false);
    OverviewPage* page = frame.page;
    auto shownAt = clock.uptime();
    // A refresh brings a new reading, and the store's next second with it.
    int refreshes = 0;
    const auto refresh = [&](const DriveSummary& drive) {
        auto input = inputFor(drive);
        input.speed = {input.speed.read + 1e6, input.speed.write};
        for (int hour = 0; hour <= refreshes; ++hour) {
            Reading reading;
            reading.driveID = drive.id;
            reading.date = input.now - std::chrono::hours(refreshes + 1 - hour);
            reading.tier = "healthy";
            input.readings.push_back(reading);
        }
        ++refreshes;
        page->setInput(input);
    };
    advanceTo(clock, shownAt, restSeconds);
    refresh(internal);
    EXPECT_EQ(enteringWidgets(page), 0u) << "a refresh after the entrance plays nothing";

    // Another drive.
    refresh(external);
    shownAt = clock.uptime();
    for (const auto& block : blocksOf(external)) {
        Enter* enter = entranceOf(page, block.name);
        ASSERT_NE(enter, nullptr) << block.name;
        EXPECT_EQ(enter->opacity(), 0) << block.name;
    }

    // A refresh midway: the new blocks stand where the old ones stood.
    advanceTo(clock, shownAt, Enter::delaySeconds(2) + 0.015);
    std::map<std::string, double> before;
    for (const auto& block : blocksOf(external)) before[block.name] = entranceOf(page, block.name)->opacity();
    refresh(external);
    for (const auto& block : blocksOf(external)) {
        Enter* enter = entranceOf(page, block.name);
        ASSERT_NE(enter, nullptr) << block.name << " carries the entrance on";
        EXPECT_DOUBLE_EQ(enter->opacity(), before[block.name]) << block.name;
    }
    EXPECT_EQ(entranceOf(page, "checks")->opacity(), 0) << "the last row still waits";

    // The benchmark's invitation rebuilds the activity card midway: it keeps its step too.
    advanceTo(clock, shownAt, Enter::delaySeconds(3) + 0.1);
    const double activity = entranceOf(page, "activity")->opacity();
    ASSERT_GT(activity, 0);
    ASSERT_LT(activity, 1);
    child<StyledButton>(page, "benchmark")->click();
    ASSERT_NE(page->findChild<QWidget*>("benchmarkPanel"), nullptr) << "a new activity card";
    ASSERT_NE(entranceOf(page, "activity"), nullptr);
    EXPECT_DOUBLE_EQ(entranceOf(page, "activity")->opacity(), activity);

    // A refresh once the hero row is in place but the last row is not: only the unsettled blocks carry on.
    advanceTo(clock, shownAt, Enter::endSeconds(0) + 0.005);
    refresh(external);
    for (const auto& block : blocksOf(external)) {
        QWidget* widget = page->findChild<QWidget*>(QString::fromLatin1(block.name));
        ASSERT_NE(widget, nullptr) << block.name;
        auto* enter = dynamic_cast<Enter*>(widget->graphicsEffect());
        if (block.index == 0) {
            EXPECT_EQ(enter, nullptr) << block.name << " is in place and stays so";
        } else {
            ASSERT_NE(enter, nullptr) << block.name;
            EXPECT_GT(enter->opacity(), 0.9) << block.name;
            EXPECT_LT(enter->opacity(), 1) << block.name;
        }
    }

    advanceTo(clock, shownAt, restSeconds);
    for (const auto& block : blocksOf(external)) {
        if (block.index > 0) {
            EXPECT_EQ(entranceOf(page, block.name)->opacity(), 1) << block.name;
        }
    }
    refresh(external);
    EXPECT_EQ(enteringWidgets(page), 0u);

    // A page made for a drive while hidden enters when it comes on screen.
    OverviewPage hidden(inputFor(internal), ColorScheme::dark, withHostBlocks(ColorScheme::dark));
    hidden.setAttribute(Qt::WA_DontShowOnScreen);
    EXPECT_EQ(enteringWidgets(&hidden), 0u);
    advanceTo(clock, shownAt, restSeconds + 5);
    hidden.show();
    EXPECT_EQ(enteringWidgets(&hidden), blocksOf(internal).size());
    EXPECT_EQ(entranceOf(&hidden, "tip")->opacity(), 0);
}

// The entrance only paints: every block sits where the page puts it without
// one, from the first moment to the end. The hero row starts at the page's
// leading edge, the readout follows 28 pt below it and every later block
// 12 pt below the one before.
TEST(OverviewPage, BlocksKeepTheirPlacesThroughTheEntrance)
{
    Support::ManualClock clock;
    const ScopedAnimationClock animations(clock);
    for (const DriveSummary& drive : {sampleDrives()[0].drive, externalWithVolumes()}) {
        SCOPED_TRACE(drive.bsdName);
        Frame still(inputFor(drive), ColorScheme::dark, withHostBlocks(ColorScheme::dark));
        Frame entering(inputFor(drive), ColorScheme::dark, withHostBlocks(ColorScheme::dark), false);
        const auto shownAt = clock.uptime();
        EXPECT_EQ(enteringWidgets(still.page), 0u) << "a render run draws every block in place";
        const auto blocks = blocksOf(drive);
        for (const double seconds : {0.0, Enter::delaySeconds(2) + 0.05, restSeconds}) {
            SCOPED_TRACE(seconds);
            advanceTo(clock, shownAt, seconds);
            QApplication::processEvents();
            EXPECT_EQ(entering.page->size(), still.page->size());
            for (const auto& block : blocks) {
                EXPECT_EQ(placeIn(entering.page, block.name), placeIn(still.page, block.name)) << block.name;
            }
        }

        const auto place = [&](const char* name) { return placeIn(entering.page, name); };
        const QRect dial = place("dial"), mark = place("smartMark"), hero = place("hero");
        EXPECT_EQ(std::min(dial.left(), mark.left()), 0) << "the hero row starts at the page's edge";
        EXPECT_EQ(hero.left(), std::max(dial.right(), mark.right()) + 1 + 40);
        const int heroBottom = std::max({dial.bottom(), mark.bottom(), hero.bottom()}) + 1;
        EXPECT_EQ(place("readout").top(), heroBottom + 28);
        // The rest, top to bottom: a block's top lies 12 pt under the bottom of the one above.
        int above = place("readout").bottom() + 1;
        const std::vector<std::vector<const char*>> rows =
            drive.kind == Kind::internalSSD ? std::vector<std::vector<const char*>>{{"activity"}, {"writes", "tip"}}
                                            : std::vector<std::vector<const char*>>{{"volumes"}, {"activity"}, {"checks", "how"}};
        for (const auto& row : rows) {
            int bottom = 0;
            int left = 0;
            for (const char* name : row) {
                const QRect rect = place(name);
                EXPECT_EQ(rect.top(), above + 12) << name;
                EXPECT_EQ(rect.left(), left) << name << " in its row";
                left = rect.right() + 1 + 12;
                bottom = std::max(bottom, rect.bottom() + 1);
            }
            above = bottom;
        }
        EXPECT_LE(above, entering.page->height());
    }
}

// The entrance drawn as a person sees it: nothing at first, the blocks on
// their way midway, and at rest, once the dial has counted up, the very
// picture of a page drawn without an entrance.
TEST(OverviewPage, RendersTheEntranceMidwayAndAtRest)
{
    const QString folder = QDir::current().absoluteFilePath("overview-renders/entrance");
    ASSERT_TRUE(QDir().mkpath(folder));
    Support::ManualClock clock;
    const ScopedAnimationClock animations(clock);
    const std::vector<std::tuple<const char*, DriveSummary, ColorScheme>> cases{
        {"internal-lab", sampleDrives()[0].drive, ColorScheme::light},
        {"external-void", externalWithVolumes(), ColorScheme::dark}};
    for (const auto& [name, drive, scheme] : cases) {
        SCOPED_TRACE(name);
        const Palette palette(scheme);
        Frame entering(inputFor(drive), scheme, withHostBlocks(scheme), false);
        const auto shownAt = clock.uptime();
        const QImage first = entering.picture();
        QImage blank(first.size(), first.format());
        blank.setDevicePixelRatio(2);
        blank.fill(palette.window);
        EXPECT_EQ(first, blank) << "nothing shows before the first delay";

        advanceTo(clock, shownAt, Enter::delaySeconds(3) + 0.12);
        const QImage midway = entering.picture();
        EXPECT_NE(midway, blank);
        EXPECT_TRUE(midway.save(folder + "/" + name + "-midway.png"));

        advanceTo(clock, shownAt, restSeconds);
        ASSERT_EQ(enteringWidgets(entering.page), blocksOf(drive).size());
        (void)entering.picture(); // the last frame of the entrance
        QApplication::processEvents();
        EXPECT_EQ(enteringWidgets(entering.page), 0u) << "in place, the blocks shed the entrance";
        // The dial's count-up starts on a timer 0.12 s after the page shows; let it run to its end.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 150) QApplication::processEvents(QEventLoop::AllEvents, 10);
        clock.advance(std::chrono::duration_cast<Support::Duration>(
            std::chrono::duration<double>(Motion::slow.settleSeconds() + 0.001)));
        const QImage atRest = entering.picture();
        EXPECT_TRUE(atRest.save(folder + "/" + name + "-at-rest.png"));
        Frame still(inputFor(drive), scheme, withHostBlocks(scheme));
        EXPECT_EQ(strayPixels(atRest, still.picture()), 0) << "at rest the entrance leaves no trace";
    }
}

TEST(SpeedChart, PaintsNothingBelowTwoSamplesAndLinesAbove)
{
    const Palette palette(ColorScheme::light);
    const auto paint = [&](const std::vector<LiveSpeed>& samples) {
        QImage image(200, 84, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintSpeedChart(painter, QRectF(0, 0, 200, 84), samples, palette);
        painter.end();
        return image;
    };
    QImage blank(200, 84, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    EXPECT_EQ(paint({}), blank);
    EXPECT_EQ(paint({{100e6, 100e6}}), blank);
    const QImage idle = paint(std::vector<LiveSpeed>(60, LiveSpeed{}));
    EXPECT_NE(idle, blank);
    // Flat at zero: the lines lie 2 pt above the bottom, nothing higher up.
    EXPECT_GT(idle.pixelColor(100, 82).alpha(), 0);
    EXPECT_EQ(idle.pixelColor(100, 40).alpha(), 0);
}

// The dates of the checks card's rows come from the same locale helpers as
// every other text: the locale and zone Pelloran runs in, not Qt's own
// (which knows neither the chosen language nor the zone, and gives seconds
// and "16 Dec" under the C locale).
TEST(ChecksCard, ReadingDatesShowTimeTodayAndDayOtherwise)
{
    // 2026-10-07 14:14:00 UTC.
    const Support::Date now = Support::Date{} + std::chrono::seconds(1'791'382'440);
    struct Case {
        const char* locale;
        const char* zone;
        Support::Date date;
        std::string shown;
    };
    const std::vector<Case> cases{
        {"en_US", "UTC", now - std::chrono::minutes(9), "2:05\u202FPM"},
        {"en_US", "UTC", now - std::chrono::hours(48), "Oct 5"},
        {"en_GB", "UTC", now - std::chrono::hours(48), "5 Oct"},
        {"de_DE", "UTC", now - std::chrono::minutes(9), "14:05"},
        {"de_DE", "UTC", now - std::chrono::hours(48), "5. Okt."},
        // 14:05 UTC is 1:05 of the next day in Sydney, the day of now there too: "today".
        {"en_US", "Australia/Sydney", now - std::chrono::minutes(9), "1:05\u202FAM"},
        // 15 hours earlier is the day before in UTC.
        {"en_US", "UTC", now - std::chrono::hours(15), "Oct 6"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readingDateText(c.date, now, TimeStyle{Support::Locale{c.locale}, c.zone}), c.shown)
            << c.locale << " " << c.zone;
    }
    EXPECT_EQ(readingDateText(now, now, TimeStyle{Support::Locale::english(), "Nowhere/City"}), "");

    // The card writes its rows with them, in the locale Pelloran runs in.
    TestSupport::ScopedLocale german("de_DE");
    OverviewInput input = inputFor(sampleDrives().at(1).drive);
    input.now = now;
    Reading older;
    older.driveID = input.drive.id;
    older.date = now - std::chrono::hours(48);
    older.tier = "healthy";
    input.readings = {older};
    std::unique_ptr<QWidget> card(makeChecksCard(input, ColorScheme::dark, nullptr));
    std::vector<std::string> lines;
    for (auto* widget : card->findChildren<QWidget*>()) {
        if (auto* line = dynamic_cast<PlainLine*>(widget)) lines.push_back(line->text().toStdString());
    }
    EXPECT_NE(std::find(lines.begin(), lines.end(), readingDateText(now - std::chrono::hours(48), now)), lines.end());
}

TEST(AdvicePopover, RendersTheAdviceOfTheTierInBothThemes)
{
    const QString folder = QDir::current().absoluteFilePath("overview-renders");
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const Palette palette(scheme);
        const QString themeFolder = folder + (scheme == ColorScheme::light ? "/lab" : "/void");
        ASSERT_TRUE(QDir().mkpath(themeFolder));
        for (const Tier tier : {Tier::warning, Tier::failing}) {
            QWidget host;
            QWidget* popover = makeAdvicePopover(tier, palette, &host);
            popover->adjustSize();
            EXPECT_EQ(popover->width(), 280);
            std::vector<std::string> texts;
            for (auto* widget : popover->findChildren<QWidget*>()) {
                if (auto* block = dynamic_cast<TextBlock*>(widget)) texts.push_back(block->text().toStdString());
            }
            const auto advice = OverviewWording::advice(tier);
            EXPECT_EQ(texts, (std::vector<std::string>{advice.title, advice.text}));
            QImage image(popover->size() * 2, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
            image.fill(palette.window);
            popover->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
            const QString name = tier == Tier::warning ? "advice-warning.png" : "advice-failing.png";
            EXPECT_TRUE(image.save(themeFolder + "/" + name));
        }
    }
}
