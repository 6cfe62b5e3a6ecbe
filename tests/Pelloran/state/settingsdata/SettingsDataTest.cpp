/*
 * Checks the logic behind the settings: a confirmation that takes two clicks, the CSV export of
 * readings, the deletion of stored data, and the choices and drive lists on offer. Many of the
 * tests are a table of cases walked by one loop, so a new case is a new row. Drives and readings
 * come from small helpers that set just the fields a test needs, and the deletion tests run
 * against a fake store whose files lie in a temporary folder. Readings and hidden entries are
 * matched to drives by id and by USB key, and much of the data is built so that these two
 * disagree.
 */
#include "Pelloran/state/settingsdata/DataDeletion.h"
#include "Pelloran/state/settingsdata/ReadingsCSV.h"
#include "Pelloran/state/settingsdata/SettingsChoices.h"
#include "Pelloran/state/settingsdata/TwoClickConfirm.h"

#include "Platform/login/RecordingLoginItem.h"
#include "Support/Logger.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace Pelloran;
using TestSupport::TemporaryFolder;
using TestSupport::writeFile;

namespace {

// A drive without a USB key is hidden under its id alone, one with a key under both, so whether
// the last argument is given decides what the hiding tests expect.
DriveSummary drive(std::string id, std::string bsdName, std::string name, DriveSummary::Kind kind,
                   std::optional<std::string> usbKey = std::nullopt)
{
    DriveSummary summary;
    summary.id = std::move(id);
    summary.bsdName = std::move(bsdName);
    summary.name = std::move(name);
    summary.kind = kind;
    summary.usbKey = std::move(usbKey);
    return summary;
}

// The date is fixed so that expected CSV lines can be written out in full. Score, life left,
// temperature and written bytes stay unset, which the export shows as empty cells: "healthy,,,,".
Reading reading(std::string driveID, std::string tier = "healthy")
{
    Reading value;
    value.driveID = std::move(driveID);
    // The parser's result is dereferenced unchecked, which holds because the text is a valid
    // constant.
    value.date = *Support::parseIsoDate("2026-03-01T10:00:00Z");
    value.tier = std::move(tier);
    return value;
}

// Keeps its readings in memory, independent of what the file at readingsFile() contains. That lets
// a test tell apart the two halves of a deletion: files removed from disk, and the store told to
// forget what it holds. The members that deletion has no use for return empty values or do
// nothing.
class FakeStore final : public SettingsStore {
public:
    explicit FakeStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

    std::vector<DriveSummary> allDrives() const override { return {}; }
    const std::vector<Reading>& readings() const override { return readings_; }
    std::size_t approvedUSBCount() const override { return 0; }
    void forgetApprovedUSBDrives() override {}
    std::filesystem::path readingsFile() const override { return folder_ / "readings.json"; }
    // The order counts: tests create the slots file by index 0 and the days file by index 1, and
    // expect the failures in a matching order after the readings file.
    std::vector<std::filesystem::path> writesFiles() const override
    {
        return {folder_ / "writes-slots.json", folder_ / "writes-days.json"};
    }
    void clearReadings() override { readings_.clear(); }
    void clearWritesHistory() override { writesCleared = true; }
    void setOnChange(std::function<void()>) override {}

    // Two readings from the start, so that a cleared list (0) and an untouched one (2) can be told
    // apart.
    std::vector<Reading> readings_{reading("S1"), reading("S2")};
    bool writesCleared = false;

private:
    std::filesystem::path folder_;
};

} // namespace

// The state is a value: a click or a timer end returns the next state and leaves the old one as it
// was. Each arming has its own number, and a timer carries the number of the arming it was started
// for.
TEST(TwoClickConfirm, ClicksAndTimersEndOnlyTheirOwnArming)
{
    // A script of clicks ("c") and timer ends ("t<token>"), and the state after each.
    struct Case {
        std::vector<std::string> steps;
        // One entry per step, clicks and timer ends alike, so it must be as long as steps. The
        // acts list below is shorter when the script has timer ends.
        std::vector<std::optional<std::int64_t>> armings;
        std::vector<bool> acts; // per click, in order
    };
    // In the second row the first click arms as 1, the second acts and disarms, and the late timer
    // 1 finds nothing to end. In the third, numbering goes on after the disarming: the new arming
    // is 2, so timer 1 misses it and timer 2 ends it. In the last, a timer without any arming
    // changes nothing.
    const std::vector<Case> cases{
        {{"c", "t1"}, {1, std::nullopt}, {false}},
        {{"c", "c", "t1"}, {1, std::nullopt, std::nullopt}, {false, true}},
        // Click, then two quick clicks: the third arms anew and the first timer leaves it alone.
        {{"c", "c", "c", "t1", "t2"}, {1, std::nullopt, 2, 2, std::nullopt}, {false, true, false}},
        {{"t5"}, {std::nullopt}, {}},
    };
    for (const auto& testCase : cases) {
        TwoClickConfirm state;
        std::vector<bool> acts;
        for (std::size_t index = 0; index < testCase.steps.size(); ++index) {
            const auto& step = testCase.steps[index];
            if (step == "c") {
                // Asked before the state is replaced, because whether a click acts depends on the
                // arming it meets. Asked afterwards, the first click would seem to act and the
                // second would not.
                acts.push_back(state.clickActs());
                state = state.clicked();
            } else {
                // Drops the leading "t", so "t2" ends arming 2.
                state = state.disarmed(std::stoll(step.substr(1)));
            }
            EXPECT_EQ(state.arming, testCase.armings[index]) << "step " << index;
        }
        EXPECT_EQ(acts, testCase.acts);
    }
}

TEST(ReadingsCSV, CellsThatASpreadsheetWouldRunShowAsText)
{
    // A leading =, +, -, @, tab or carriage return gets an apostrophe inside the quotes, which
    // makes a spreadsheet take the cell as text. The same sign further in, as in a=b, is left
    // alone. Quotes within the cell are doubled, so =HYPERLINK("x") becomes "'=HYPERLINK(""x"")",
    // and an empty name still gives a pair of quotes.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Samsung T7", "\"Samsung T7\""},
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+1 drive", "\"'+1 drive\""},
        {"-2", "\"'-2\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"\tTab", "\"'\tTab\""},
        {"\rReturn", "\"'\rReturn\""},
        {"a=b", "\"a=b\""},
        {"", "\"\""},
    };
    for (const auto& [name, cell] : cases) EXPECT_EQ(ReadingsCSV::quotedCell(name), cell) << name;
}

TEST(ReadingsCSV, TextHasTheHeaderAndOneLinePerReading)
{
    // Without readings the export is still a valid table: the header and its line end.
    EXPECT_EQ(ReadingsCSV::text({}, {}), std::string(ReadingsCSV::header) + "\n");

    auto full = reading("S1");
    full.score = 97;
    full.lifeLeft = 88;
    full.temperatureC = 41;
    full.writtenBytes = 123456789012ULL;
    auto edited = reading("S2", "=cmd|' /C calc'!A0");
    // Only S1 is listed, so the second reading falls back to its drive id, S2, as its name. Its
    // unset numbers still leave their commas, which keeps seven columns on each line. The tier is
    // written bare when it is a plain word, but quoted and given the apostrophe when it starts
    // with "=".
    const std::vector<DriveSummary> drives{drive("S1", "sda", "Work \"SSD\"", DriveSummary::Kind::usb)};
    EXPECT_EQ(ReadingsCSV::text({full, edited}, drives),
              std::string(ReadingsCSV::header) +
                  "\n"
                  "2026-03-01T10:00:00Z,\"Work \"\"SSD\"\"\",healthy,97,88,41,123456789012\n"
                  "2026-03-01T10:00:00Z,\"S2\",\"'=cmd|' /C calc'!A0\",,,,\n");
}

// A reading is named by the drive it is of among those listed now: two
// drives that report one serial are told apart by the row each reading kept,
// and a BSD name names no drive across machines or plugs.
TEST(ReadingsCSV, EachReadingIsNamedByItsOwnDrive)
{
    const std::string serial = "WD-WCC7K1234567";
    // Offsite and Vault share an id and differ in their USB key, so the id alone can't name their
    // readings.
    const DriveSummary offsite = drive(serial, "disk10", "Offsite", DriveSummary::Kind::usb, "0x1400000-4000787030016");
    const DriveSummary vault = drive(serial, "disk11", "Vault", DriveSummary::Kind::usb, "0x1500000-4000787030016");
    const DriveSummary card = drive("disk4", "disk4", "CAMERA", DriveSummary::Kind::sdCard);
    const DriveSummary stick = drive("disk7", "disk7", "Stick", DriveSummary::Kind::usb, "0x1400000-64000000000");
    // Stamps a reading with the list key of the drive it was made on. The reading is taken by
    // value, so the caller's copy keeps no key.
    const auto keptIn = [](Reading made, const DriveSummary& drive) {
        made.listKey = drive.listKey();
        return made;
    };
    struct Case {
        const char* what;
        Reading reading;
        std::string name;
    };
    // The card's reading has no list key and is matched by id. The two disk7 readings have the
    // same id and differ only in the kept key: 0x9900000-64000000000 belongs to no listed drive,
    // so the name stays disk7 although a drive called disk7 is listed, while the key of the stick
    // leads to its name.
    const Case cases[] = {
        {"the first of two drives of one serial", keptIn(reading(serial), offsite), "Offsite"},
        {"the second of two drives of one serial", keptIn(reading(serial), vault), "Vault"},
        {"a card read by its BSD name", reading("disk4"), "CAMERA"},
        {"a drive that was disk7 in another port", keptIn(reading("disk7"), drive("disk7", "disk7", "Old", DriveSummary::Kind::usb, "0x9900000-64000000000")), "disk7"},
        {"the drive that is disk7 now", keptIn(reading("disk7"), stick), "Stick"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadingsCSV::text({c.reading}, {offsite, vault, card, stick}),
                  std::string(ReadingsCSV::header) + "\n2026-03-01T10:00:00Z,\"" + c.name + "\",healthy,,,,\n");
    }
}

TEST(DataDeletion, RemovesEverythingAndForgetsItWhenTheFilesGo)
{
    TemporaryFolder folder;
    FakeStore store(folder.path());
    writeFile(store.readingsFile(), "[]");
    writeFile(store.writesFiles()[0], "{}");
    // writes-days.json is missing: nothing to remove is no failure.
    const auto failures = DataDeletion::deleteAll(store);
    // Only the readings and slots files were created, so an empty list also shows that the absent
    // days file went unreported.
    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(store.readings().empty());
    EXPECT_TRUE(store.writesCleared);
    EXPECT_FALSE(std::filesystem::exists(store.readingsFile()));
    EXPECT_FALSE(std::filesystem::exists(store.writesFiles()[0]));
}

// Each fault hits the readings file and the days file. The slots file never exists here, so it
// adds no failure and two are expected in both rounds.
TEST(DataDeletion, AFileThatStaysIsReportedLoggedAndKept)
{
    // Two ways a file outlives its removal: a read-only data folder (which
    // binds only a process without root's override) and a path that is a
    // folder with content.
    enum class Fault { readOnlyFolder, folderInTheWay };
    for (const auto fault : {Fault::readOnlyFolder, Fault::folderInTheWay}) {
        // As root the files would be deleted in spite of the folder's mode and the expected
        // failures would not come. The second fault is still tried.
        if (fault == Fault::readOnlyFolder && geteuid() == 0) continue;
        TemporaryFolder folder;
        FakeStore store(folder.path());
        if (fault == Fault::readOnlyFolder) {
            writeFile(store.readingsFile(), "[]");
            writeFile(store.writesFiles()[1], "{}");
            // Removing a file needs write permission on its folder, not on the file, so taking it
            // from the folder is enough to make both removals fail.
            ASSERT_EQ(chmod(folder.path().c_str(), 0555), 0);
        } else {
            for (const auto& inTheWay : {store.readingsFile(), store.writesFiles()[1]}) {
                std::filesystem::create_directories(inTheWay);
                // The content is what matters: an empty folder could be removed, one that holds a
                // file can't be removed by a plain delete.
                writeFile(inTheWay / "inside", "x");
            }
        }
        // Must exist before the deletion, so that the messages logged during it are caught for the
        // count below.
        Support::ScopedMemoryLog log;
        const auto failures = DataDeletion::deleteAll(store);
        // Gives back write access before the first ASSERT, which leaves the test at once when it
        // fails and would otherwise leave behind a folder whose content can't be removed.
        chmod(folder.path().c_str(), 0755);

        // An ASSERT, because the next lines index into the list.
        ASSERT_EQ(failures.size(), 2u);
        EXPECT_EQ(failures[0].file, store.readingsFile());
        EXPECT_FALSE(failures[0].reason.empty());
        EXPECT_EQ(store.readings().size(), 2u) << "readings still on disk stay listed";
        // One writes file that stays is enough to keep the history, even though the other one is
        // already absent.
        EXPECT_FALSE(store.writesCleared);
        EXPECT_TRUE(std::filesystem::exists(store.readingsFile()));
        const auto description = DataDeletion::describe(failures);
        EXPECT_NE(description.find("readings.json: "), std::string::npos);
        // The leading line break shows that each failure gets a line of its own, with the file
        // name before the reason.
        EXPECT_NE(description.find("\nwrites-days.json: "), std::string::npos);
        std::size_t logged = 0;
        for (const auto& line : log.sink().records()) {
            if (line.message.find("couldn't delete") != std::string::npos) ++logged;
        }
        EXPECT_EQ(logged, 2u);
    }
}

// A stored value that is not among the options selects nothing; it is not rounded to a neighbour.
// 15 minutes, 365 days and 12 percent can be stored, yet no entry shows as picked.
TEST(SettingsChoices, PickersSelectOnlyTheirOwnValues)
{
    struct Case {
        SettingsChoices::Options options;
        std::int64_t stored;
        std::optional<std::int64_t> selected;
    };
    const std::vector<Case> cases{
        {SettingsChoices::checkMinutes(), 10, 10},
        {SettingsChoices::checkMinutes(), 60, 60},
        {SettingsChoices::checkMinutes(), 15, std::nullopt},
        {SettingsChoices::keepDays(), 400, 400},
        {SettingsChoices::keepDays(), 365, std::nullopt},
        {SettingsChoices::lowSpacePercents(), 20, 20},
        {SettingsChoices::lowSpacePercents(), 12, std::nullopt},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(SettingsChoices::selected(testCase.options, testCase.stored), testCase.selected)
            << testCase.stored;
    }
    const auto minutes = SettingsChoices::checkMinutes();
    // Guards the indexing up to 3. The last label also shows that 60 minutes is worded as an hour.
    ASSERT_EQ(minutes.size(), 4u);
    EXPECT_EQ(minutes[0].second, "5 min");
    EXPECT_EQ(minutes[3].second, "1 hour");
    EXPECT_EQ(SettingsChoices::keepDays()[2].second, "400 days");
    EXPECT_EQ(SettingsChoices::lowSpacePercents()[1].second, "10%");
}

TEST(SettingsChoices, PlugInRowsFollowTheHandOverAndTheApprovals)
{
    using Row = SettingsChoices::PlugInRow;
    // Without the hand-over the three approvals add nothing. With it the check row appears, and
    // the row for approved drives joins once there is at least one.
    EXPECT_EQ(SettingsChoices::plugInRows(false, 3), std::vector<Row>{Row::card});
    EXPECT_EQ(SettingsChoices::plugInRows(true, 0), (std::vector<Row>{Row::card, Row::checkUSB}));
    EXPECT_EQ(SettingsChoices::plugInRows(true, 2), (std::vector<Row>{Row::card, Row::checkUSB, Row::givenUSB}));
}

TEST(SettingsChoices, HidingAndShowingADriveKeepsItsKeysRight)
{
    struct Case {
        const char* what;
        DriveSummary drive;
        // The keys in the order they are stored: the USB key first if there is one, then the id.
        std::vector<std::string> hiddenAfterHiding;
    };
    const std::vector<Case> cases{
        {"usb drive", drive("S1", "sdb", "T7", DriveSummary::Kind::usb, "1-2-500107862016"), {"1-2-500107862016", "S1"}},
        {"id is the device name", drive("sdc", "sdc", "Card", DriveSummary::Kind::sdCard), {"sdc"}},
        {"serial", drive("WD123", "sdd", "Disk", DriveSummary::Kind::other), {"WD123"}},
    };
    for (const auto& testCase : cases) {
        TemporaryFolder folder;
        Platform::UserDefaults defaults(folder / "settings.json");
        Platform::RecordingLoginItem loginItem;
        Prefs prefs(defaults, loginItem);
        // An unrelated entry, there to show that hiding and showing edit the list and don't
        // replace it.
        prefs.setHiddenDrives({"other"});
        EXPECT_TRUE(SettingsChoices::isShown(testCase.drive, prefs.hiddenDrives(), {testCase.drive})) << testCase.what;

        SettingsChoices::setShown(prefs, testCase.drive, false, {testCase.drive}, {});
        auto expected = testCase.hiddenAfterHiding;
        // New keys go behind those already stored, so "other" stays in front.
        expected.insert(expected.begin(), "other");
        EXPECT_EQ(prefs.hiddenDrives(), expected) << testCase.what;
        EXPECT_FALSE(SettingsChoices::isShown(testCase.drive, prefs.hiddenDrives(), {testCase.drive})) << testCase.what;
        // Hidden under its id alone (an older list) still counts as hidden.
        EXPECT_FALSE(SettingsChoices::isShown(testCase.drive, {testCase.drive.id}, {testCase.drive})) << testCase.what;

        SettingsChoices::setShown(prefs, testCase.drive, true, {testCase.drive}, {});
        // Both the USB key and the id have to go. Either one left behind would keep the drive
        // hidden.
        EXPECT_EQ(prefs.hiddenDrives(), std::vector<std::string>{"other"}) << testCase.what;
    }
}

// A drive's id changes with what was read: a USB drive shows its serial once
// a health check over the hand-over read it, and its BSD name after a
// restart until it is checked again. Shown again, it leaves no key it was
// hidden under in the list, whichever id it shows now, or its next check
// would hide it again. Its remembered records (as it was listed before) say
// which keys were its. Two drives that report one serial are hidden by row.
TEST(SettingsChoices, ADriveShownAgainLeavesNoKeyThatHidesIt)
{
    const auto usb = [](std::string id, std::string bsd, std::string port) {
        auto shown = drive(std::move(id), std::move(bsd), "Offsite", DriveSummary::Kind::usb, std::move(port));
        shown.usbSignature = "152D:0578:4000787030016";
        shown.model = "WDC WD40EFRX-68N32N0";
        return shown;
    };
    // The first two are one drive: same USB key, but the id is the serial after a check and disk10
    // after a restart. The last two are a second drive in another port, which as twin turns out to
    // report the first one's serial.
    const DriveSummary checked = usb("WD-WCC7K1234567", "disk10", "337641472-4000787030016");
    const DriveSummary restarted = usb("disk10", "disk10", "337641472-4000787030016");
    const DriveSummary vault = usb("disk11", "disk11", "338690048-4000787030016");
    const DriveSummary twin = usb("WD-WCC7K1234567", "disk11", "338690048-4000787030016");

    TemporaryFolder folder;
    Platform::UserDefaults defaults(folder / "settings.json");
    Platform::RecordingLoginItem loginItem;
    Prefs prefs(defaults, loginItem);

    // No other listed drive shows this serial, so it is stored along with the USB key.
    SettingsChoices::setShown(prefs, checked, false, {checked, vault}, {checked, vault});
    EXPECT_EQ(prefs.hiddenDrives(), (std::vector<std::string>{"337641472-4000787030016", "WD-WCC7K1234567"}));
    EXPECT_FALSE(SettingsChoices::isShown(restarted, prefs.hiddenDrives(), {restarted, vault})) << "still hidden by its row";

    // After a restart, shown again with the records of the drive as it was listed.
    SettingsChoices::setShown(prefs, restarted, true, {restarted, vault}, {checked, vault});
    // The drive's present id is disk10, so the serial could be found only through the remembered
    // record with the same USB key.
    EXPECT_EQ(prefs.hiddenDrives(), std::vector<std::string>{});
    EXPECT_TRUE(SettingsChoices::isShown(checked, prefs.hiddenDrives(), {checked, vault})) << "its next check shows it";
    EXPECT_TRUE(SettingsChoices::isShown(twin, prefs.hiddenDrives(), {checked, twin}));

    // A record in another row whose id another listed drive shows is that drive's key, not this one's.
    prefs.setHiddenDrives({"disk11"});
    SettingsChoices::setShown(prefs, restarted, true, {restarted, vault}, {vault});
    EXPECT_EQ(prefs.hiddenDrives(), std::vector<std::string>{"disk11"});

    // Two drives that report one serial: hiding one leaves the other shown.
    prefs.setHiddenDrives({});
    SettingsChoices::setShown(prefs, checked, false, {checked, twin}, {});
    // Unlike the first hiding above, the serial is left out, because the twin shows it too and
    // would be hidden with it.
    EXPECT_EQ(prefs.hiddenDrives(), std::vector<std::string>{"337641472-4000787030016"});
    EXPECT_FALSE(SettingsChoices::isShown(checked, prefs.hiddenDrives(), {checked, twin}));
    EXPECT_TRUE(SettingsChoices::isShown(twin, prefs.hiddenDrives(), {checked, twin}));
}

TEST(SettingsChoices, ListedDrivesLeaveOutTheInternalSSDAndNameTheRAIDSet)
{
    auto member = drive("M1", "sdb", "Member", DriveSummary::Kind::usb);
    member.raid = DriveKit::RAIDInfo{};
    member.raid->setName = "Archive";
    // The disk a Linux computer runs from cannot be hidden either; another disk inside it can.
    auto root = drive("vda", "vda", "Internal drive", DriveSummary::Kind::other);
    root.isInternal = true;
    root.systemDisk = true;
    auto data = drive("vdb", "vdb", "Internal drive", DriveSummary::Kind::other);
    data.isInternal = true;
    // Being internal is not enough to be left out: vdb stays, the internal SSD and the system disk
    // go. The others keep their order, which the indexes below rely on.
    const auto listed = SettingsChoices::listedDrives(
        {drive("I", "nvme0n1", "Internal", DriveSummary::Kind::internalSSD), root, member,
         drive("T", "sdc", "Thunder", DriveSummary::Kind::thunderbolt), data});
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].id, "M1");
    EXPECT_EQ(listed[1].id, "T");
    EXPECT_EQ(listed[2].id, "vdb");
    const auto detail = SettingsChoices::driveDetail(member);
    // Built from the drive's own connection line, so the test fixes how the set name is joined on
    // but not the wording of the connection.
    EXPECT_EQ(detail, member.connectionLine() + " · Archive");
}
