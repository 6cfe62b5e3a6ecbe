#include "FixedWindowModel.h"

#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/views/kit/Tier.h"
#include "Pelloran/views/window/MainWindow.h"
#include "Pelloran/views/window/Sidebar.h"
#include "Pelloran/views/window/WindowBackground.h"
#include "Pelloran/views/window/WindowChrome.h"
#include "Pelloran/views/window/WindowMetrics.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

using namespace Pelloran;
using namespace WindowTesting;

namespace {

struct WindowFixture {
    WindowFixture() : chrome(metrics, WindowChrome::Environment{}) {}

    MainWindow& make(std::optional<Page> page = std::nullopt, std::vector<std::string> arguments = {})
    {
        window = std::make_unique<MainWindow>(model, ColorScheme::light, page, arguments, &chrome);
        return *window;
    }

    FixedWindowModel model;
    WindowMetrics metrics;
    WindowChrome chrome;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST(MainWindow, ContentKeysNameTheDriveAndThePage)
{
    EXPECT_EQ(MainWindow::contentKey(std::nullopt, Page::overview), "--Overview");
    DriveSummary disk3 = internalSSD();
    disk3.id = "disk3";
    EXPECT_EQ(MainWindow::contentKey(disk3, Page::overview), "disk3-Overview");
    EXPECT_EQ(MainWindow::contentKey(usbDisk(), Page::healthData), *usbDisk().usbKey + "-Health data");
}

TEST(MainWindow, RequestsSwitchThePageOnlyWhenTheyChange)
{
    struct Case {
        const char* name;
        void (*raise)(WindowModel::Requests&);
        Page expected;
    };
    const std::vector<Case> cases{
        {"about", [](WindowModel::Requests& r) { ++r.about; }, Page::about},
        {"settings", [](WindowModel::Requests& r) { ++r.settings; }, Page::settings},
        {"drive", [](WindowModel::Requests& r) { ++r.drive; }, Page::overview},
        {"scan card", [](WindowModel::Requests& r) { ++r.scanShow; }, Page::healthData},
    };
    for (const Case& c : cases) {
        WindowFixture fixture;
        fixture.model.list = {internalSSD()};
        fixture.model.counters = {3, 4, 5, 6}; // the values found at first show nothing
        MainWindow& window = fixture.make(Page::history);
        EXPECT_EQ(window.page(), Page::history);
        c.raise(fixture.model.counters);
        fixture.model.announce();
        EXPECT_EQ(window.page(), c.expected) << c.name;
        EXPECT_EQ(window.sidebar()->page(), c.expected) << c.name;
    }
}

TEST(MainWindow, AnotherDriveLeavesPagesItCannotShow)
{
    struct Case {
        const char* name;
        Page before;
        std::string select;
        Page after;
    };
    const std::vector<Case> cases{
        {"settings, another drive", Page::settings, usbDisk().id, Page::overview},
        {"about, another drive", Page::about, usbDisk().id, Page::overview},
        {"history, an external drive", Page::history, usbDisk().id, Page::overview},
        {"swap, an external drive", Page::swap, usbDisk().id, Page::overview},
        {"health data stays", Page::healthData, usbDisk().id, Page::healthData},
        {"report stays", Page::report, usbDisk().id, Page::report},
        {"history, the own SSD again", Page::history, internalSSD().id, Page::history},
    };
    for (const Case& c : cases) {
        WindowFixture fixture;
        fixture.model.list = {internalSSD(), usbDisk()};
        MainWindow& window = fixture.make(c.before);
        fixture.model.setSelectedID(c.select);
        EXPECT_EQ(window.page(), c.after) << c.name;
    }
}

// Hiding the selected drive in Settings, or showing it again, changes the
// drive the window shows without the person choosing one: About and Settings
// stay. Unplugging it is no choice either.
TEST(MainWindow, OnlyAChosenDriveLeavesSettingsAndAbout)
{
    for (const Page page : {Page::settings, Page::about}) {
        WindowFixture fixture;
        fixture.model.list = {internalSSD(), usbDisk()};
        fixture.model.selectedID = usbDisk().id;
        MainWindow& window = fixture.make(page);
        ASSERT_EQ(window.page(), page);
        fixture.model.list = {internalSSD()}; // hidden: the store lists the other drive in its place
        fixture.model.announce();
        EXPECT_EQ(window.page(), page) << rawValue(page) << ": the selected drive hidden";
        fixture.model.list = {internalSSD(), usbDisk()}; // shown again: selected once more
        fixture.model.announce();
        EXPECT_EQ(window.page(), page) << rawValue(page) << ": the selected drive shown again";
        ASSERT_TRUE(window.pageView());
        fixture.model.setSelectedID(internalSSD().id);
        EXPECT_EQ(window.page(), Page::overview) << rawValue(page) << ": a drive the person chose";
    }
}

// The store reads its drives after the window is up: the first drive found
// is no change of drive, so a window opened on Settings or About stays there;
// a later change of drive leaves them for the overview.
TEST(MainWindow, TheFirstDriveFoundKeepsThePageTheLaunchAskedFor)
{
    for (const char* named : {"Settings", "About", "Health data"}) {
        WindowFixture fixture;
        MainWindow& window = fixture.make(std::nullopt, {"pelloran", "--page", named});
        const Page asked = *pageFromRawValue(named);
        EXPECT_EQ(window.page(), asked) << named;
        fixture.model.list = {internalSSD(), usbDisk()};
        fixture.model.announce();
        EXPECT_EQ(window.page(), asked) << named << ": the first read";
        ASSERT_NE(window.pageView(), nullptr) << named;
        EXPECT_EQ(window.pageView()->objectName().toStdString(), MainWindow::contentKey(internalSSD(), asked)) << named;
        fixture.model.setSelectedID(usbDisk().id);
        EXPECT_EQ(window.page(), isDrivePage(asked) ? asked : Page::overview) << named << ": another drive";
    }
}

// The disk a Linux computer runs from has the Swap and Writes by app pages
// whatever its kind; without health data it has no Forecast or History.
TEST(MainWindow, TheDiskALinuxComputerRunsFromKeepsItsPages)
{
    const DriveSummary root = linuxDisk("vda", true);
    struct Case {
        Page before;
        Page after;
    };
    for (const Case& c : std::vector<Case>{{Page::swap, Page::swap},
                                           {Page::writes, Page::writes},
                                           {Page::history, Page::overview},
                                           {Page::forecast, Page::overview}}) {
        WindowFixture fixture;
        fixture.model.list = {internalSSD(), root};
        MainWindow& window = fixture.make(c.before);
        fixture.model.setSelectedID(root.id);
        EXPECT_EQ(window.page(), c.after) << rawValue(c.before);
    }
}

// Without a visible drive (every drive hidden) the drive pages look for
// drives, while Settings and About, which belong to no drive, still show: the
// settings that bring a hidden drive back stay within reach.
TEST(MainWindow, WithoutADriveItLooksForDrivesButSettingsStillShow)
{
    WindowFixture fixture;
    MainWindow& window = fixture.make(Page::history);
    QWidget* settings = nullptr;
    window.setDrivelessPageFactory([&settings](Page page, QWidget* parent) -> QWidget* {
        if (page != Page::settings) return nullptr;
        settings = new QWidget(parent);
        return settings;
    });
    EXPECT_FALSE(window.lookingLabel()->parentWidget()->isHidden());
    EXPECT_EQ(window.lookingLabel()->text().toStdString(), "LOOKING FOR DRIVES…");
    EXPECT_EQ(window.pageView(), nullptr);
    EXPECT_EQ(window.background()->signal(), signal(Tier::healthy, ColorScheme::light));

    ++fixture.model.counters.settings;
    fixture.model.announce();
    EXPECT_EQ(window.page(), Page::settings);
    EXPECT_TRUE(window.lookingLabel()->parentWidget()->isHidden());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(window.pageView(), settings) << "Settings shows without a drive";

    // A drive shown again from Settings is listed; Settings stays open.
    DriveSummary failing = usbDisk();
    failing.tier = Tier::failing;
    fixture.model.list = {failing};
    fixture.model.announce();
    EXPECT_EQ(window.page(), Page::settings);
    EXPECT_EQ(window.pageView(), settings);
    EXPECT_EQ(window.background()->signal(), signal(Tier::failing, ColorScheme::light));

    // A drive page again: the drive's page, no longer the search for drives.
    window.setPage(Page::overview);
    EXPECT_TRUE(window.lookingLabel()->parentWidget()->isHidden());
    ASSERT_NE(window.pageView(), nullptr);
    fixture.model.list = {};
    fixture.model.announce();
    EXPECT_FALSE(window.lookingLabel()->parentWidget()->isHidden()) << "the last drive gone: looking again";
    EXPECT_EQ(window.pageView(), nullptr);
}

TEST(MainWindow, OnlyTheShownPageSetsTheWindowHeight)
{
    WindowFixture fixture;
    fixture.model.list = {internalSSD()};
    MainWindow& window = fixture.make(Page::about);
    window.setPageFactory([](Page, const DriveSummary&, QWidget* parent) {
        auto* page = new QWidget(parent);
        page->setFixedSize(808, 700);
        return page;
    });
    EXPECT_DOUBLE_EQ(fixture.chrome.pageHeight(), 770);
    window.pageMeasured(MainWindow::contentKey(internalSSD(), Page::overview), 2000);
    EXPECT_DOUBLE_EQ(fixture.chrome.pageHeight(), 770) << "a page being replaced does not count";
    window.pageMeasured(window.contentKey(), 710.5);
    EXPECT_DOUBLE_EQ(fixture.chrome.pageHeight(), 780.5);
}

// Wrapped text needs more lines at the page's width than its size hint
// counts: the page is laid out at the height it needs there, so nothing in
// it is squeezed, and that is the height the window is fitted to.
TEST(MainWindow, APageOfWrappedTextGetsTheHeightItNeedsAtItsWidth)
{
    WindowFixture fixture;
    fixture.model.list = {internalSSD()};
    MainWindow& window = fixture.make(Page::overview);
    window.setPageFactory([](Page, const DriveSummary&, QWidget* parent) {
        auto* page = new QWidget(parent);
        page->setObjectName("wrapped");
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        for (int paragraph = 0; paragraph < 6; ++paragraph) {
            layout->addWidget(new TextBlock(QString("A paragraph long enough to wrap at the page's width, ").repeated(8),
                                            QFont(), Qt::black, 2, page));
        }
        auto* fixedPart = new QWidget(page);
        fixedPart->setObjectName("fixed");
        fixedPart->setFixedHeight(84);
        layout->addWidget(fixedPart);
        return page;
    });
    window.resize(window.width(), 2000);
    window.show();
    QCoreApplication::processEvents();

    QWidget* page = window.pageView();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->hasHeightForWidth());
    const int needed = page->heightForWidth(page->width());
    EXPECT_GT(needed, page->sizeHint().height()) << "the case this guards: the hint counts fewer lines";
    EXPECT_GE(page->height(), needed);
    EXPECT_EQ(page->findChild<QWidget*>("fixed")->height(), 84) << "a part of fixed height is not squeezed";
}
