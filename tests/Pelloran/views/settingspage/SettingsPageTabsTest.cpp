/*
 * Drives the Settings page through its tabs and checks what holds across them: the page's width,
 * the tab bar's place, when content is rebuilt, how the chosen tab is stored, and what a tab
 * change leaves on screen. Each test fills a Fixture, hands its services to a page, switches with
 * selectTab and reads back through content(), tabBar() and tab(). The fixture is declared ahead of
 * the page or its parent, so it outlives the page that uses its services. The last test also
 * paints the tabs to PNG files and samples their pixels.
 */
#include "Pelloran/views/settingspage/SettingsPage.h"

#include "Pelloran/views/kit/PageTabBar.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/views/window/Leaving.h"
#include "Pelloran/views/window/RenderRun.h"

#include "Platform/defaults/UserDefaults.h"

#include "SettingsPageFixture.h"

#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLayout>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

using namespace Pelloran;
using namespace SettingsPageFixture;
using Platform::NotificationAuthorization;
using TestSupport::TemporaryFolder;
using TestSupport::writeFile;

// In the main window a page is as wide as its content asks, up to the page
// area: the Settings page asks for the area's width on every tab, so its
// tab bar stays in place from tab to tab.
TEST(SettingsPage, EveryTabHasThePageAreasWidth)
{
    Fixture fixture;
    fixture.store.drives = {drive("S9", "disk9", "Backup", DriveSummary::Kind::usb, "usb:174C:55AA:1")};
    QWidget area;
    // The area is 200 wider than the page should be, so a page that merely filled its parent would
    // fail the width check below.
    area.resize(SettingsPage::pageWidth + 200, 900);
    auto* layout = new QVBoxLayout(&area);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new SettingsPage(fixture.services(), ColorScheme::dark);
    // With an alignment the layout gives the page its own preferred size instead of stretching it
    // over the cell.
    layout->addWidget(page, 0, Qt::AlignTop | Qt::AlignLeft);
    area.show();
    settle();
    // Taken on the tab the page opens with, and then the reference for all five tabs.
    const QRect bar = page->tabBar()->geometry();
    for (const SettingsTab tab : {SettingsTab::general, SettingsTab::checking, SettingsTab::notifications,
                                  SettingsTab::drives, SettingsTab::data}) {
        page->selectTab(tab);
        settle();
        EXPECT_EQ(page->width(), SettingsPage::pageWidth) << rawValue(tab);
        EXPECT_EQ(page->tabBar()->geometry(), bar) << rawValue(tab);
    }
}

// The store tells of every change (a refresh, a reading, an approval): the
// open tab is built again only when what it shows of the store changed, so
// a menu the person has open stays open through a refresh.
TEST(SettingsPage, AStoreChangeRebuildsTheOpenTabOnlyWhenItsRowsChange)
{
    Fixture fixture;
    fixture.store.drives = {drive("S9", "disk9", "Backup", DriveSummary::Kind::usb, "usb:174C:55AA:1")};
    SettingsPage page(fixture.services(), ColorScheme::dark);
    page.show();
    settle();
    for (const SettingsTab tab : {SettingsTab::general, SettingsTab::checking, SettingsTab::notifications,
                                  SettingsTab::drives, SettingsTab::data}) {
        page.selectTab(tab);
        settle();
        // A QPointer turns null when its widget is deleted. The first check below catches a
        // replaced content widget; the second catches one that was deleted with nothing put in its
        // place, where null would equal null.
        const QPointer<QWidget> content = page.content();
        fixture.store.announce();
        settle();
        EXPECT_EQ(page.content(), content.data()) << rawValue(tab) << ": nothing it shows changed";
        EXPECT_TRUE(content) << rawValue(tab);
    }

    // A tab together with a change to the store that alters the rows of that tab.
    struct Change {
        SettingsTab tab;
        std::function<void(FakeStore&)> make;
    };
    // The first change repeats a reading the store already has, so the fixture's store must begin
    // with at least one: front() of an empty container is undefined.
    const std::vector<Change> changes{
        {SettingsTab::data, [](FakeStore& store) { store.readings_.push_back(store.readings_.front()); }},
        {SettingsTab::drives,
         [](FakeStore& store) { store.drives.push_back(drive("S8", "disk8", "Camera", DriveSummary::Kind::sdCard)); }},
        {SettingsTab::checking, [](FakeStore& store) { store.approved = 3; }},
    };
    // Page and store are shared by the three turns, so the changes add up. The content pointer is
    // taken after selectTab and settle(); otherwise the tab change itself would count as the
    // rebuild.
    for (const Change& change : changes) {
        page.selectTab(change.tab);
        settle();
        const QPointer<QWidget> content = page.content();
        change.make(fixture.store);
        fixture.store.announce();
        settle();
        EXPECT_NE(page.content(), content.data()) << rawValue(change.tab) << ": its rows changed";
    }
}

// A stored value that names no tab opens General and stays as it is until a tab is chosen. The
// inner scope destroys the first page before the second is built, so the second can know of the
// Data tab only through the defaults.
TEST(SettingsPage, TheChosenTabOpensNextTime)
{
    Fixture fixture;
    fixture.defaults.set("settingsTab", "nonsense");
    {
        SettingsPage page(fixture.services(), ColorScheme::dark);
        EXPECT_EQ(page.tab(), SettingsTab::general);
        EXPECT_EQ(fixture.defaults.string("settingsTab"), "nonsense") << "opening writes nothing";
        page.selectTab(SettingsTab::data);
        EXPECT_EQ(fixture.defaults.string("settingsTab"), std::string(rawValue(SettingsTab::data)));
    }
    SettingsPage again(fixture.services(), ColorScheme::dark);
    EXPECT_EQ(again.tab(), SettingsTab::data);
    EXPECT_EQ(again.tabBar()->selection(), SettingsTab::data);
    // Spelled out, unlike the check inside the scope, which would pass with whatever rawValue
    // returns: a renamed raw value would no longer match what is already stored.
    EXPECT_EQ(fixture.defaults.string("settingsTab"), "data");
}

// Changing tab: the old tab's content leaves as a fading picture over the
// page while the new tab's content is in place at once; a render run draws
// the final state only.
TEST(SettingsPage, TheOldTabLeavesWhileTheNewOneIsInPlace)
{
    Fixture fixture;
    for (const bool render : {false, true}) {
        SCOPED_TRACE(render);
        RenderRun::Scoped renderRun(render);
        SettingsPage page(fixture.services(), ColorScheme::dark);
        page.resize(808, 700);
        page.show();
        settle();
        page.selectTab(SettingsTab::data);
        // Read straight after selectTab, with no settle() between, to catch the picture while it
        // is still fading.
        const auto leaving = leavingPictures(page);
        if (render) {
            EXPECT_TRUE(leaving.empty());
        } else {
            ASSERT_EQ(leaving.size(), 1u);
            EXPECT_FALSE(leaving.front()->finished());
            // The picture lies over the new content, so without this attribute it would take the
            // clicks meant for the controls below.
            EXPECT_TRUE(leaving.front()->testAttribute(Qt::WA_TransparentForMouseEvents)) << "the picture takes no clicks";
        }
        EXPECT_EQ(page.tab(), SettingsTab::data);
        // The fixture is shared by both turns. Left at Data, the second page would open on that
        // tab, selectTab would change nothing, and the empty list of pictures would prove nothing
        // about render runs.
        fixture.defaults.set("settingsTab", "general");
    }
}

// The capitalised form is recognised and rewritten in lower case merely by opening the page,
// whereas an unknown value is left alone.
TEST(SettingsPage, ATabStoredByAnEarlierBuildStillOpensAndIsStoredInTheCurrentForm)
{
    Fixture fixture;
    fixture.defaults.set("settingsTab", "Notifications");
    SettingsPage page(fixture.services(), ColorScheme::dark);
    EXPECT_EQ(page.tab(), SettingsTab::notifications);
    // A second UserDefaults on the same file shows that the new form reached the disk and not just
    // the fixture's own object.
    EXPECT_EQ(Platform::UserDefaults(fixture.folder / "settings.json").string("settingsTab"), "notifications");
}

// Writes one image for each tab and theme into "renders" under the working directory; the Data tab
// in dark becomes settings-data-void.png. Beyond leaving pictures to look at, it checks that no
// text is cut off and that the card was painted.
TEST(SettingsPage, RendersEveryTabInBothThemes)
{
    RenderRun::Scoped renderRun(true);
    const auto folder = std::filesystem::current_path() / "renders";
    std::filesystem::create_directories(folder);
    for (const auto scheme : {ColorScheme::dark, ColorScheme::light}) {
        for (const auto tab : allSettingsTabs) {
            Fixture fixture;
            fixture.store.approved = 2;
            // Both forms of the permission notice, and the low-space percentages at rest in one theme.
            fixture.authorization = scheme == ColorScheme::dark ? NotificationAuthorization::notDetermined
                                                                : NotificationAuthorization::denied;
            if (scheme == ColorScheme::light) fixture.prefs.setNotifyLowSpace(false);
            auto member = drive("M1", "sdc", "Archive A", DriveSummary::Kind::usb, "3-1-4000787030016");
            member.raid = DriveKit::RAIDInfo{};
            member.raid->setName = "Archive";
            fixture.store.drives = {drive("I", "nvme0n1", "Internal", DriveSummary::Kind::internalSSD),
                                    drive("S1", "sdb", "T7 Shield", DriveSummary::Kind::usb, "2-1-1000204886016"),
                                    member};
            // The T7 Shield is hidden under both strings it was made with, so the Drives tab has a
            // hidden drive among its rows.
            fixture.prefs.setHiddenDrives({"2-1-1000204886016", "S1"});

            QWidget backdrop;
            backdrop.setAutoFillBackground(true);
            QPalette colours = backdrop.palette();
            colours.setColor(QPalette::Window, Palette(scheme).window);
            backdrop.setPalette(colours);
            auto* page = new SettingsPage(fixture.services(), scheme, &backdrop);
            page->selectTab(tab);
            page->move(40, 30);
            // The height is asked for after selectTab, since it depends on the tab's content. The
            // backdrop then leaves 40 on the left, right and bottom and 30 above: 40 + 808 + 40 =
            // 888.
            page->resize(808, page->sizeHint().height());
            backdrop.resize(888, page->height() + 70);
            backdrop.show();
            settle();
            // Room to spare: the page keeps it below its content.
            page->resize(808, 1000);
            backdrop.resize(888, page->height() + 70);
            // No control should look focused in the picture, whichever one took the focus when the
            // window was shown.
            if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
            settle();
            settle();

            // Every text is shown whole: as tall as its lines at its width need.
            for (QWidget* child : page->content()->findChildren<QWidget*>()) {
                auto* words = dynamic_cast<TextBlock*>(child);
                if (!words || !words->isVisible()) continue;
                EXPECT_GE(words->height(), words->heightForWidth(words->width()))
                    << rawValue(tab) << ": " << words->text().toStdString();
            }

            // Twice the logical size with a pixel ratio of 2: the painter still works in logical
            // units, and a backdrop 888 wide fills 1776 pixels.
            QImage image(backdrop.size() * 2, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
            image.fill(Palette(scheme).window);
            QPainter painter(&image);
            backdrop.render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
            // Painting has to end before the image is saved and read.
            painter.end();
            const std::string name = "settings-" + std::string(rawValue(tab)) + "-" +
                                     (scheme == ColorScheme::dark ? "void" : "lab") + ".png";
            ASSERT_TRUE(image.save(QString::fromStdString((folder / name).string()))) << name;

            // The tab's card is drawn: some line across its content leaves the
            // window's colour over most of the width.
            const QRect content(page->content()->mapTo(&backdrop, QPoint(0, 0)), page->content()->size());
            ASSERT_GT(content.height(), 40) << name;
            // Pixel 10, 10 is logical point 5, 5, in the margin outside the page, which starts at
            // 40, 30.
            const QColor window = image.pixelColor(10, 10);
            int widest = 0;
            for (int y = content.top(); y < content.bottom(); y += 4) {
                int changed = 0;
                for (int x = content.left(); x < content.right(); x += 2) {
                    // pixelColor counts device pixels, hence the doubled coordinates.
                    changed += image.pixelColor(2 * x, 2 * y) != window ? 1 : 0;
                }
                widest = std::max(widest, changed);
            }
            // Every second column is sampled, so a quarter of the width is half the samples:
            // content 760 wide gives 380 samples in a row, and more than 190 must differ from the
            // window's colour.
            EXPECT_GT(widest, content.width() / 4) << name;
        }
    }
}
