#include "Pelloran/views/kit/PageTabBar.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/views/settings/SettingsControls.h"
#include "Pelloran/state/settingsdata/SettingsStore.h"
#include "Pelloran/views/settingspage/SettingsDialogs.h"
#include "Pelloran/views/settingspage/NotificationSettingsOpener.h"
#include "Pelloran/views/settingspage/SettingsPage.h"
#include "Pelloran/views/kit/NoticeCallout.h"
#include "Pelloran/rules/model/CommonWording.h"
#include "Pelloran/state/shell/AppLanguage.h"
#include "Pelloran/state/shell/Prefs.h"
#include "Pelloran/state/shell/Updater.h"
#include "Pelloran/views/window/Leaving.h"
#include "Pelloran/views/window/RenderRun.h"

#include "Platform/defaults/UserDefaults.h"
#include "Platform/dock/RecordingDock.h"
#include "Platform/login/RecordingLoginItem.h"
#include "Platform/updates/SimulatedUpdateFramework.h"
#include "Support/Logger.h"
#include "TestSupport/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtCore/QPointer>
#include <QtWidgets/QLayout>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

using namespace Pelloran;
using Platform::NotificationAuthorization;
using TestSupport::TemporaryFolder;
using TestSupport::writeFile;

namespace {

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

class FakeStore final : public SettingsStore {
public:
    explicit FakeStore(std::filesystem::path folder) : folder_(std::move(folder))
    {
        Reading reading;
        reading.driveID = "S1";
        reading.date = *Support::parseIsoDate("2026-03-01T10:00:00Z");
        reading.tier = "healthy";
        reading.score = 96;
        readings_ = {reading, reading};
        writeFile(readingsFile(), "[]");
    }

    std::vector<DriveSummary> allDrives() const override { return drives; }
    const std::vector<Reading>& readings() const override { return readings_; }
    std::size_t approvedUSBCount() const override { return approved; }
    void forgetApprovedUSBDrives() override
    {
        approved = 0;
        if (changed_) changed_();
    }
    std::filesystem::path readingsFile() const override { return folder_ / "readings.json"; }
    std::vector<std::filesystem::path> writesFiles() const override { return {folder_ / "writes-slots.json"}; }
    void clearReadings() override { readings_.clear(); }
    void clearWritesHistory() override { writesCleared = true; }
    void setOnChange(std::function<void()> changed) override { changed_ = std::move(changed); }
    // Tells the page the store changed, as the drive store does after a refresh.
    void announce()
    {
        if (changed_) changed_();
    }

    std::vector<DriveSummary> drives;
    std::vector<Reading> readings_;
    std::size_t approved = 0;
    bool writesCleared = false;

private:
    std::filesystem::path folder_;
    std::function<void()> changed_;
};

class RecordingDialogs final : public SettingsDialogs {
public:
    std::optional<std::filesystem::path> chooseExportFile(const QString& suggestedName) override
    {
        suggested.push_back(suggestedName.toStdString());
        return answer;
    }
    void alert(const QString& message, const QString& informative) override
    {
        alerts.emplace_back(message.toStdString(), informative.toStdString());
    }

    std::optional<std::filesystem::path> answer;
    std::vector<std::string> suggested;
    std::vector<std::pair<std::string, std::string>> alerts;
};

struct Fixture {
    TemporaryFolder folder;
    Platform::UserDefaults defaults{folder / "settings.json"};
    Platform::RecordingLoginItem loginItem;
    Prefs prefs{defaults, loginItem};
    FakeStore store{folder.path()};
    RecordingDialogs dialogs;
    NotificationAuthorization authorization = NotificationAuthorization::authorized;
    // What the system's prompt answers when the page asks for permission.
    NotificationAuthorization promptAnswer = NotificationAuthorization::authorized;
    int permissionRequests = 0;
    RecordingNotificationSettings notificationSettings;
    NotificationSettingsOpener* opener = &notificationSettings;
    Platform::UserDefaults* group = nullptr;
    Updater* updater = nullptr;
    bool usbHandOver = true;

    SettingsPage::Services services()
    {
        return {prefs,
                store,
                dialogs,
                usbHandOver,
                [this] { return authorization; },
                [this] {
                    ++permissionRequests;
                    authorization = promptAnswer;
                },
                opener,
                group,
                {},
                updater,
                "updates.example.org"};
    }
};

void settle() { QCoreApplication::processEvents(); }

void clickSegment(Choice& choice, int index)
{
    const QPointF point = choice.segmentRect(index).center();
    QMouseEvent press(QEvent::MouseButtonPress, point, choice.mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&choice, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, choice.mapToGlobal(point), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&choice, &release);
}

std::string readText(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

// The pictures of content on its way out. Leaving has no meta-object of its
// own, so it is told apart by its type.
std::vector<Leaving*> leavingPictures(const QWidget& page)
{
    std::vector<Leaving*> found;
    for (QWidget* child : page.findChildren<QWidget*>()) {
        if (auto* picture = dynamic_cast<Leaving*>(child)) found.push_back(picture);
    }
    return found;
}

} // namespace

TEST(SettingsPage, PickersWriteTheirSettingAndFollowIt)
{
    struct Case {
        SettingsTab tab;
        std::string control;
        int segment;                                // clicked
        std::function<std::int64_t(Prefs&)> read;   // the setting after the click
        std::int64_t expected;
        std::function<void(Prefs&)> changeElsewhere; // then the setting changes outside the page…
        std::optional<int> shown;                   // …and the picker shows this
    };
    const std::vector<Case> cases{
        {SettingsTab::general, "appearance", 1, [](Prefs& p) { return std::int64_t(p.appearance()); },
         std::int64_t(Prefs::Appearance::void_), [](Prefs& p) { p.setAppearance(Prefs::Appearance::lab); }, 2},
        {SettingsTab::general, "menuBarShowsScore", 1, [](Prefs& p) { return std::int64_t(p.menuBarShowsScore()); }, 0,
         [](Prefs& p) { p.setMenuBarShowsScore(true); }, 1},
        {SettingsTab::checking, "checkMinutes", 3, [](Prefs& p) { return p.checkMinutes(); }, 60,
         [](Prefs& p) { p.setCheckMinutes(15); }, std::nullopt},
        {SettingsTab::notifications, "lowSpacePercent", 3, [](Prefs& p) { return p.lowSpacePercent(); }, 20,
         [](Prefs& p) { p.setLowSpacePercent(5); }, 5},
        {SettingsTab::data, "keepDays", 0, [](Prefs& p) { return p.keepDays(); }, 30,
         [](Prefs& p) { p.setKeepDays(90); }, 90},
    };
    for (const auto& testCase : cases) {
        Fixture fixture;
        SettingsPage page(fixture.services(), ColorScheme::dark);
        page.resize(808, 700);
        page.selectTab(testCase.tab);
        Choice* choice = page.choice(testCase.control);
        ASSERT_NE(choice, nullptr) << testCase.control;
        clickSegment(*choice, testCase.segment);
        EXPECT_EQ(testCase.read(fixture.prefs), testCase.expected) << testCase.control;
        Platform::UserDefaults reread(fixture.folder / "settings.json");
        EXPECT_TRUE(reread.hasStoredValue(testCase.control)) << testCase.control << " is stored at once";

        testCase.changeElsewhere(fixture.prefs);
        EXPECT_EQ(page.choice(testCase.control)->selection(), testCase.shown) << testCase.control;
    }
}

TEST(SettingsPage, SwitchesWriteTheirSettingAndFollowIt)
{
    struct Case {
        SettingsTab tab;
        std::string control;
        bool (Prefs::*read)() const;
        void (Prefs::*write)(bool);
    };
    const std::vector<Case> cases{
        {SettingsTab::checking, "showPlugCard", &Prefs::showPlugCard, &Prefs::setShowPlugCard},
        {SettingsTab::checking, "autoCheckUSB", &Prefs::autoCheckUSB, &Prefs::setAutoCheckUSB},
        {SettingsTab::notifications, "notifyWorse", &Prefs::notifyWorse, &Prefs::setNotifyWorse},
        {SettingsTab::notifications, "notifyChecked", &Prefs::notifyChecked, &Prefs::setNotifyChecked},
        {SettingsTab::notifications, "notifyEjected", &Prefs::notifyEjected, &Prefs::setNotifyEjected},
        {SettingsTab::notifications, "notifyLowSpace", &Prefs::notifyLowSpace, &Prefs::setNotifyLowSpace},
        {SettingsTab::notifications, "notifyHot", &Prefs::notifyHot, &Prefs::setNotifyHot},
    };
    for (const auto& testCase : cases) {
        Fixture fixture;
        SettingsPage page(fixture.services(), ColorScheme::light);
        page.selectTab(testCase.tab);
        SettingsSwitch* toggle = page.settingsSwitch(testCase.control);
        ASSERT_NE(toggle, nullptr) << testCase.control;
        const bool before = (fixture.prefs.*testCase.read)();
        EXPECT_EQ(toggle->isChecked(), before) << testCase.control;
        toggle->click();
        EXPECT_EQ((fixture.prefs.*testCase.read)(), !before) << testCase.control;
        (fixture.prefs.*testCase.write)(before);
        EXPECT_EQ(page.settingsSwitch(testCase.control)->isChecked(), before) << testCase.control;
    }
}

TEST(SettingsPage, LowSpacePickerRestsWhileItsSwitchIsOff)
{
    Fixture fixture;
    SettingsPage page(fixture.services(), ColorScheme::dark);
    page.selectTab(SettingsTab::notifications);
    page.settingsSwitch("notifyLowSpace")->click();
    EXPECT_FALSE(fixture.prefs.notifyLowSpace());
    EXPECT_FALSE(page.choice("lowSpacePercent")->isEnabled());
    EXPECT_EQ(page.choice("lowSpacePercent")->disabledOpacity(), 0.45) << "the percentages fade while off";
    EXPECT_EQ(page.choice("lowSpacePercent")->selection(), 10) << "the threshold stays chosen";
    fixture.prefs.setNotifyLowSpace(true);
    EXPECT_TRUE(page.choice("lowSpacePercent")->isEnabled());
}

TEST(SettingsPage, OpenAtLoginShowsTheLoginItemAsItIs)
{
    Fixture fixture;
    SettingsPage page(fixture.services(), ColorScheme::dark);
    SettingsSwitch* login = page.settingsSwitch("openAtLogin");
    ASSERT_NE(login, nullptr);
    login->click();
    EXPECT_TRUE(fixture.loginItem.isEnabled());
    EXPECT_TRUE(page.settingsSwitch("openAtLogin")->isChecked());

    fixture.loginItem.setRefusal("the autostart folder is read-only");
    page.settingsSwitch("openAtLogin")->click();
    EXPECT_TRUE(fixture.loginItem.isEnabled());
    EXPECT_TRUE(page.settingsSwitch("openAtLogin")->isChecked()) << "a refused change snaps back";
    EXPECT_EQ(fixture.prefs.loginError(), "the autostart folder is read-only");
    EXPECT_EQ(fixture.loginItem.requests(), (std::vector<bool>{true, false}));
}

// Where the desktop has no tray, a login launch opens the window, and the row says so.
TEST(SettingsPage, OpenAtLoginSaysWhereThePersonFindsPelloran)
{
    for (const bool inTray : {true, false}) {
        Fixture fixture;
        auto services = fixture.services();
        services.inTray = inTray;
        SettingsPage page(std::move(services), ColorScheme::dark);
        std::vector<std::string> texts;
        for (auto* widget : page.content()->findChildren<QWidget*>()) {
            if (auto* block = dynamic_cast<TextBlock*>(widget)) texts.push_back(block->text().toStdString());
        }
        const std::string expected =
            inTray ? CommonWording::openAtLoginHelp() : std::string("Pelloran opens its window when you log in.");
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << inTray;
    }
}

// In the main window a page is as wide as its content asks, up to the page
// area: the Settings page asks for the area's width on every tab, so its
// tab bar stays in place from tab to tab.
TEST(SettingsPage, EveryTabHasThePageAreasWidth)
{
    Fixture fixture;
    fixture.store.drives = {drive("S9", "disk9", "Backup", DriveSummary::Kind::usb, "usb:174C:55AA:1")};
    QWidget area;
    area.resize(SettingsPage::pageWidth + 200, 900);
    auto* layout = new QVBoxLayout(&area);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new SettingsPage(fixture.services(), ColorScheme::dark);
    layout->addWidget(page, 0, Qt::AlignTop | Qt::AlignLeft);
    area.show();
    settle();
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
        const QPointer<QWidget> content = page.content();
        fixture.store.announce();
        settle();
        EXPECT_EQ(page.content(), content.data()) << rawValue(tab) << ": nothing it shows changed";
        EXPECT_TRUE(content) << rawValue(tab);
    }

    struct Change {
        SettingsTab tab;
        std::function<void(FakeStore&)> make;
    };
    const std::vector<Change> changes{
        {SettingsTab::data, [](FakeStore& store) { store.readings_.push_back(store.readings_.front()); }},
        {SettingsTab::drives,
         [](FakeStore& store) { store.drives.push_back(drive("S8", "disk8", "Camera", DriveSummary::Kind::sdCard)); }},
        {SettingsTab::checking, [](FakeStore& store) { store.approved = 3; }},
    };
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
        const auto leaving = leavingPictures(page);
        if (render) {
            EXPECT_TRUE(leaving.empty());
        } else {
            ASSERT_EQ(leaving.size(), 1u);
            EXPECT_FALSE(leaving.front()->finished());
            EXPECT_TRUE(leaving.front()->testAttribute(Qt::WA_TransparentForMouseEvents)) << "the picture takes no clicks";
        }
        EXPECT_EQ(page.tab(), SettingsTab::data);
        fixture.defaults.set("settingsTab", "general");
    }
}

TEST(SettingsPage, ATabStoredByAnEarlierBuildStillOpensAndIsStoredInTheCurrentForm)
{
    Fixture fixture;
    fixture.defaults.set("settingsTab", "Notifications");
    SettingsPage page(fixture.services(), ColorScheme::dark);
    EXPECT_EQ(page.tab(), SettingsTab::notifications);
    EXPECT_EQ(Platform::UserDefaults(fixture.folder / "settings.json").string("settingsTab"), "notifications");
}

TEST(SettingsPage, PlugInRowsAndForgetAll)
{
    Fixture fixture;
    fixture.store.approved = 2;
    SettingsPage page(fixture.services(), ColorScheme::dark);
    page.resize(808, 900);
    page.show();
    page.selectTab(SettingsTab::checking);
    settle();
    for (Leaving* picture : leavingPictures(page)) delete picture; // the tab change's own
    ASSERT_NE(page.button("forgetAll"), nullptr);
    bool foundCount = false;
    for (auto* widget : page.content()->findChildren<QWidget*>()) {
        if (auto* block = dynamic_cast<TextBlock*>(widget)) foundCount |= block->text().startsWith("2 drives. Forget all");
    }
    EXPECT_TRUE(foundCount);
    page.button("forgetAll")->click();
    settle();
    EXPECT_EQ(leavingPictures(page).size(), 1u) << "the row fades out instead of vanishing";
    EXPECT_EQ(fixture.store.approved, 0u);
    EXPECT_EQ(page.button("forgetAll"), nullptr);
    EXPECT_NE(page.settingsSwitch("autoCheckUSB"), nullptr);

    Fixture without;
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
    EXPECT_EQ(fixture.prefs.hiddenDrives(), (std::vector<std::string>{"2-1-1000204886016", "S1"}));
    fixture.prefs.setHiddenDrives({});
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
        const auto firstToken = *page.deleteAll().arming;

        page.button("deleteAll")->click();
        settle();
        EXPECT_EQ(page.button("deleteAll")->content().title, "Delete all") << testCase.what;
        page.disarm(firstToken);
        EXPECT_FALSE(page.deleteAll().armed());

        if (testCase.blocked) {
            EXPECT_EQ(fixture.store.readings().size(), 2u) << "readings still on disk stay";
            ASSERT_EQ(fixture.dialogs.alerts.size(), 1u);
            EXPECT_EQ(fixture.dialogs.alerts[0].first, "Couldn't delete all the data.");
            EXPECT_EQ(fixture.dialogs.alerts[0].second.rfind("readings.json: ", 0), 0u);
            EXPECT_TRUE(log.sink().contains("couldn't delete"));
        } else {
            EXPECT_TRUE(fixture.store.readings().empty());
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
    std::filesystem::permissions(fixture.folder.path(), std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_exec);
    SettingsPage page(fixture.services(), ColorScheme::dark);
    page.selectTab(SettingsTab::data);
    page.deleteAllTapped();
    page.deleteAllTapped();
    std::filesystem::permissions(fixture.folder.path(), std::filesystem::perms::owner_all);
    ASSERT_EQ(fixture.dialogs.alerts.size(), 1u);
    EXPECT_EQ(fixture.dialogs.alerts[0].first, "Couldn't delete all the data.");
    EXPECT_EQ(fixture.store.readings().size(), 2u);
}

TEST(SettingsPage, ExportWritesTheReadingsOrSaysWhyNot)
{
    Fixture fixture;
    fixture.store.drives = {drive("S1", "sdb", "=1+1", DriveSummary::Kind::usb)};
    SettingsPage page(fixture.services(), ColorScheme::dark);

    page.exportReadings(); // cancelled
    EXPECT_EQ(fixture.dialogs.suggested, std::vector<std::string>{"Pelloran readings.csv"});
    EXPECT_TRUE(fixture.dialogs.alerts.empty());

    fixture.dialogs.answer = fixture.folder / "out.csv";
    page.exportReadings();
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

TEST(SettingsPage, NotificationNoticeFollowsThePermission)
{
    struct Case {
        NotificationAuthorization status;
        bool notice;
        const char* symbol;
        NoticeTone tone;
    };
    for (const auto testCase : {Case{NotificationAuthorization::authorized, false, "", NoticeTone::info},
                                Case{NotificationAuthorization::provisional, false, "", NoticeTone::info},
                                Case{NotificationAuthorization::ephemeral, false, "", NoticeTone::info},
                                Case{NotificationAuthorization::notDetermined, true, "bell.badge", NoticeTone::info},
                                Case{NotificationAuthorization::denied, true, "bell.slash", NoticeTone::warning}}) {
        Fixture fixture;
        fixture.authorization = testCase.status;
        SettingsPage page(fixture.services(), ColorScheme::dark);
        page.selectTab(SettingsTab::notifications);
        auto* notice = dynamic_cast<NoticeCallout*>(page.content()->findChild<QWidget*>("permissionNotice"));
        EXPECT_EQ(notice != nullptr, testCase.notice);
        if (!notice) continue;
        EXPECT_EQ(notice->symbolName().toStdString(), testCase.symbol);
        EXPECT_EQ(notice->tone(), testCase.tone);
    }
}

TEST(SettingsPage, TheNoticesButtonAsksOrOpensTheNotificationSettings)
{
    struct Case {
        const char* what;
        NotificationAuthorization status;
        NotificationAuthorization answer; // of the prompt, when one is shown
        int requests;                     // permission prompts
        int openings;                     // notification settings opened
        bool noticeAfter;
    };
    const std::vector<Case> cases{
        {"not asked, allowed", NotificationAuthorization::notDetermined, NotificationAuthorization::authorized, 1, 0,
         false},
        {"not asked, refused", NotificationAuthorization::notDetermined, NotificationAuthorization::denied, 1, 0, true},
        {"denied", NotificationAuthorization::denied, NotificationAuthorization::authorized, 0, 1, true},
    };
    for (const Case& c : cases) {
        Fixture fixture;
        fixture.authorization = c.status;
        fixture.promptAnswer = c.answer;
        SettingsPage page(fixture.services(), ColorScheme::dark);
        page.selectTab(SettingsTab::notifications);
        auto* notice = dynamic_cast<NoticeCallout*>(page.content()->findChild<QWidget*>("permissionNotice"));
        ASSERT_NE(notice, nullptr) << c.what;
        notice->button()->click();
        settle();
        EXPECT_EQ(fixture.permissionRequests, c.requests) << c.what;
        EXPECT_EQ(fixture.notificationSettings.requests(), c.openings) << c.what;
        EXPECT_EQ(page.notificationStatus(), fixture.authorization) << c.what << ": read again";
        EXPECT_EQ(page.content()->findChild<QWidget*>("permissionNotice") != nullptr, c.noticeAfter) << c.what;
        EXPECT_TRUE(fixture.dialogs.alerts.empty()) << c.what;
    }
}

TEST(SettingsPage, WithoutNotificationSettingsToOpenThePageSaysSo)
{
    // This computer's desktop, on one whose notification settings are not known.
    TestSupport::ScopedEnvironment desktop("XDG_CURRENT_DESKTOP", "Sway");
    Fixture fixture;
    fixture.opener = nullptr;
    fixture.authorization = NotificationAuthorization::denied;
    SettingsPage page(fixture.services(), ColorScheme::dark);
    page.noticeAction(false);
    ASSERT_EQ(fixture.dialogs.alerts.size(), 1u);
    EXPECT_EQ(fixture.dialogs.alerts[0].first, "Couldn't open the notification settings.");
    EXPECT_EQ(fixture.dialogs.alerts[0].second,
              "This desktop has no notification settings Pelloran knows how to open. Allow notifications for Pelloran "
              "in your desktop's own settings.");
}

TEST(SettingsPage, AChosenLanguageReachesTheSettingsSharedWithTheWidget)
{
    for (const bool handedOver : {true, false}) {
        Fixture fixture;
        TestSupport::ScopedEnvironment home("PELLORAN_HOME", (fixture.folder / "home").string());
        Platform::UserDefaults given(fixture.folder / "group.json");
        if (handedOver) fixture.group = &given;
        SettingsPage page(fixture.services(), ColorScheme::dark);
        auto* menu = page.content()->findChild<QComboBox*>();
        ASSERT_NE(menu, nullptr);
        const int german = menu->findText(QStringLiteral("Deutsch"));
        ASSERT_GE(german, 0);
        menu->setCurrentIndex(german);
        EXPECT_EQ(fixture.defaults.stringArray("AppleLanguages"), std::vector<std::string>{"de"});
        const Platform::UserDefaults shared(handedOver ? fixture.folder / "group.json"
                                                       : Platform::UserDefaults::groupPath());
        EXPECT_EQ(shared.string("appLanguage"), "de") << (handedOver ? "handed over" : "the shared file");
    }
}

// The menu shows "Same as system", a divider, then the ten languages; each
// entry, chosen, stores its own code, and the first removes the choice.
TEST(SettingsPage, TheLanguageMenuDividesTheSystemsChoiceFromTheLanguages)
{
    Fixture fixture;
    TestSupport::ScopedEnvironment home("PELLORAN_HOME", (fixture.folder / "home").string());
    SettingsPage page(fixture.services(), ColorScheme::dark);
    auto* menu = page.content()->findChild<QComboBox*>();
    ASSERT_NE(menu, nullptr);
    const auto options = LanguageSetting::options();
    ASSERT_EQ(menu->count(), int(options.size()) + 1);
    const auto divider = [menu](int entry) {
        return menu->itemData(entry, Qt::AccessibleDescriptionRole).toString() == QStringLiteral("separator");
    };
    EXPECT_TRUE(divider(1)) << "between the system's choice and the languages";
    // Each language first, then the system's choice again, so every entry changes the setting.
    std::vector<std::pair<int, std::size_t>> entries; // menu row, option
    for (std::size_t option = 1; option < options.size(); ++option) entries.emplace_back(int(option) + 1, option);
    entries.emplace_back(0, 0);
    for (const auto& [entry, option] : entries) {
        EXPECT_FALSE(divider(entry)) << options[option].name;
        EXPECT_EQ(menu->itemText(entry).toStdString(), options[option].name);
        menu->setCurrentIndex(entry);
        const auto stored = fixture.defaults.stringArray("AppleLanguages");
        if (options[option].language) {
            EXPECT_EQ(stored, std::vector<std::string>{*options[option].language}) << options[option].name;
        } else {
            EXPECT_FALSE(stored.has_value()) << options[option].name;
        }
    }
}

TEST(SettingsPage, TheUpdatesSwitchShowsOnlyWhileTheUpdaterRuns)
{
    Platform::RecordingDock dock;
    DockPolicy policy(dock, {});
    Platform::SimulatedUpdateFramework* framework = nullptr;
    const auto make = [&framework] {
        auto made = std::make_unique<Platform::SimulatedUpdateFramework>();
        framework = made.get();
        return made;
    };
    const nlohmann::json info{{UpdateRules::feedKey, "https://updates.example.org/pelloran/feed.xml"},
                              {UpdateRules::publicKeyKey, "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8="},
                              {UpdateRules::installerServiceKey, true}};
    {
        Fixture fixture;
        Updater stopped(policy, dock, make, nullptr);
        fixture.updater = &stopped;
        SettingsPage page(fixture.services(), ColorScheme::dark);
        EXPECT_EQ(page.settingsSwitch("automaticChecks"), nullptr) << "no framework started, no switch";
    }
    Fixture fixture;
    Updater running(policy, dock, make, nullptr);
    running.start(info, {});
    ASSERT_TRUE(running.hasController());
    fixture.updater = &running;
    SettingsPage page(fixture.services(), ColorScheme::dark);
    SettingsSwitch* automatic = page.settingsSwitch("automaticChecks");
    ASSERT_NE(automatic, nullptr);
    EXPECT_TRUE(automatic->isChecked());
    const auto detail = [&] {
        return dynamic_cast<SettingsRow*>(automatic->parentWidget())->detail().toStdString();
    };
    EXPECT_EQ(detail(), "Once a day, Pelloran asks updates.example.org whether there's a newer version.");
    automatic->click();
    EXPECT_FALSE(framework->automaticallyChecksForUpdates());
    EXPECT_FALSE(automatic->isChecked());
    EXPECT_EQ(detail(), "Pelloran looks only when you choose Check for Updates… in the Pelloran menu.");
}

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
            fixture.prefs.setHiddenDrives({"2-1-1000204886016", "S1"});

            QWidget backdrop;
            backdrop.setAutoFillBackground(true);
            QPalette colours = backdrop.palette();
            colours.setColor(QPalette::Window, Palette(scheme).window);
            backdrop.setPalette(colours);
            auto* page = new SettingsPage(fixture.services(), scheme, &backdrop);
            page->selectTab(tab);
            page->move(40, 30);
            page->resize(808, page->sizeHint().height());
            backdrop.resize(888, page->height() + 70);
            backdrop.show();
            settle();
            // Room to spare: the page keeps it below its content.
            page->resize(808, 1000);
            backdrop.resize(888, page->height() + 70);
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

            QImage image(backdrop.size() * 2, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
            image.fill(Palette(scheme).window);
            QPainter painter(&image);
            backdrop.render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
            painter.end();
            const std::string name = "settings-" + std::string(rawValue(tab)) + "-" +
                                     (scheme == ColorScheme::dark ? "void" : "lab") + ".png";
            ASSERT_TRUE(image.save(QString::fromStdString((folder / name).string()))) << name;

            // The tab's card is drawn: some line across its content leaves the
            // window's colour over most of the width.
            const QRect content(page->content()->mapTo(&backdrop, QPoint(0, 0)), page->content()->size());
            ASSERT_GT(content.height(), 40) << name;
            const QColor window = image.pixelColor(10, 10);
            int widest = 0;
            for (int y = content.top(); y < content.bottom(); y += 4) {
                int changed = 0;
                for (int x = content.left(); x < content.right(); x += 2) {
                    changed += image.pixelColor(2 * x, 2 * y) != window ? 1 : 0;
                }
                widest = std::max(widest, changed);
            }
            EXPECT_GT(widest, content.width() / 4) << name;
        }
    }
}
