// The overview's hero facts and Readings card in the states the fixture
// machines hold, in the languages whose words run longest there: every fact
// and every reading's end stands whole inside its cell, never clipped by the
// row that holds it, and no line breaks between a figure and its word.
#include "OverviewPageSupport.h"

#include "Pelloran/programs/snapshots/TextFitAudit.h"
#include "Pelloran/state/shell/AppLanguage.h"
#include "Pelloran/views/kit/LanguageLook.h"

using namespace OverviewTesting;

TEST(OverviewPage, HeroFactsAndReadingsStandWholeInEveryLanguage)
{
    struct English {
        ~English()
        {
            AppLanguage::use("en");
            LanguageLook::apply();
        }
    } english;
    struct Case {
        const char* machine;
        std::vector<const char*> languages;
    };
    const std::vector<Case> cases{
        {"workstation.json", {"fr", "es", "de"}},       // a failing drive, not enough data for a forecast
        {"selftests.json", {"es", "fr"}},               // the check just now beside a long fact
        {"read-pass.json", {"es", "fr"}},
        {"mac-studio-raid.json", {"de", "fr", "ar"}},   // a worn-out drive, past its rated endurance
        {"eject.json", {"de", "fr"}},
        {"usb-hand-over.json", {"ja", "ar"}},           // a forecast of years, a figure before its unit
        {"macbook-external.json", {"de", "es", "fr", "ar"}}, // readings of a drive read live
    };
    for (const auto& each : cases) {
        const auto drives = PelloranTesting::readMachine(each.machine);
        for (const char* language : each.languages) {
            AppLanguage::use(language);
            LanguageLook::apply();
            for (const auto& drive : drives) {
                auto input = inputFor(drive);
                // The check ran a moment ago.
                input.lastRefresh = input.now - std::chrono::seconds(20);
                Frame frame(input, ColorScheme::dark);
                std::vector<QString> names{QString::fromStdString(drive.name)};
                for (const auto& volume : drive.volumes) names.push_back(QString::fromStdString(volume.name));
                const std::string name = std::string(each.machine) + " " + language + " " + drive.name;
                const std::string file = std::string(each.machine) + "-" + language + "-" + drive.id + ".png";
                frame.picture().save(QString::fromStdString((TestSupport::renderFolder() / ("overview-fit-" + file)).string()));
                for (const char* part : {"facts", "checks"}) {
                    QWidget* shown = frame.page->findChild<QWidget*>(QString::fromLatin1(part));
                    if (!shown) continue;
                    RenderChecks::expectWhole(*shown, name + " " + part, names);
                    // The hero and the row of cards clip what reaches past them.
                    QWidget* holder = shown->parentWidget();
                    EXPECT_TRUE(holder->rect().contains(shown->geometry())) << name << " " << part << " reaches past its block";
                }
            }
        }
    }
}
