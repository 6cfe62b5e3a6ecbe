// The tray panel's lines in the states a user meets, in every language and
// in both wordings: the drives of a Mac with an SD card and a USB drive as
// the read pass makes them, and the longest drive name of the fixture
// machines in every tier that warns. Every line is drawn whole: a name alone
// gives way, at its end, and no line breaks between a figure and what it
// counts (the text check of the render runs). With more drives than the
// screen holds, the panel keeps to the screen and its list scrolls.
#include "Pelloran/KeyboardChecks.h"
#include "Pelloran/SampleDrives.h"
#include "Pelloran/programs/snapshots/TextFitAudit.h"
#include "Pelloran/state/shell/AppLanguage.h"
#include "Pelloran/state/store/StoreWorld.h"
#include "Pelloran/views/kit/LanguageLook.h"
#include "Pelloran/views/menubar/MenuBarPanel.h"
#include "Pelloran/views/menubar/TrayPanelWindow.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Support/IsoDate.h"
#include "TestSupport/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Pelloran;
using namespace StoreWorld;

namespace {

void settleFitPanel()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

struct FitPanelWorld : World {
    std::unique_ptr<DriveStore> store;

    explicit FitPanelWorld(std::vector<DriveSummary> drives)
    {
        clock.setNow(*Support::parseIsoDate("2026-12-13T10:00:00Z"));
        attached = std::move(drives);
        store = std::make_unique<DriveStore>(environment(), false);
        refresh(*store);
    }

    MenuBarPanel::Actions actions()
    {
        MenuBarPanel::Actions actions;
        actions.now = [this] { return clock.now(); };
        return actions;
    }
};

struct FitState {
    std::string name;
    std::vector<DriveSummary> drives;
};

std::vector<FitState> fitStates()
{
    std::vector<FitState> all{{"a Mac with an SD card and a USB drive", PelloranTesting::readMachine("macbook-external.json")}};
    const auto& read = all.front().drives;
    const auto found = std::find_if(read.begin(), read.end(),
                                    [](const DriveSummary& drive) { return drive.kind == DriveSummary::Kind::internalSSD; });
    if (found == read.end()) {
        ADD_FAILURE() << "the Mac has no own disk";
        return all;
    }
    const DriveSummary own = *found;
    for (const Tier tier : {Tier::watch, Tier::warning, Tier::failing, Tier::failed}) {
        auto warned = usbDrive("warned", "1-4", tier);
        warned.name = PelloranTesting::longestFixtureDriveName();
        warned.lifeLeft = 40;
        all.push_back({"the longest name in tier " + std::to_string(static_cast<int>(tier)), {own, warned}});
    }
    // No own disk: the one drive with health data names the line.
    auto alone = usbDrive("alone", "1-5", Tier::healthy);
    alone.name = PelloranTesting::longestFixtureDriveName();
    alone.lifeLeft = 90;
    all.push_back({"the longest name healthy beside a limited drive", {alone, usbDrive("limited", "1-6", Tier::limited)}});
    return all;
}

} // namespace

TEST(MenuBarPanel, EveryLineSaysItsWordsWholeInEveryLanguage)
{
    struct English {
        ~English()
        {
            AppLanguage::use("en");
            LanguageLook::apply();
        }
    } english;
    const auto all = fitStates();
    for (const auto wording : {Support::Wording::mac, Support::Wording::host}) {
        const TestSupport::ScopedWording worded(wording);
        for (const char* language : {"en", "de", "es", "fr", "ja", "ko", "zh-Hans", "hi", "th", "ar"}) {
            AppLanguage::use(language);
            LanguageLook::apply();
            for (const auto& state : all) {
                FitPanelWorld world(state.drives);
                MenuBarPanel panel(*world.store, ColorScheme::dark, world.actions());
                panel.setAttribute(Qt::WA_DontShowOnScreen);
                panel.show();
                settleFitPanel();
                panel.resize(MenuBarPanelContent::width, panel.heightForWidth(MenuBarPanelContent::width));
                settleFitPanel();
                // Only the drives' names may be cut, at their end.
                std::vector<QString> names;
                for (const auto& drive : state.drives) names.push_back(QString::fromStdString(drive.name));
                for (const auto& fault : TextFitAudit::check(panel, names)) {
                    ADD_FAILURE() << language << (wording == Support::Wording::host ? " host, " : ", ") << state.name
                                  << ": " << fault.describe();
                }
            }
        }
    }
}

// A Mac with twelve drives on a small screen: the panel never runs past the
// room the screen gives, in a language whose rows take one line and in one
// whose rows take two; its buttons stand whole inside it, and the drive list
// scrolls (by the wheel too) until its last row is in view.
TEST(MenuBarPanel, TwelveDrivesKeepToTheScreenAndItsButtonsInReach)
{
    struct English {
        ~English()
        {
            AppLanguage::use("en");
            LanguageLook::apply();
        }
    } english;
    auto drives = PelloranTesting::readMachine("macbook-external.json");
    for (int card = static_cast<int>(drives.size()); card < 12; ++card) {
        auto sd = usbDrive("card" + std::to_string(card), "2-" + std::to_string(card), Tier::limited);
        sd.name = "Card " + std::to_string(card);
        sd.healthLog.push_back({"Read errors", "0", "", std::string("Read errors")});
        drives.push_back(sd);
    }
    struct Case {
        const char* language;
        int screenHeight;
    };
    for (const Case each : {Case{"en", 768}, Case{"ar", 900}, Case{"ar", 768}}) {
        AppLanguage::use(each.language);
        LanguageLook::apply();
        FitPanelWorld world(drives);
        TrayPanelWindow::Environment environment;
        environment.scheme = [] { return ColorScheme::dark; };
        const QRect area(0, 25, 1440, each.screenHeight - 25);
        environment.availableArea = [area](const std::optional<QPoint>&) { return area; };
        TrayPanelWindow window(*world.store, world.actions(), environment);
        window.open(QRect(1300, 0, 24, 24));
        settleFitPanel();
        const std::string name = std::string(each.language) + " on a " + std::to_string(each.screenHeight) + "-px screen";
        EXPECT_LE(window.height(), area.height()) << name;
        EXPECT_TRUE(area.contains(window.geometry())) << name;
        auto* panel = window.findChild<MenuBarPanel*>();
        ASSERT_NE(panel, nullptr) << name;
        MenuBarPanelContent& content = *panel->content();
        EXPECT_EQ(content.rows().size(), 11u) << name << ": the rows of every drive but the Mac's own";
        for (QWidget* button : {static_cast<QWidget*>(content.openButton()), static_cast<QWidget*>(content.settingsButton()),
                                static_cast<QWidget*>(content.quitButton())}) {
            const QRect placed(button->mapTo(&window, QPoint(0, 0)), button->size());
            EXPECT_TRUE(button->isVisible() && window.rect().contains(placed)) << name << ": " << button->objectName().toStdString();
        }
        // The last row is reached: the list scrolls to it, and the wheel moves the list.
        QScrollArea* list = content.sectionsArea();
        DriveRow* last = content.rows().back();
        const auto lastShown = [&] {
            const QRect placed(last->mapTo(list->viewport(), QPoint(0, 0)), last->size());
            return list->viewport()->rect().contains(placed);
        };
        ASSERT_GT(list->verticalScrollBar()->maximum(), 0) << name << ": twelve drives are more than the screen holds";
        EXPECT_FALSE(lastShown()) << name;
        QWheelEvent wheel(QPointF(40, 40), list->viewport()->mapToGlobal(QPointF(40, 40)), QPoint(), QPoint(0, -120 * 40),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(list->viewport(), &wheel);
        settleFitPanel();
        EXPECT_TRUE(lastShown()) << name << ": the wheel scrolls the list to its end";
        // From the keyboard too: Tab to the last row brings it into view.
        list->verticalScrollBar()->setValue(0);
        EXPECT_FALSE(lastShown()) << name;
        KeyboardChecks::showActive(window);
        EXPECT_TRUE(KeyboardChecks::tabTo(*last)) << name;
        EXPECT_TRUE(lastShown()) << name << ": Tab scrolls the list to the row it reaches";
        window.grab().save(QString::fromStdString(
            (TestSupport::renderFolder() / ("tray-twelve-" + std::string(each.language) + "-" + std::to_string(each.screenHeight) + ".png"))
                .string()));
        window.close();
    }
}
