/*
 * Checks what moves, and how far, when the selection, the page, a tab's content or the window's
 * height changes. Most tests put a manual clock behind the shared animations, trigger a change by
 * a click or a model announcement, advance the clock and compare the result with the spring's own
 * progress at that time. Changes to the model take effect only once announce() is called. A render
 * run has to be switched on before the widgets are built, and then the final state is expected
 * with no time passing. The window's height is the exception: it is eased by a QPropertyAnimation,
 * which the test moves to its end by hand.
 */
#include "FixedWindowModel.h"

#include "Pelloran/views/kit/AnimatedValue.h"
#include "Pelloran/views/kit/ButtonLook.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/window/Leaving.h"
#include "Pelloran/views/window/MainWindow.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Pelloran/views/window/Sidebar.h"
#include "Pelloran/views/window/SidebarFooter.h"
#include "Pelloran/views/window/WindowChrome.h"
#include "Pelloran/views/window/WindowMetrics.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPropertyAnimation>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

using namespace Pelloran;
using namespace WindowTesting;
using std::chrono::milliseconds;

namespace {

// Enough time for any of the shared springs to settle.
constexpr milliseconds settled{2000};

// Member order matters here. The sidebar and the window are given the model and chrome, so they
// are declared last and destroyed first, and the clock outlives the animations that read it.
struct MotionFixture {
    MotionFixture() : animations(clock), chrome(metrics, WindowChrome::Environment{}) {}

    // Builds a sidebar on its own, without a main window. The model's list and selection have to
    // be filled in first, because the tests read the initial row states straight after this call.
    Sidebar& makeSidebar()
    {
        sidebar = std::make_unique<Sidebar>(model, ColorScheme::dark, 46, chrome);
        sidebar->resize(Sidebar::sidebarWidth, 800);
        return *sidebar;
    }

    MainWindow& makeWindow(Page page)
    {
        window = std::make_unique<MainWindow>(model, ColorScheme::dark, page, std::vector<std::string>{}, &chrome);
        // The factory replaces the real pages with a blank widget of fixed size, so these tests
        // depend on no page's content. It has to be set before show() and before any page switch
        // that should use it.
        window->setPageFactory([](Page, const DriveSummary&, QWidget* parent) {
            auto* view = new QWidget(parent);
            view->setFixedSize(808, 300);
            return view;
        });
        window->show();
        return *window;
    }

    // Finds a row by object name, which is the page title or the text of the drive's list key, and
    // gives null if there is none. It needs makeSidebar() to have run: makeWindow() leaves the
    // fixture's own sidebar pointer empty.
    QAbstractButton* row(const std::string& name) const
    {
        return sidebar->listColumn()->findChild<QAbstractButton*>(QString::fromStdString(name));
    }

    // A missing row reads as -1, which lies outside the range from 0 to 1, so it fails a
    // comparison instead of passing for an unselected row.
    double emphasis(const std::string& name) const { return sidebar->rowEmphasis(name).value_or(-1); }

    Support::ManualClock clock;
    ScopedAnimationClock animations;
    FixedWindowModel model;
    WindowMetrics metrics;
    WindowChrome chrome;
    std::unique_ptr<Sidebar> sidebar;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST(SidebarMotion, APageClickMovesTheCurrentRowAlongTheSnappySpring)
{
    MotionFixture fixture;
    fixture.model.list = {internalSSD()};
    fixture.makeSidebar();
    ASSERT_EQ(fixture.emphasis("Overview"), 1);
    ASSERT_EQ(fixture.emphasis("Swap"), 0);

    fixture.row("Swap")->click();
    EXPECT_EQ(fixture.sidebar->page(), Page::swap);
    EXPECT_TRUE(fixture.row("Swap")->isChecked()) << "screen readers hear which page is current";
    EXPECT_FALSE(fixture.row("Overview")->isChecked());
    EXPECT_EQ(fixture.emphasis("Swap"), 0) << "nothing has moved yet";
    EXPECT_EQ(fixture.emphasis("Overview"), 1);

    fixture.clock.advance(milliseconds(100));
    // The spring takes seconds, so 0.1 matches the 100 ms on the clock. Both rows run on the same
    // progress, one up and one down, and their emphases add up to 1 throughout.
    const double along = Motion::snappy.progress(0.1);
    EXPECT_NEAR(fixture.emphasis("Swap"), along, 1e-9);
    EXPECT_NEAR(fixture.emphasis("Overview"), 1 - along, 1e-9);

    fixture.clock.advance(settled);
    EXPECT_EQ(fixture.emphasis("Swap"), 1);
    EXPECT_EQ(fixture.emphasis("Overview"), 0);

    // A click on the current row leaves it current.
    fixture.row("Swap")->click();
    EXPECT_TRUE(fixture.row("Swap")->isChecked());
    EXPECT_EQ(fixture.emphasis("Swap"), 1);
}

TEST(SidebarMotion, DriveRowsFollowTheClickButNotTheStoreNorASwitchToAnotherKind)
{
    const DriveSummary ssd = internalSSD();
    const DriveSummary usb = usbDisk();
    const DriveSummary card = sdCard();
    struct Case {
        const char* name;
        std::string from;
        DriveSummary to;
        bool click;
        bool animates;
    };
    // A change animates only if it comes from a click and both drives are external. The second
    // case makes the same switch as the first without a click, and the last two are clicks that
    // cross between the computer's own drive and an external one.
    const std::vector<Case> cases{
        {"a click between two external drives", usb.id, card, true, true},
        {"the store's own change between two external drives", usb.id, card, false, false},
        {"a click from the computer's own drive to an external one", ssd.id, usb, true, false},
        {"a click from an external drive to the computer's own", usb.id, ssd, true, false},
    };
    for (const Case& c : cases) {
        MotionFixture fixture;
        fixture.model.list = {ssd, usb, card};
        fixture.model.selectedID = c.from;
        Sidebar& sidebar = fixture.makeSidebar();
        // The row's key has to be read before the switch, because selectedDrive() follows
        // selectedID.
        const std::string fromRow = fixture.model.selectedDrive()->listKey().text();
        const std::string toRow = c.to.listKey().text();
        ASSERT_EQ(fixture.emphasis(fromRow), 1) << c.name;

        if (c.click) {
            sidebar.clickDrive(c.to);
        } else {
            fixture.model.selectedID = c.to.id;
            fixture.model.announce();
        }
        fixture.clock.advance(milliseconds(100));
        if (c.animates) {
            EXPECT_NEAR(fixture.emphasis(toRow), Motion::snappy.progress(0.1), 1e-9) << c.name;
            EXPECT_GT(fixture.emphasis(fromRow), 0) << c.name;
        } else {
            // The clock has moved only 100 ms, too little for the spring to settle, so exact end
            // values here show that no animation was started.
            EXPECT_EQ(fixture.emphasis(toRow), 1) << c.name;
            EXPECT_EQ(fixture.emphasis(fromRow), 0) << c.name;
        }
        fixture.clock.advance(settled);
        EXPECT_EQ(fixture.emphasis(toRow), 1) << c.name;
        EXPECT_EQ(fixture.emphasis(fromRow), 0) << c.name;
    }
}

TEST(SidebarMotion, RowsKeepTheirPlaceAndOrderAcrossChanges)
{
    MotionFixture fixture;
    fixture.model.list = {internalSSD(), usbDisk()};
    Sidebar& sidebar = fixture.makeSidebar();
    // The pointer is kept to compare identity later. A rebuilt row with the same name would pass a
    // lookup by name but fail that comparison.
    QAbstractButton* ssdRow = fixture.row(internalSSD().listKey().text());
    ASSERT_NE(ssdRow, nullptr);

    // A drive arrives between the two and the selection moves to the card:
    // the rows already there stay the same widgets, in the list's order.
    fixture.model.list = {internalSSD(), sdCard(), usbDisk()};
    fixture.model.selectedID = sdCard().id;
    fixture.model.announce();
    EXPECT_EQ(fixture.row(internalSSD().listKey().text()), ssdRow);
    std::vector<std::string> names;
    // Only direct children are listed, and Qt returns them in child order. The sidebar therefore
    // has to insert a new drive's row at its place in the list, since appending it would put the
    // card after the USB disk.
    for (auto* button : sidebar.listColumn()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
        names.push_back(button->objectName().toStdString());
    }
    // The card is external, so only three page rows follow the drives; pages such as History are
    // not offered for it.
    const std::vector<std::string> expected{internalSSD().listKey().text(), sdCard().listKey().text(), usbDisk().listKey().text(),
                                            "Overview", "Health data", "Health report"};
    EXPECT_EQ(names, expected);

    // A drive that goes leaves no row behind.
    fixture.model.list = {internalSSD()};
    // selectedID still names the card, which has just left the list too, so this announcement also
    // covers a selection that is no longer listed.
    fixture.model.announce();
    EXPECT_EQ(fixture.row(usbDisk().listKey().text()), nullptr);
    EXPECT_FALSE(sidebar.rowEmphasis(usbDisk().listKey().text()));
}

TEST(SidebarMotion, TheGearTurnsVioletWithTheClickAndAtOnceOtherwise)
{
    MotionFixture fixture;
    fixture.model.list = {internalSSD()};
    Sidebar& sidebar = fixture.makeSidebar();
    const Palette palette(ColorScheme::dark);
    SidebarFooter* footer = sidebar.footer();
    ASSERT_NE(footer, nullptr);
    ASSERT_EQ(footer->gearColor(), palette.ink3);

    footer->gearButton()->click();
    EXPECT_EQ(sidebar.page(), Page::settings);
    EXPECT_EQ(footer->gearColor(), palette.ink3) << "the click's spring has only begun";
    fixture.clock.advance(milliseconds(100));
    // The colour is blended from ink3 to violet by the same spring progress that moves the rows,
    // so gear and rows stay in step.
    EXPECT_EQ(footer->gearColor(), mixed(palette.ink3, palette.violet, Motion::snappy.progress(0.1)));
    fixture.clock.advance(settled);
    EXPECT_EQ(footer->gearColor(), palette.violet);

    // A page set outside any click (the overview's own links) recolours at once.
    sidebar.setPage(Page::history);
    EXPECT_EQ(footer->gearColor(), palette.ink3);
}

TEST(SidebarMotion, ARenderRunDrawsEveryRowInItsFinalState)
{
    // Declared before the fixture, so the mode is on while the sidebar is built and is switched
    // off only after the sidebar is gone.
    RenderRun::Scoped renderRun(true);
    MotionFixture fixture;
    fixture.model.list = {internalSSD()};
    Sidebar& sidebar = fixture.makeSidebar();
    fixture.row("History")->click();
    // The clock has not been advanced since the click, so any animation would still show 0 here.
    EXPECT_EQ(fixture.emphasis("History"), 1);
    EXPECT_EQ(fixture.emphasis("Overview"), 0);
    EXPECT_EQ(sidebar.footer()->gearColor(), Palette(ColorScheme::dark).ink3);
}

TEST(Leaving, TheLookOnTheWayOut)
{
    struct Case {
        double progress;
        Leaving::Look look;
    };
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    // For a progress p between 0 and 1 the look is {1 - p, -4p, 1 - p}, so 0.25 gives {0.75, -1,
    // 0.75}. Values outside are clamped: -0.5 looks like 0 and 3 looks like 1. The cases are exact
    // in binary, which allows a plain equality check.
    const std::vector<Case> cases{
        {0, {1, 0, 1}},
        {0.25, {0.75, -1, 0.75}},
        {1, {0, -4, 0}},
        {-0.5, {1, 0, 1}},
        {3, {0, -4, 0}},
        {notANumber, {0, -4, 0}}, // a broken progress counts as gone, never as a stuck picture
    };
    for (const Case& c : cases) EXPECT_EQ(Leaving::look(c.progress), c.look) << c.progress;
}

TEST(MainWindowMotion, AReplacedPageFadesOutRisingWhileTheNewOneStandsInPlace)
{
    MotionFixture fixture;
    fixture.model.list = {internalSSD()};
    MainWindow& window = fixture.makeWindow(Page::overview);
    QWidget* before = window.pageView();
    ASSERT_NE(before, nullptr);
    // Taken before the switch, because the old page may not be used once it has been replaced.
    const QPoint oldPlace = before->mapTo(before->parentWidget(), QPoint(0, 0));
    EXPECT_EQ(window.leavingPage(), nullptr);

    window.setPage(Page::history);
    ASSERT_NE(window.pageView(), nullptr);
    EXPECT_EQ(window.pageView()->objectName().toStdString(), window.contentKey()) << "the new page at once";
    Leaving* leaving = window.leavingPage();
    ASSERT_NE(leaving, nullptr);
    // The picture starts 4 higher than the page did, which is exactly the largest rise that
    // Leaving::look() returns.
    EXPECT_EQ(leaving->geometry().topLeft(), oldPlace - QPoint(0, 4)) << "over the old place, room for the rise";
    EXPECT_EQ(Leaving::look(leaving->progress()), (Leaving::Look{1, 0, 1}));
    EXPECT_TRUE(leaving->testAttribute(Qt::WA_TransparentForMouseEvents)) << "clicks reach the new page";

    fixture.clock.advance(milliseconds(80));
    EXPECT_NEAR(leaving->progress(), Motion::quick.progress(0.08), 1e-9);
    EXPECT_FALSE(leaving->finished());

    fixture.clock.advance(settled);
    EXPECT_TRUE(leaving->finished());
    EXPECT_EQ(Leaving::look(leaving->progress()), (Leaving::Look{0, -4, 0}));

    // A new drive replaces the page as well; the newest picture is the one that leaves.
    fixture.model.list = {internalSSD(), usbDisk()};
    fixture.model.selectedID = usbDisk().id;
    fixture.model.announce();
    EXPECT_EQ(window.page(), Page::overview) << "an external drive cannot show History";
    ASSERT_NE(window.leavingPage(), nullptr);
    // Only the addresses are compared. The earlier picture has been replaced by now and must not
    // be dereferenced.
    EXPECT_NE(window.leavingPage(), leaving);
}

TEST(MainWindowMotion, NothingLeavesWhenNothingIsReplacedOrInARenderRun)
{
    {
        MotionFixture fixture;
        fixture.model.list = {internalSSD()};
        MainWindow& window = fixture.makeWindow(Page::about);
        // Setting the current page again must not count as a replacement, or each repeated request
        // would fade a page into itself.
        window.setPage(Page::about);
        EXPECT_EQ(window.leavingPage(), nullptr) << "the page already shown";
        window.setColorScheme(ColorScheme::light);
        EXPECT_EQ(window.leavingPage(), nullptr) << "a theme switch shows the same content";
    }
    {
        RenderRun::Scoped renderRun(true);
        MotionFixture fixture;
        fixture.model.list = {internalSSD()};
        MainWindow& window = fixture.makeWindow(Page::overview);
        window.setPage(Page::forecast);
        EXPECT_EQ(window.leavingPage(), nullptr);
        EXPECT_EQ(window.pageView()->objectName().toStdString(), window.contentKey());
    }
}

TEST(MainWindowMotion, RequestsSwitchWithTheSnappySpringAnExternalDriveAtOnce)
{
    MotionFixture fixture;
    fixture.model.list = {internalSSD(), usbDisk()};
    MainWindow& window = fixture.makeWindow(Page::history);
    const Palette palette(ColorScheme::dark);
    SidebarFooter* footer = window.sidebar()->footer();

    // The counter going up is the request, and the window acts on it at the next announcement.
    // Unlike a drive change from the store, such a request animates in the same way as a click.
    ++fixture.model.counters.settings;
    fixture.model.announce();
    EXPECT_EQ(window.page(), Page::settings);
    fixture.clock.advance(milliseconds(100));
    EXPECT_EQ(footer->gearColor(), mixed(palette.ink3, palette.violet, Motion::snappy.progress(0.1)));
    fixture.clock.advance(settled);

    // Back to History by a click, then the store switches to the external drive:
    // the window leaves History for the overview, and the sidebar's rows change at once.
    window.sidebar()->listColumn()->findChild<QAbstractButton*>("History")->click();
    fixture.clock.advance(settled);
    fixture.model.selectedID = usbDisk().id;
    fixture.model.announce();
    EXPECT_EQ(window.page(), Page::overview);
    // No time has passed since the announcement, so 1.0 means the row was set directly.
    // rowEmphasis() returns an optional, and a missing row would fail the comparison as well.
    EXPECT_EQ(window.sidebar()->rowEmphasis("Overview"), 1.0);
    EXPECT_EQ(window.sidebar()->rowEmphasis(usbDisk().listKey().text()), 1.0);
    EXPECT_FALSE(window.sidebar()->rowEmphasis("History")) << "no History row for an external drive";
}

TEST(LeavingSlot, OldTabContentFoldsAwayWhileTheNewStandsInPlace)
{
    Support::ManualClock clock;
    const ScopedAnimationClock animations(clock);
    QWidget page;
    // The page is the slot's parent and deletes it. The content widgets are created without a
    // parent and handed to the slot, so the test does not delete them.
    auto* slot = new LeavingSlot(&page);
    slot->setGeometry(0, 0, 400, 300);
    page.show();
    auto* tall = new QWidget();
    tall->setFixedHeight(300);
    slot->setContent(tall);
    EXPECT_EQ(slot->heightForWidth(400), 300);
    EXPECT_EQ(slot->leaving(), nullptr) << "the first content has nothing to replace";

    auto* shorter = new QWidget();
    shorter->setFixedHeight(100);
    slot->setContent(shorter);
    EXPECT_EQ(slot->content(), shorter);
    EXPECT_TRUE(shorter->isVisible()) << "shown in place at once";
    // The old widget is still read after its replacement, so setContent() may hide it but must not
    // delete it on the spot.
    EXPECT_TRUE(tall->isHidden());
    ASSERT_NE(slot->leaving(), nullptr);
    EXPECT_EQ(slot->heightForWidth(400), 300) << "the old content's room is still there";

    clock.advance(milliseconds(20));
    const double gone = Motion::quick.progress(0.02);
    // The room left by the old content shrinks with the fade and is rounded up: with a quarter
    // gone, 300 would leave 225. The slot keeps this height as long as it exceeds the new
    // content's 100.
    EXPECT_EQ(slot->heightForWidth(400), static_cast<int>(std::ceil(300 * (1 - gone))));

    clock.advance(settled);
    EXPECT_EQ(slot->heightForWidth(400), 100) << "ends at the new content's height";

    // Growing content never waits for the fold.
    auto* taller = new QWidget();
    taller->setFixedHeight(500);
    slot->setContent(taller);
    // The old content is only 100 high, so the new 500 applies at once; waiting would cut off the
    // taller content.
    EXPECT_EQ(slot->heightForWidth(400), 500);
}

TEST(LeavingSlot, TakesTheHeightOfItsContentAtTheWidthItIsLaidOutAt)
{
    // Content that wraps, the narrower the taller, and would rather be wider
    // than the page (a paragraph on one line).
    class Wrapping : public QWidget {
    public:
        bool hasHeightForWidth() const override { return true; }
        // Gives 75 at a width of 800 and 150 at 400. The lower bound of 1 avoids a division by
        // zero if a layout asks about width 0.
        int heightForWidth(int width) const override { return 60000 / std::max(width, 1); }
        QSize sizeHint() const override { return {1200, 50}; }
        // The small minimum width lets the layout squeeze the content well below its preferred
        // 1200.
        QSize minimumSizeHint() const override { return {40, 50}; }
    };
    RenderRun::Scoped renderRun(true);
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    // Without margins the slot is exactly as wide as the page, which the expected heights rely on.
    column->setContentsMargins(0, 0, 0, 0);
    auto* slot = new LeavingSlot(&page);
    slot->setContent(new Wrapping);
    column->addWidget(slot);
    // The stretch takes up the rest of the page's 1000, so the slot is not pulled taller than its
    // content asks for.
    column->addStretch(1);
    // Laid out wide first, then narrower: the height follows the new width.
    page.resize(800, 1000);
    page.show();
    // Layout requests are handled by the event loop, so the sizes are valid only after this pass.
    QCoreApplication::processEvents();
    EXPECT_EQ(slot->height(), 75);
    page.resize(400, 1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(slot->width(), 400);
    EXPECT_EQ(slot->height(), 150) << "the content's height at 400 pt, not at the width of its hint";
    EXPECT_EQ(slot->content()->height(), 150);
}

TEST(LeavingSlot, ARenderRunReplacesAtOnce)
{
    RenderRun::Scoped renderRun(true);
    QWidget page;
    auto* slot = new LeavingSlot(&page);
    slot->setGeometry(0, 0, 400, 300);
    page.show();
    auto* first = new QWidget();
    first->setFixedHeight(300);
    slot->setContent(first);
    auto* second = new QWidget();
    second->setFixedHeight(120);
    slot->setContent(second);
    EXPECT_EQ(slot->leaving(), nullptr);
    // Without the render run, 300 would still be reserved at this moment, as no time has passed
    // since the replacement.
    EXPECT_EQ(slot->heightForWidth(400), 120);
}

TEST(WindowChromeMotion, ALaterFitEasesIntoPlaceUnlessTheDesktopAsksForLessMotion)
{
    for (const bool reduceMotion : {false, true}) {
        WindowMetrics metrics;
        WindowChrome chrome(metrics, WindowChrome::Environment{[](const QWidget&) { return QRect(0, 0, 1920, 1080); },
                                                               [reduceMotion] { return reduceMotion; }});
        QWidget window;
        window.setGeometry(100, 100, 1120, 700);
        window.show();
        // On a screen 1080 high the fitted frame ends at y 1000, so its top stays at 100 and only
        // the height changes. The window is passed in directly and needs no record in metrics.
        chrome.fitHeight(window, true, 900);
        const QRect fitted(100, 100, 1120, 900);
        if (reduceMotion) {
            EXPECT_EQ(window.geometry(), fitted) << "at once";
            EXPECT_EQ(chrome.runningFit(), nullptr);
            continue;
        }
        QPropertyAnimation* running = chrome.runningFit();
        ASSERT_NE(running, nullptr);
        EXPECT_EQ(window.geometry().height(), 700) << "the frame eases from where it stood";
        EXPECT_EQ(running->duration(), 500);
        // The cubic curve (0.2, 0.9)-(0.25, 1.0) covers most of the way early.
        EXPECT_GT(running->easingCurve().valueForProgress(0.25), 0.7);
        // Jumping to the end applies the last frame immediately, so the test does not have to wait
        // in real time.
        running->setCurrentTime(running->duration());
        EXPECT_EQ(window.geometry(), fitted) << "and ends exactly on the fitted frame";
    }
}
