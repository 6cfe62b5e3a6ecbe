// The tray panel's lines in the states a user meets, in every language and
// in both wordings: the drives of a Mac with an SD card and a USB drive as
// the read pass makes them, and the longest drive name of the fixture
// machines in every tier that warns. Every line is drawn whole: a name alone
// gives way, at its end, and no line breaks between a figure and what it
// counts (the text check of the render runs).
#include "Pelloran/SampleDrives.h"
#include "Pelloran/programs/snapshots/TextFitAudit.h"
#include "Pelloran/state/shell/AppLanguage.h"
#include "Pelloran/state/store/StoreWorld.h"
#include "Pelloran/views/kit/LanguageLook.h"
#include "Pelloran/views/menubar/MenuBarPanel.h"
#include "Support/IsoDate.h"
#include "TestSupport/TestSupport.h"

#include <QtCore/QCoreApplication>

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
