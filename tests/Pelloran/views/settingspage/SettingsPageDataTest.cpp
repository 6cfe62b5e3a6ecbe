/*
 * Drives a whole SettingsPage over the recording store and dialogs of the fixture and checks what
 * it shows, stores, deletes and exports. A test sets up the fixture first, builds the page from
 * services(), selects a tab and then clicks or calls the page. Results are read from the page's
 * widgets, from the recorded calls and from files in the fixture's folder. Where a click changes
 * the page, settle() runs the pending events before the result is read.
 */
#include "Pelloran/views/settingspage/SettingsPage.h"

#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/views/window/Leaving.h"

#include "Support/Logger.h"
#include "TestSupport/TestSupport.h"

#include "SettingsPageFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

using namespace Pelloran;
using namespace SettingsPageFixture;
using Platform::NotificationAuthorization;
using TestSupport::TemporaryFolder;
using TestSupport::writeFile;

TEST(SettingsPage, PlugInRowsAndForgetAll)
{
    Fixture fixture;
    fixture.store.approved = 2;
    SettingsPage page(fixture.services(), ColorScheme::dark);
    page.resize(808, 900);
    page.show();
    page.selectTab(SettingsTab::checking);
    settle();
    // Changing the tab leaves fading pictures as well. With these gone, the one counted after the
    // click can only come from the row that was removed.
    for (Leaving* picture : leavingPictures(page)) delete picture; // the tab change's own
    ASSERT_NE(page.button("forgetAll"), nullptr);
    bool foundCount = false;
    for (auto* widget : page.content()->findChildren<QWidget*>()) {
        // The text is searched for among all widgets of the content, and one match is enough. Its
        // count of 2 comes from the store's approved value.
        if (auto* block = dynamic_cast<TextBlock*>(widget)) foundCount |= block->text().startsWith("2 drives. Forget all");
    }
    EXPECT_TRUE(foundCount);
    // The store sets its count to 0 and calls the page back, and with no approved drives left the
    // row and its button must go.
    page.button("forgetAll")->click();
    settle();
    EXPECT_EQ(leavingPictures(page).size(), 1u) << "the row fades out instead of vanishing";
    EXPECT_EQ(fixture.store.approved, 0u);
    EXPECT_EQ(page.button("forgetAll"), nullptr);
    EXPECT_NE(page.settingsSwitch("autoCheckUSB"), nullptr);

    Fixture without;
    // Set before services() is called. Without the hand-over the switch for automatic checks is
    // left out, while the one for the plug card stays.
    without.usbHandOver = false;
    SettingsPage plain(without.services(), ColorScheme::dark);
    plain.selectTab(SettingsTab::checking);
    EXPECT_EQ(plain.settingsSwitch("autoCheckUSB"), nullptr);
    EXPECT_NE(plain.settingsSwitch("showPlugCard"), nullptr);
}

TEST(SettingsPage, DriveSwitchesHideAndShowDrives)
{
    Fixture fixture;
    fixture.store.drives = {drive("I", "nvme0n1", "Internal", DriveSummary::Kind::internalSSD),
                            drive("S1", "sdb", "T7 Shield", DriveSummary::Kind::usb, "2-1-1000204886016")};
    SettingsPage page(fixture.services(), ColorScheme::dark);
    page.selectTab(SettingsTab::drives);
    EXPECT_EQ(page.settingsSwitch("show:I"), nullptr) << "the internal drive has no row";
    // Named by the drive's row (its USB key here): two drives may share an id.
    SettingsSwitch* shown = page.settingsSwitch("show:2-1-1000204886016");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->accessibleName(), "Show T7 Shield");
    shown->click();
    // Hiding a drive stores its USB key and its id, in that order, so both names of the drive are
    // covered.
    EXPECT_EQ(fixture.prefs.hiddenDrives(), (std::vector<std::string>{"2-1-1000204886016", "S1"}));
    fixture.prefs.setHiddenDrives({});
    // The preference was changed behind the page's back and the switch must follow. It is looked
    // up again because the page may have rebuilt its rows, which would leave the earlier pointer
    // dangling.
    EXPECT_TRUE(page.settingsSwitch("show:2-1-1000204886016")->isChecked());
}

TEST(SettingsPage, DeleteAllTakesTwoClicksAndTellsWhatStayed)
{
    struct Case {
        const char* what;
        bool blocked; // the readings file cannot be removed
    };
    for (const Case testCase : {Case{"removable", false}, Case{"blocked", true}}) {
        Fixture fixture;
        if (testCase.blocked) {
            // A folder with something in it takes the file's place. std::filesystem::remove fails
            // on such a folder, whichever user runs the tests.
            std::filesystem::remove(fixture.store.readingsFile());
            std::filesystem::create_directories(fixture.store.readingsFile());
            writeFile(fixture.store.readingsFile() / "inside", "x");
        }
        SettingsPage page(fixture.services(), ColorScheme::dark);
        page.selectTab(SettingsTab::data);
        Support::ScopedMemoryLog log;

        page.button("deleteAll")->click();
        settle();
        EXPECT_EQ(page.button("deleteAll")->content().title, "Click again to delete") << testCase.what;
        EXPECT_EQ(fixture.store.readings().size(), 2u) << testCase.what;
        // Kept while the first click still has the button armed, so that the end of that arming
        // can be played back after the second click.
        const auto firstToken = *page.deleteAll().arming;

        page.button("deleteAll")->click();
        settle();
        EXPECT_EQ(page.button("deleteAll")->content().title, "Delete all") << testCase.what;
        // This is a disarm that arrives late, after its click has been used up. It must leave the
        // button unarmed and the page working.
        page.disarm(firstToken);
        EXPECT_FALSE(page.deleteAll().armed());

        if (testCase.blocked) {
            EXPECT_EQ(fixture.store.readings().size(), 2u) << "readings still on disk stay";
            ASSERT_EQ(fixture.dialogs.alerts.size(), 1u);
            EXPECT_EQ(fixture.dialogs.alerts[0].first, "Couldn't delete all the data.");
            // rfind from position 0 matches only at the start, so the explanation has to begin
            // with the name of the file that stayed.
            EXPECT_EQ(fixture.dialogs.alerts[0].second.rfind("readings.json: ", 0), 0u);
            EXPECT_TRUE(log.sink().contains("couldn't delete"));
        } else {
            EXPECT_TRUE(fixture.store.readings().empty());
            // The store names a writes file but never creates it. A file that is already missing
            // must therefore not count as a failed deletion.
            EXPECT_TRUE(fixture.store.writesCleared);
            EXPECT_FALSE(std::filesystem::exists(fixture.store.readingsFile()));
            EXPECT_TRUE(fixture.dialogs.alerts.empty());
        }
    }
}

TEST(SettingsPage, DeleteAllInAReadOnlyDataFolderReportsTheFailure)
{
    Fixture fixture;
    // A read-only folder binds every process but root's; root meets the
    // same refusal from a file that is a folder in the way.
    if (geteuid() == 0) {
        std::filesystem::remove(fixture.store.readingsFile());
        std::filesystem::create_directories(fixture.store.readingsFile() / "held");
    }
    // Without write permission on the folder, the files in it can be read but not removed.
    std::filesystem::permissions(fixture.folder.path(), std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_exec);
    SettingsPage page(fixture.services(), ColorScheme::dark);
    page.selectTab(SettingsTab::data);
    // The first call arms the deletion and the second carries it out, just as two clicks would.
    page.deleteAllTapped();
    page.deleteAllTapped();
    // Write access returns before the assertions, because a failed ASSERT_EQ leaves the test at
    // once and the folder could then not be emptied.
    std::filesystem::permissions(fixture.folder.path(), std::filesystem::perms::owner_all);
    ASSERT_EQ(fixture.dialogs.alerts.size(), 1u);
    EXPECT_EQ(fixture.dialogs.alerts[0].first, "Couldn't delete all the data.");
    EXPECT_EQ(fixture.store.readings().size(), 2u);
}

TEST(SettingsPage, ExportWritesTheReadingsOrSaysWhyNot)
{
    Fixture fixture;
    // A spreadsheet would take a name that starts with an equals sign for a formula. The export
    // must put an apostrophe before it, as the expected text shows.
    fixture.store.drives = {drive("S1", "sdb", "=1+1", DriveSummary::Kind::usb)};
    SettingsPage page(fixture.services(), ColorScheme::dark);

    // The dialogs answer nothing until answer is set, which the page must take as a cancelled
    // choice: a name was suggested, and no alert follows.
    page.exportReadings(); // cancelled
    EXPECT_EQ(fixture.dialogs.suggested, std::vector<std::string>{"Pelloran readings.csv"});
    EXPECT_TRUE(fixture.dialogs.alerts.empty());

    fixture.dialogs.answer = fixture.folder / "out.csv";
    page.exportReadings();
    // The store holds the same reading twice and both lines are written, so duplicates aren't
    // merged. Values the reading lacks leave their fields empty, and the commas stay.
    EXPECT_EQ(readText(fixture.folder / "out.csv"),
              "date,drive,status,health,life_left_percent,temperature_c,data_written_bytes\n"
              "2026-03-01T10:00:00Z,\"'=1+1\",healthy,96,,,\n"
              "2026-03-01T10:00:00Z,\"'=1+1\",healthy,96,,,\n");
    EXPECT_TRUE(fixture.dialogs.alerts.empty());

    writeFile(fixture.folder / "plain", "x");
    fixture.dialogs.answer = fixture.folder / "plain" / "out.csv"; // a file where a folder should be
    page.exportReadings();
    ASSERT_EQ(fixture.dialogs.alerts.size(), 1u);
    EXPECT_EQ(fixture.dialogs.alerts[0].first, "Couldn't export the readings.");
    EXPECT_FALSE(fixture.dialogs.alerts[0].second.empty());
}
