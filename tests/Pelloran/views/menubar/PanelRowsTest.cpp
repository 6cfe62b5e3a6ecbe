// The tray panel's rows over a store the test drives: what each row shows
// and offers, the busy states of its buttons, Eject set, the scan line, and
// pictures of the panel in both themes (menubar-renders/ beside the test
// program) for people to look at.
#include "Pelloran/rules/eject/Ejector.h"
#include "Pelloran/views/kit/HealthCore.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/views/menubar/MenuBarPanel.h"
#include "Pelloran/views/menubar/MenuBarRowActions.h"
#include "Pelloran/views/menubar/MenuBarScanLine.h"
#include "Pelloran/views/menubar/MenuHover.h"
#include "Pelloran/views/menubar/OwnDriveRow.h"
#include "Pelloran/views/menubar/PanelWindow.h"
#include "Pelloran/views/window/PlainText.h"
#include "TestSupport/TestSupport.h"
#include "Pelloran/RenderChecks.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Support/IsoDate.h"
#include "DriveKit/text/HealthText.h"

#include "Pelloran/state/store/StoreWorld.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace Pelloran;
using namespace StoreWorld;
using EjectKind = EjectState::Kind;

namespace {

// Delivers waiting events and then the deferred deletions, which processEvents leaves alone when
// called outside a running event loop. Three rounds, because handling one event can post another:
// an update may replace a widget, whose deletion then has to be carried out too.
void settleEvents()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Works on its own copy and returns it. The volume entry takes the drive's name as it is at this
// call, so a caller that sets name afterwards renames the drive and leaves the volume's name as it
// was.
DriveSummary mounted(DriveSummary drive, const std::string& at)
{
    drive.mountPoint = at;
    drive.hasVolumes = true;
    drive.volumes.push_back({drive.name, at, std::nullopt, false, std::nullopt});
    return drive;
}

// Members built here share the same set name, set device and mount point and differ in id and
// bsdName. Two of them therefore make one set for the panel: two rows, one Eject set button.
DriveSummary raidMember(std::string id, std::string bsdName)
{
    auto drive = StoreWorld::drive(std::move(id), Kind::usb, Tier::healthy, std::move(bsdName));
    drive.isRAIDMember = true;
    drive.raid = DriveKit::RAIDInfo{"Archive", "Mirror", "Online", "Online", 2, "disk20"};
    drive.mountPoint = "/Volumes/Archive";
    return drive;
}

// A store whose ejects and reads the test lets run, and what the panel
// asked of the application.
struct PanelWorld : World {
    // A member of the derived struct, so it is destroyed before the World base whose environment
    // it was built from.
    std::unique_ptr<DriveStore> store;
    int ejects = 0;
    std::vector<std::string> calls;

    explicit PanelWorld(std::vector<DriveSummary> drives)
    {
        // The time and the drives are set before the store is built and refreshed, so the first
        // reading sees both. The panel's own clock is this same one, which is how a fresh panel
        // comes to say "checked just now".
        clock.setNow(*Support::parseIsoDate("2026-12-13T10:00:00Z"));
        attached = std::move(drives);
        auto env = environment();
        // Counts requests, not drives: ejecting a set of two in one request adds 1. It succeeds
        // whatever is asked, so a refusal has to be put into the store by hand with
        // setEjectStates.
        env.ejectDisks = [this](const EjectRequest&) {
            ++ejects;
            return Ejector::Outcome::ejected();
        };
        store = std::make_unique<DriveStore>(env, false);
        refresh(*store);
    }

    // Each callback holds a pointer to this world, so the world must outlive any panel given these
    // actions. The strings go into calls in the order they happen, and the tests compare that
    // order as well.
    MenuBarPanel::Actions actions()
    {
        MenuBarPanel::Actions actions;
        actions.openMainWindow = [this] { calls.push_back("open"); };
        actions.quit = [this] { calls.push_back("quit"); };
        actions.showScanTests = [this] { calls.push_back("scan card"); };
        actions.now = [this] { return clock.now(); };
        return actions;
    }
};

DriveSummary ownSSD()
{
    auto ssd = mounted(drive("ssd", Kind::internalSSD), "/");
    ssd.name = "Macintosh HD";
    ssd.hostsBootVolume = true;
    ssd.score = 94;
    ssd.lifeLeft = 88;
    // The years are shown as whole numbers: 5.2 and 9.1 become "5–9 years left".
    ssd.forecast = DriveKit::LifeForecast{5.2, 9.1, DriveKit::LifeForecast::Confidence::high, false};
    return ssd;
}

// Two keys tie later data to this drive: speeds are given under "disk4", USB reads and scans under
// "1-1". A test that uses another key would leave the row without the data.
DriveSummary backup()
{
    auto usb = mounted(usbDrive("backup", "1-1"), "/Volumes/Backup");
    usb.name = "Backup";
    usb.bsdName = "disk4";
    usb.lifeLeft = 91;
    usb.link = "USB 10 Gb/s";
    return usb;
}

// The reads done come first here and the reads planned second, the reverse of the order they are
// stored in. All four are plain integers, so swapped arguments would compile: scanAt(64, 100, 1,
// 0) is 64 of 100 reads, one slow, none unreadable.
DriveKit::SurfaceScan::Result scanAt(std::int64_t done, std::int64_t planned, std::int64_t slow, std::int64_t unreadable)
{
    DriveKit::SurfaceScan::Result result;
    result.readsPlanned = planned;
    result.readsDone = done;
    result.slowReads = slow;
    result.failedReads = unreadable;
    return result;
}

// Paints at double density: a widget of 100 by 50 gives an image of 200 by 100 pixels, while the
// painter still works in the widget's own units. The black fill shows through wherever the widget
// paints nothing, which the render test uses as its sign of a missing background.
QImage picture(QWidget& widget)
{
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::black);
    QPainter painter(&image);
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

// The folder stands under the directory the tests are run from. An existing folder is accepted, so
// the second theme can call this again; a folder that cannot be made throws and fails the test.
std::filesystem::path renderFolder()
{
    const auto folder = std::filesystem::current_path() / "menubar-renders";
    std::filesystem::create_directories(folder);
    return folder;
}

// The panel on its own, sized as its window sizes it.
struct ShownPanel {
    ShownPanel(PanelWorld& world, ColorScheme scheme) : panel(*world.store, scheme, world.actions())
    {
        // Has to be set before show(). The panel then counts as visible and is laid out, so
        // isVisible() on its parts means something, yet no window appears on the screen.
        panel.setAttribute(Qt::WA_DontShowOnScreen);
        panel.show();
        settleEvents();
        // The height depends on how the rows wrap at this width, so it is asked for after the
        // first round of events. The second round lets the layout take up the new size.
        panel.resize(MenuBarPanelContent::width, panel.heightForWidth(MenuBarPanelContent::width));
        settleEvents();
    }
    MenuBarPanelContent& content() { return *panel.content(); }
    // Finds a row among the plain rows by drive id. The Mac's own disk has its separate block and
    // is not among them, so asking for "ssd" gives nullptr, as an unknown id does; callers assert
    // the result before using it.
    DriveRow* row(const std::string& id)
    {
        for (DriveRow* row : content().rows()) {
            if (row->drive().id == id) return row;
        }
        return nullptr;
    }
    MenuBarPanel panel;
};

} // namespace

TEST(MenuBarPanel, TheOwnDiskBlockAndItsFacts)
{
    PanelWorld world({ownSSD(), backup()});
    ShownPanel shown(world, ColorScheme::dark);
    auto& content = shown.content();
    EXPECT_EQ(content.title().toStdString(), "All drives healthy");
    EXPECT_EQ(content.subtitle().toStdString(), "2 drives \u00B7 checked just now");
    ASSERT_TRUE(content.ownRow());
    EXPECT_EQ(content.ownRow()->lineText().toStdString(), "88% life left \u00B7 5\u2060\u2013\u20609 years left");
    EXPECT_EQ(content.factValues(), (std::vector<QString>{"0\u00A0bytes", "0\u00A0bytes"})) << "zero in digits";
    // Two drives but one row, since the own disk is shown in its block above.
    ASSERT_EQ(content.rows().size(), 1u);
    EXPECT_EQ(content.rows()[0]->nameText(), "Backup");
    EXPECT_EQ(content.rows()[0]->statusLine()->shownText().toStdString(), "USB \u00B7 91% life left");

    // Clicking the own disk selects it and opens the main window.
    content.ownRow()->click();
    EXPECT_EQ(world.store->selectedID(), "ssd");
    EXPECT_EQ(world.calls, (std::vector<std::string>{"open"}));
}

TEST(MenuBarPanel, ARowShowsItsSpeedsAndOnHoverItsActions)
{
    PanelWorld world({ownSSD(), backup()});
    ShownPanel shown(world, ColorScheme::light);
    DriveRow* row = shown.row("backup");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->speedsText().toStdString(), "\u2193 0 \u2191 0 MB/s") << "no sample yet";
    // Speeds are bytes per second, read then write, under the drive's device name. The figures are
    // cut down to whole megabytes: 1,500,000 shows as 1 and 999,999 as 0, where rounding would
    // give 2 and 1.
    world.store->setSpeedData({{"disk4", Speed{1'500'000, 999'999}}}, {}, {});
    settleEvents();
    EXPECT_EQ(row->speedsText().toStdString(), "\u2193 1 \u2191 0 MB/s");
    world.store->setSpeedData({{"disk4", Speed{1'234'000'000, 0}}}, {}, {});
    settleEvents();
    EXPECT_EQ(row->speedsText().toStdString(), "\u2193 1,234 \u2191 0 MB/s");
    {
        // The unit is the language's own, as every byte count is.
        TestSupport::ScopedLocale french("fr_FR");
        // No events are run after the locale changes, so the text must follow the locale at the
        // moment it is asked for. The block ends the French locale before the English texts below
        // are compared.
        EXPECT_TRUE(row->speedsText().endsWith(QStringLiteral(" Mo/s"))) << row->speedsText().toStdString();
    }

    EXPECT_FALSE(row->showsActions());
    EXPECT_FALSE(row->actions()->isVisible());
    row->hover().setHovered(true, false);
    EXPECT_TRUE(row->actions()->isVisible());
    ASSERT_TRUE(row->actions()->secondButton());
    // The bar has one place beside Check now, and here Eject holds it.
    EXPECT_EQ(row->actions()->secondButton(), row->actions()->ejectButton());
    EXPECT_EQ(row->actions()->ejectButton()->toolTip(), plainToolTip(QStringLiteral("Eject Backup")));
    EXPECT_EQ(row->actions()->ejectButton()->accessibleName(), "Eject Backup");

    // Check now: busy and not pressable until the read it started lands.
    row->actions()->checkButton()->click();
    // Checked straight after the click, before any event runs: the busy state must be set by the
    // click itself.
    EXPECT_TRUE(row->checking());
    EXPECT_FALSE(row->actions()->checkButton()->isEnabled());
    EXPECT_EQ(row->actions()->checkButton()->accessibleName(), "Checking…");
    EXPECT_EQ(row->actions()->checkButton()->toolTip(), "Checking…");
    row->hover().setHovered(false, false);
    EXPECT_TRUE(row->actions()->isVisible()) << "the bar stays while its check runs";
    world.settle();
    settleEvents();
    EXPECT_FALSE(row->checking());
    // The pointer had already left while the check ran, so the end of the check alone must hide
    // the bar, with no further hover event.
    EXPECT_FALSE(row->actions()->isVisible());
    EXPECT_EQ(row->actions()->checkButton()->accessibleName(), "Check now");

    // Eject: the button stays, disabled, while it runs; the row's line says so.
    row->hover().setHovered(true, false);
    row->actions()->ejectButton()->click();
    settleEvents();
    EXPECT_FALSE(row->actions()->ejectButton()->isEnabled());
    EXPECT_EQ(row->statusLine()->shownText().toStdString(), "Ejecting…");
    // The eject waits in the background until it is run here, which is what lets the lines above
    // catch the row in the middle of it. The queue is drained after that, before the row is read
    // again.
    world.background.runAll();
    world.queue.drain();
    settleEvents();
    EXPECT_EQ(world.ejects, 1);
    EXPECT_TRUE(row->dimmed()) << "an ejected drive is dimmed";
    EXPECT_EQ(row->statusLine()->shownText().toStdString(), "Ejected \u00B7 safe to unplug");
}

// A row's speeds read as every figure with its unit does, in the layout's
// direction: the read speed first, then the write speed, then the unit (in
// Arabic from the right); the line stands at the row's trailing edge.
TEST(MenuBarPanel, ARowsSpeedsReadInTheLayoutsDirection)
{
    struct Case {
        const char* locale;
        Qt::LayoutDirection direction;
        QString readDigits;
        QString writeDigits;
    };
    const Case cases[] = {
        {"en_US", Qt::LeftToRight, QStringLiteral("143"), QStringLiteral("5")},
        {"ar_EG", Qt::RightToLeft, QString::fromUtf8("\u0661\u0664\u0663"), QString::fromUtf8("\u0665")},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.locale);
        // Language and direction are in force before the panel is built, and are put back after it
        // is destroyed, as locals end in reverse order. Each case has its own world, so nothing
        // carries over.
        TestSupport::ScopedLocale language(each.locale);
        const RenderChecks::ScopedLayoutDirection layout(each.direction);
        PanelWorld world({ownSSD(), backup()});
        ShownPanel shown(world, ColorScheme::light);
        // The two figures, 143 and 5, have no digit in common. The glyphs are told apart by
        // character, so a shared digit would be counted for both figures and pull their middles
        // together.
        world.store->setSpeedData({{"disk4", Speed{143'000'000, 5'000'000}}}, {}, {});
        settleEvents();
        DriveRow* row = shown.row("backup");
        ASSERT_TRUE(row);
        QWidget* speeds = nullptr;
        for (QWidget* part : row->findChildren<QWidget*>()) {
            // The line is found by its accessible name, which starts with the down arrow before
            // the read speed.
            if (part->accessibleName().startsWith(QChar(0x2193))) speeds = part;
        }
        ASSERT_TRUE(speeds) << "the speeds line";
        const auto glyphs = RenderChecks::drawnGlyphs(*speeds);
        // Gives the mean horizontal centre of the drawn glyphs that belong to the piece, or NaN if
        // none was drawn. It measures the places on the screen because the order of characters in
        // the string does not tell how right-to-left text is laid out.
        const auto middle = [&](const QString& piece) {
            double sum = 0;
            int count = 0;
            for (const auto& glyph : glyphs) {
                if (!piece.contains(glyph.character)) continue;
                sum += glyph.centre.x();
                ++count;
            }
            return count ? sum / count : std::nan("");
        };
        const double read = middle(each.readDigits);
        const double write = middle(each.writeDigits);
        const double unit = middle(QString::fromStdString(DriveKit::HealthText::speedUnit()));
        ASSERT_FALSE(std::isnan(read) || std::isnan(write) || std::isnan(unit)) << row->speedsText().toStdString();
        EXPECT_TRUE(RenderChecks::readsBefore(read, write, each.direction)) << "the read speed first";
        EXPECT_TRUE(RenderChecks::readsBefore(write, unit, each.direction)) << "the unit last, after the write speed";
        const RenderChecks::Span line{double(speeds->mapTo(row, QPoint(0, 0)).x()),
                                      double(speeds->mapTo(row, QPoint(speeds->width(), 0)).x())};
        const double middleOfRow = row->width() / 2.0;
        // The row's centre is passed as a span of no width. The line must come after it in reading
        // order: in the right half for English, in the left half for Arabic.
        EXPECT_TRUE(RenderChecks::readsBefore(RenderChecks::Span{middleOfRow, middleOfRow}, line, each.direction))
            << "at the trailing edge";
    }
}

TEST(MenuBarPanel, TheOwnDiskOffersOnlyCheckNowAndASetEjectsOnce)
{
    PanelWorld world({ownSSD(), raidMember("m1", "disk2"), raidMember("m2", "disk3")});
    ShownPanel shown(world, ColorScheme::light);
    auto& content = shown.content();
    ASSERT_EQ(content.rows().size(), 2u);
    for (DriveRow* row : content.rows()) {
        EXPECT_EQ(row->actions()->ejectButton()->toolTip(), plainToolTip(QStringLiteral("Eject Archive (both drives)")));
        EXPECT_EQ(row->actions()->ejectButton()->accessibleName(), "Eject Archive");
    }
    ASSERT_EQ(content.ejectSetButtons().size(), 1u);
    StyledButton* ejectSet = content.ejectSetButtons().front();
    EXPECT_EQ(ejectSet->toolTip(), plainToolTip(QStringLiteral("Unmount Archive and eject both drives together")));
    // A double click: one eject of the whole set, and the button rests while it runs.
    ejectSet->click();
    // No events run between the clicks, so the second must already find the eject under way. One
    // waiting job below shows that it started nothing.
    ejectSet->click();
    settleEvents();
    EXPECT_FALSE(ejectSet->isEnabled());
    EXPECT_EQ(world.background.waiting(), 1u);
    world.background.runAll();
    world.queue.drain();
    settleEvents();
    // One request for both members: ejecting them one by one would count 2.
    EXPECT_EQ(world.ejects, 1);
    EXPECT_TRUE(ejectSet->isEnabled());

    // A row of a drive that cannot be ejected (the Mac's own, made a plain row here) offers only Check now.
    MenuBarRowActions only({false, false, false, "", "", false, false}, {}, ColorScheme::light);
    EXPECT_EQ(only.secondButton(), nullptr);
    MenuBarRowActions both({false, true, true, "Eject", "Eject", true, false}, {}, ColorScheme::light);
    EXPECT_EQ(both.secondButton(), both.mountButton()) << "Mount again wins over Eject";
    EXPECT_FALSE(both.mountButton()->isEnabled()) << "disabled while mounting";
}

TEST(MenuBarPanel, AScannedDrivesRowShowsTheScanAndOpensTheScanCard)
{
    PanelWorld world({ownSSD(), backup()});
    ShownPanel shown(world, ColorScheme::light);
    world.store->setUSBReads({"1-1"});
    // Both calls use backup's USB key "1-1". The share is done over planned, 64 of 100, and the
    // one slow read does not alter the wording.
    world.store->setUSBScans({{"1-1", scanAt(64, 100, 1, 0)}});
    settleEvents();
    DriveRow* row = shown.row("backup");
    ASSERT_TRUE(row);
    // Looked up by object name and then cast, so a line of another type gives null and stops the
    // test here.
    auto* scan = dynamic_cast<MenuBarScanLine*>(row->statusLine()->findChild<QWidget*>(QStringLiteral("scanLine")));
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->shownText().toStdString(), "Scanning \u00B7 64%");
    row->click();
    // The order matters: the scan card is asked for before the window opens. A click on the own
    // disk, which has no scan here, records "open" alone.
    EXPECT_EQ(world.calls, (std::vector<std::string>{"scan card", "open"}));
    EXPECT_EQ(world.store->selectedID(), "backup");
}

// A row keeps to the panel's width: a long name ends with "…" and leaves the
// speeds and meter their room, and a status line too long for one line takes
// its second line, every line drawn whole inside the row.
TEST(MenuBarPanel, ALongRowKeepsToThePanelAndShowsItsWholeLine)
{
    auto limited = mounted(usbDrive("limited", "1-2", Tier::limited), "/Volumes/Vault");
    limited.name = "Seagate Expansion Desk Portable Drive With A Name Sixty Chars";
    limited.bsdName = "disk5";
    PanelWorld world({ownSSD(), backup(), limited});
    // A refusal that takes two lines beside the speeds and meter.
    world.store->setEjectStates(
        {{limited.listKey(), EjectState{EjectKind::refused, Ejector::inUseText({"Preview (PID 4242)"})}}});
    // Built after the refusal is in the store, so the height the panel takes at first already has
    // to allow for the second line.
    ShownPanel shown(world, ColorScheme::light);
    const auto* refused = shown.row("limited")->statusLine()->findChild<TextBlock*>();
    ASSERT_TRUE(refused);
    // At a width of 10,000 the text fits on one line, so a greater height at the real width proves
    // that it wraps. Without this, a shorter refusal would let the checks below pass without
    // testing a second line.
    ASSERT_GT(refused->heightForWidth(refused->width()), refused->heightForWidth(10'000)) << "the refusal wraps";
    for (DriveRow* row : shown.content().rows()) {
        const std::string id = row->drive().id;
        const QRect inPanel(row->mapTo(&shown.panel, QPoint(0, 0)), row->size());
        // QRect::right() is the last column inside the rectangle, left + width - 1. In a panel 360
        // wide the last column is 359, hence the - 1.
        EXPECT_LE(inPanel.right(), shown.panel.width() - 1) << id << ": the row runs past the panel";
        const auto* block = row->statusLine()->findChild<TextBlock*>();
        ASSERT_TRUE(block) << id;
        // Compares the height the text needs at its present width with the height it was given.
        EXPECT_LE(block->heightForWidth(block->width()), block->height()) << id << ": a line of its status is cut off";
        const QRect line(block->mapTo(row, QPoint(0, 0)), block->size());
        EXPECT_TRUE(row->rect().contains(line)) << id;
        const QRect actions(row->actions()->mapTo(row, QPoint(0, 0)), row->actions()->size());
        EXPECT_TRUE(row->rect().contains(actions)) << id << ": the action bar is pushed out";
    }
}

// A status too long for two lines ends its second with "…".
TEST(MenuBarPanel, AStatusTooLongForTwoLinesEndsWithAnEllipsis)
{
    PanelWorld world({ownSSD(), backup()});
    ShownPanel shown(world, ColorScheme::light);
    // As the ejector words it for three programs.
    const auto refusal = Ejector::inUseText({"Preview (PID 4242)", "Terminal (PID 77)", "Photos (PID 5120)"});
    // backup() is called again just for its key. That finds the drive in the store because each
    // call builds the same drive.
    world.store->setEjectStates({{backup().listKey(), EjectState{EjectKind::refused, refusal}}});
    settleEvents();
    const auto lines = shown.row("backup")->statusLine()->shownLines();
    ASSERT_EQ(lines.size(), EjectAwareLineView::maximumLines);
    EXPECT_TRUE(lines.back().endsWith(QChar(0x2026))) << lines.back().toStdString();
    EXPECT_TRUE(lines.front().startsWith(QStringLiteral("In use by Preview")));
}

// Covers the line's static rules without a panel: the percentage, the tone, where unreadable comes
// before slow and slow before clean, and the width of the filled part. Zero reads planned must
// give 0% and not a division by zero.
TEST(MenuBarScanLine, PercentToneAndFill)
{
    struct Case {
        const char* name;
        DriveKit::SurfaceScan::Result result;
        std::int64_t percent;
        MenuBarScanLine::Tone tone;
    };
    using Tone = MenuBarScanLine::Tone;
    const std::vector<Case> cases{
        {"nothing planned", scanAt(0, 0, 0, 0), 0, Tone::clean},
        {"clean", scanAt(29, 100, 0, 0), 29, Tone::clean},
        {"slow", scanAt(50, 100, 3, 0), 50, Tone::slow},
        {"one unreadable beats slow", scanAt(50, 100, 3, 1), 50, Tone::unreadable},
        {"done", scanAt(100, 100, 0, 0), 100, Tone::clean},
    };
    for (const Case& c : cases) {
        // The 29 of 100 case guards the arithmetic: in floating point 0.29 * 100 falls just below
        // 29, and cutting off the fraction would show 28%.
        EXPECT_EQ(MenuBarScanLine::percent(c.result), c.percent) << c.name;
        EXPECT_EQ(MenuBarScanLine::tone(c.result), c.tone) << c.name;
    }
    EXPECT_EQ(MenuBarScanLine::toneColor(Tone::slow), QColor(254, 132, 61));
    EXPECT_EQ(MenuBarScanLine::toneColor(Tone::unreadable), QColor(255, 84, 104));
    EXPECT_DOUBLE_EQ(MenuBarScanLine::fillWidth(120, 0), 3) << "a stub at 0%";
    // Above the stub the fill is the plain share of the track: 50% of 120 is 60.
    EXPECT_DOUBLE_EQ(MenuBarScanLine::fillWidth(120, 50), 60);
    EXPECT_DOUBLE_EQ(MenuBarScanLine::fillWidth(120, 100), 120);
    EXPECT_EQ(MenuBarScanLine::text(64).toStdString(), "Scanning \u00B7 64%");
    {
        // The percentage as the locale writes it (French sets a space before the sign).
        TestSupport::ScopedLocale french("fr_FR");
        const std::string text = MenuBarScanLine::text(64).toStdString();
        // Checks that the text changes and still holds the number, and leaves open which kind of
        // space the locale puts before the sign.
        EXPECT_NE(text, "Scanning \u00B7 64%");
        EXPECT_NE(text.find("64"), std::string::npos) << text;
    }
}

TEST(MenuBarPanel, RenderedWithEveryKindOfRowInBothThemes)
{
    // Must be in force before the panels are built and stay so to the end of the test; under it
    // the panel reports no window, as checked below.
    RenderRun::Scoped renderRun(true);
    auto ejected = mounted(usbDrive("old", "1-3"), "/Volumes/Old Photos");
    ejected.name = "Old Photos";
    ejected.tier = Tier::watch;
    ejected.lifeLeft = 41;
    auto scanned = mounted(usbDrive("scan", "1-2"), "/Volumes/Camera");
    scanned.name = "Camera SSD";
    scanned.tier = Tier::limited;
    // A drive without a score, so the pictures cover that state beside the scored drives.
    scanned.score.reset();
    auto thunderbolt = mounted(drive("tb", Kind::thunderbolt), "/Volumes/Work");
    thunderbolt.name = "Work";
    thunderbolt.lifeLeft = 97;
    thunderbolt.link = "Thunderbolt 4";
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        // Seven drives: the own disk goes to its block and the other six become rows. The world is
        // new for each theme, so the calls checked at the end come from this panel alone.
        PanelWorld world({ownSSD(), backup(), thunderbolt, ejected, scanned, raidMember("m1", "disk2"), raidMember("m2", "disk3")});
        world.store->setEjectStates({{ejected.listKey(), EjectState{EjectKind::ejected}}});
        world.store->setUSBReads({"1-2"});
        world.store->setUSBScans({{"1-2", scanAt(64, 100, 2, 0)}});
        world.store->setSpeedData({{"disk4", Speed{212'000'000, 38'000'000}}, {"disk-tb", Speed{1'840'000'000, 0}}}, {}, {});
        ShownPanel shown(world, scheme);
        EXPECT_EQ(shown.panel.panelWindow()->window(), nullptr) << "a picture reads no window";
        EXPECT_EQ(shown.content().rows().size(), 6u);
        // The pointer over the Thunderbolt drive: its actions stand in place of its speeds.
        shown.row("tb")->hover().setHovered(true, false);
        // Lets the row swap its speeds for the actions before the picture is taken.
        settleEvents();
        const std::string theme = scheme == ColorScheme::dark ? "dark" : "light";
        const QImage image = picture(shown.panel);
        EXPECT_TRUE(image.save(QString::fromStdString((renderFolder() / ("panel-" + theme + ".png")).string())));
        // The panel's own colour fills it: the window's under the raised surface.
        EXPECT_NE(image.pixelColor(4, 4), QColor(Qt::black));
        // Pressing the panel's Open closes nothing in a picture, and still opens.
        shown.panel.openMain();
        EXPECT_EQ(world.calls, (std::vector<std::string>{"open"}));
    }
}
