// Two identical drives in identical enclosures can report one serial, which
// is their id: they are still two rows, and whatever way the person chooses
// one (its sidebar row, its row in the tray panel, the plug-in card's Open),
// the program selects and shows that one, never the other of the same id.
#include "Pelloran/views/actionviews/DriveActionsView.h"
#include "Pelloran/views/arrival/ArrivalCard.h"
#include "Pelloran/views/arrival/ArrivalPresenter.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/menubar/DriveRow.h"
#include "Pelloran/views/menubar/MenuBarPanelContent.h"
#include "Pelloran/views/window/Sidebar.h"
#include "Pelloran/views/window/SidebarRow.h"

#include "AppFixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Pelloran;
using namespace StoreWorld;
using AppTesting::settle;

namespace {

const std::string serial = "WD-WCC7K1234567";

// A drive of a JMS578 enclosure, plugged into its own port.
DriveSummary enclosed(const std::string& id, const std::string& bsdName, const std::string& volume, const std::string& usbKey)
{
    DriveSummary drive = usbDrive(id, usbKey, Tier::failing);
    drive.bsdName = bsdName;
    drive.name = "WDC WD40EFRX-68N32N0";
    drive.mountPoint = "/Volumes/" + volume;
    drive.volumes = {DriveSummary::VolumeInfo{volume, "/Volumes/" + volume, std::string("apfs"), false, std::nullopt}};
    return drive;
}

// The application's main window over a store whose reads list both drives
// (and what `attached` holds at each read).
struct TwinWorld {
    DriveSummary offsite = enclosed(serial, "disk10", "Offsite", "0x1400000-4000787030016");
    DriveSummary vault = enclosed(serial, "disk11", "Vault", "0x1500000-4000787030016");
    std::shared_ptr<std::vector<DriveSummary>> attached =
        std::make_shared<std::vector<DriveSummary>>(std::vector<DriveSummary>{internal, offsite, vault});
    AppTesting::App app{ColorScheme::dark, nullptr, [attached = attached](DriveStore::Environment& env) {
                            env.readDrives = [attached](const USBReports&, bool, const DriveReadPass::Options&) {
                                return DriveReading{*attached, {}, {}, false, std::nullopt};
                            };
                        }};
    std::unique_ptr<DriveStore>& store = app.store;
    std::unique_ptr<MainWindow>& window = app.window;

    TwinWorld() { settle(); }
    void refresh()
    {
        app.world.refresh(*store);
        settle();
    }

    // The widgets of these kinds have no meta-object of their own: found by their C++ type.
    template <typename T>
    static std::vector<T*> all(const QWidget& holder)
    {
        std::vector<T*> found;
        for (auto* child : holder.findChildren<QWidget*>()) {
            if (auto* typed = dynamic_cast<T*>(child)) found.push_back(typed);
        }
        return found;
    }
    SidebarDriveRow* sidebarRow(const DriveSummary& drive) const
    {
        for (auto* row : all<SidebarDriveRow>(*window->sidebar()->listColumn())) {
            if (row->objectName().toStdString() == drive.listKey().text()) return row;
        }
        return nullptr;
    }
    // The volume of the drive each view shows: the store's selection, the
    // sidebar's selected row, the window's page and its drive actions.
    struct Shown {
        std::string selected;
        std::string sidebar;
        std::string page;
        std::string actions;
        bool operator==(const Shown&) const = default;
    };
    Shown shown() const
    {
        const auto volumeOf = [](const DriveSummary& drive) { return drive.volumes.empty() ? "-" : drive.volumes.front().name; };
        Shown views;
        if (const auto selected = store->selectedDrive()) views.selected = volumeOf(*selected);
        for (const auto* row : all<SidebarDriveRow>(*window->sidebar()->listColumn())) {
            if (row->isSelected()) views.sidebar += volumeOf(row->drive());
        }
        if (const auto* page = dynamic_cast<OverviewPage*>(window->pageView())) {
            views.page = volumeOf(page->input().drive);
            for (const auto* actions : all<DriveActionsView>(*page)) views.actions += volumeOf(actions->inputs().drive);
        }
        return views;
    }
};

std::ostream& operator<<(std::ostream& out, const TwinWorld::Shown& shown)
{
    return out << "selected " << shown.selected << ", sidebar " << shown.sidebar << ", page " << shown.page
               << ", actions " << shown.actions;
}

// Runs the button of `card` titled `title`.
bool clickButton(QWidget& card, const QString& title)
{
    for (auto* button : TwinWorld::all<StyledButton>(card)) {
        if (button->content().title != title || !button->isVisibleTo(&card)) continue;
        button->click();
        return true;
    }
    return false;
}

} // namespace

TEST(SameSerialDrives, EachWayOfChoosingADriveSelectsAndShowsThatDrive)
{
    struct Case {
        const char* way;
        std::function<void(TwinWorld&, const DriveSummary&)> choose;
    };
    const std::vector<Case> cases{
        {"its sidebar row",
         [](TwinWorld& w, const DriveSummary& drive) {
             SidebarDriveRow* row = w.sidebarRow(drive);
             ASSERT_NE(row, nullptr);
             row->click();
         }},
        {"its row in the tray panel",
         [](TwinWorld& w, const DriveSummary& drive) {
             MenuBarPanelContent panel(*w.store, ColorScheme::dark, {});
             for (DriveRow* row : panel.rows()) {
                 if (row->drive().listKey() == drive.listKey()) row->click();
             }
         }},
        {"the plug-in card's Open",
         [](TwinWorld& w, const DriveSummary& drive) {
             ArrivalPresenter presenter(ArrivalPresenter::Environment{});
             presenter.show(drive, StoreArrival{drive.id, {}, drive.usbKey, false}, *w.store, {});
             ArrivalCard* card = presenter.card();
             ASSERT_NE(card, nullptr);
             card->setTimersRunning(false);
             card->setQuickStep(3);
             EXPECT_TRUE(clickButton(*card, QStringLiteral("Open")));
             presenter.release();
         }},
    };
    for (const Case& c : cases) {
        for (const bool second : {true, false}) {
            TwinWorld w;
            // The other drive is chosen first.
            c.choose(w, second ? w.offsite : w.vault);
            settle();
            const DriveSummary& chosen = second ? w.vault : w.offsite;
            c.choose(w, chosen);
            settle();
            const std::string volume = chosen.volumes.front().name;
            const TwinWorld::Shown expected{volume, volume, volume, volume};
            EXPECT_EQ(w.shown(), expected) << volume << " chosen by " << c.way;
            // The next read keeps it.
            w.refresh();
            EXPECT_EQ(w.shown(), expected) << volume << " chosen by " << c.way << ", after a refresh";
        }
    }
}

// The second drive is chosen while it is known by its device name, then its
// health read over USB gives it the serial the first drive already has: it
// stays the one selected and shown.
TEST(SameSerialDrives, TheSelectedDriveStaysSelectedWhenItsReadGivesItTheOthersSerial)
{
    TwinWorld w;
    DriveSummary unread = w.vault;
    unread.id = unread.bsdName;
    unread.tier = Tier::limited;
    *w.attached = {internal, w.offsite, unread};
    w.refresh();
    SidebarDriveRow* row = w.sidebarRow(unread);
    ASSERT_NE(row, nullptr);
    row->click();
    settle();
    ASSERT_EQ(w.shown().page, "Vault");

    *w.attached = {internal, w.offsite, w.vault};
    w.refresh();
    EXPECT_EQ(w.shown(), (TwinWorld::Shown{"Vault", "Vault", "Vault", "Vault"}));
    ASSERT_NE(dynamic_cast<OverviewPage*>(w.window->pageView()), nullptr);
    EXPECT_EQ(dynamic_cast<OverviewPage*>(w.window->pageView())->input().drive.tier, Tier::failing)
        << "the page follows its drive's new summary";
}
