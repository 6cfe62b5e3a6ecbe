#include "Pelloran/rules/model/HiddenDrives.h"
#include "Pelloran/rules/model/KnownDrives.h"
#include "Pelloran/rules/model/SharedState.h"
#include "PelloranWidget/DriveWidgetIntent.h"
#include "PelloranWidget/HealthProvider.h"
#include "PelloranWidget/WidgetDriveChoices.h"
#include "Support/Clock.h"
#include "Support/Logger.h"
#include "TestSupport/TestSupport.h"
#include "../Pelloran/state/widgetmodel/WidgetDrives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>

using namespace Pelloran;
using namespace WidgetDrives;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A home of the test's own with the shared container the application writes into.
class WidgetFiles : public ::testing::Test {
protected:
    TestSupport::TemporaryFolder home;
    TestSupport::ScopedEnvironment moved{"PELLORAN_HOME", home.path().string()};
    fs::path container = home / "data" / "group";
    Support::ManualClock clock{noon()};
    int reads = 0;
    std::vector<DriveSummary> reading{internalSSD(), drive("Archive")};

    void SetUp() override { fs::create_directories(container); }
    void write(const char* name, const std::string& text) const { TestSupport::writeFile(container / name, text); }
    void publish(Support::Date date, std::vector<DriveSummary> drives) const
    {
        write("shared-state.json", SharedState{date, std::move(drives)}.toJson().dump());
    }
    WidgetTimeline::Sources sources()
    {
        return WidgetTimeline::Sources::appGroup(
            [this] {
                ++reads;
                // A reading takes its time; the entry's date must not move with it.
                clock.advance(7s);
                return reading;
            },
            clock);
    }
};

std::string timelineLine(const Support::MemoryLogSink& sink)
{
    for (const auto& record : sink.records()) {
        if (record.message.rfind("timeline: ", 0) == 0) return record.message;
    }
    return {};
}

} // namespace

// One timeline per request: its entry, its log line (the application's state
// told by its age, whatever the entry was built from) and its reload date
// 900 s after the entry's date, however long the reading took.
TEST_F(WidgetFiles, ATimelineTellsWhereItsEntryCameFrom)
{
    // The state's age is taken when the line is written: after a stale
    // entry's reading, which takes 7 s here.
    struct Case {
        const char* name;
        std::optional<Support::Duration> stateAge; // none: no shared state
        std::optional<std::string> chosen;
        HealthEntry::Source source;
        std::string line;
    };
    const std::vector<Case> cases{
        {"fresh", 125s, std::nullopt, HealthEntry::Source::app, "timeline: app, 1 drives, app state 125s old, drive connected"},
        {"two hours old", 2h, std::nullopt, HealthEntry::Source::widget,
         "timeline: widget, 2 drives, app state 7207s old, drive connected"},
        {"two minutes ahead", -120s, std::nullopt, HealthEntry::Source::widget,
         "timeline: widget, 2 drives, app state -113s old, drive connected"},
        {"absent", std::nullopt, std::nullopt, HealthEntry::Source::widget,
         "timeline: widget, 2 drives, app state absent, drive connected"},
        {"chosen drive unplugged", 10s, "Travel", HealthEntry::Source::app,
         "timeline: app, 1 drives, app state 10s old, drive not connected"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        clock.setNow(noon());
        fs::remove(container / "shared-state.json");
        if (each.stateAge) publish(noon() - *each.stateAge, {internalSSD()});
        reads = 0;
        Support::ScopedMemoryLog log;
        WidgetChoice choice;
        choice.driveKey = each.chosen;
        const auto timeline = HealthProvider::timeline(choice, sources());
        EXPECT_EQ(timeline.entry.source, each.source);
        EXPECT_EQ(reads, each.source == HealthEntry::Source::widget ? 1 : 0);
        EXPECT_EQ(timeline.entry.date, noon());
        EXPECT_EQ(timeline.reloadDate, noon() + 900s) << "the reading's 7 s do not move the reload";
        EXPECT_EQ(timelineLine(log.sink()), each.line);
    }
}

// The placeholder and the gallery's preview show the sample drives and read nothing.
TEST_F(WidgetFiles, PreviewsReadNothing)
{
    publish(noon(), {internalSSD()});
    WidgetChoice choice;
    choice.driveKey = "Archive";
    choice.stat = WidgetStat::temperature;
    choice.fullColor = false;
    int asked = 0;
    WidgetTimeline::Sources counting;
    counting.sharedState = [&] { ++asked; return std::optional<SharedState>(); };
    counting.readDrives = [&] { ++asked; return std::vector<DriveSummary>{}; };
    counting.knownDrives = [&] { ++asked; return std::map<std::string, KnownDrives::Entry>{}; };
    counting.now = [&] { ++asked; return noon(); };
    counting.hiddenKeys = [&] { ++asked; return std::vector<std::string>{}; };
    counting.lowSpacePercent = [&] { ++asked; return std::int64_t{10}; };

    const HealthEntry placeholder = HealthProvider::placeholder();
    EXPECT_EQ(placeholder.source, HealthEntry::Source::preview);
    EXPECT_EQ(placeholder.drives, DriveSummary::samples());
    EXPECT_EQ(placeholder.choice.stats,
              (std::vector<WidgetStat>{WidgetStat::temperature, WidgetStat::dataWritten, WidgetStat::powerOnHours}));
    const HealthEntry preview = HealthProvider::snapshot(choice, true, counting);
    EXPECT_EQ(preview.drives, DriveSummary::samples());
    EXPECT_EQ(preview.choice, choice);
    EXPECT_EQ(preview.date, placeholder.date) << "built once per process";
    EXPECT_EQ(asked, 0);

    const HealthEntry snapshot = HealthProvider::snapshot(choice, false, sources());
    EXPECT_EQ(snapshot.source, HealthEntry::Source::app);
}

// The picker: the computer's own drive first, then the others, then the
// remembered drives that are away (not hidden), newest first, each once.
TEST_F(WidgetFiles, ThePickerOffersPresentDrivesThenRememberedOnes)
{
    const DriveSummary own = internalSSD();
    DriveSummary usb = usbDrive("disk4", "WD-1");
    usb.link = "USB 5 Gb/s";
    const DriveSummary archive = drive("Archive");
    const DriveSummary old = drive("Old");
    const DriveSummary older = drive("Older");
    const DriveSummary secret = drive("Secret");
    publish(noon() - 1min, {usb, archive, own});
    KnownDrives known;
    known.entries[archive.knownKey()] = {archive, noon() - 1h};
    known.entries[older.knownKey()] = {older, noon() - 72h};
    known.entries[old.knownKey()] = {old, noon() + 1h}; // seen "later": reads as now
    known.entries[secret.knownKey()] = {secret, noon() - 2h};
    write("known-drives.json", known.toJson().dump());
    write("hidden-drives.json", HiddenDrives{{"Secret"}}.toJson().dump());

    const auto choices = WidgetTimeline::driveChoices(sources());
    const std::vector<WidgetTimeline::DriveChoice> expected{
        {own.knownKey(), "Internal SSD", "Internal SSD", true},
        {usb.knownKey(), "disk4", "USB · 5 Gb/s", false},
        {"Archive", "Archive", "Thunderbolt", false},
        {"Old", "Old", "Not connected · last seen now", false},
        {"Older", "Older", "Not connected · last seen 3 days ago", false},
    };
    EXPECT_EQ(choices, expected);
    EXPECT_EQ(reads, 0) << "a fresh state needs no reading";

    // The settings' drive query over that list.
    EXPECT_EQ(DriveQuery::defaultResult(choices), (DriveEntity{own.knownKey(), "Internal SSD", "Internal SSD"}));
    const auto resolved = DriveQuery::entities({"Older", "Gone", "Archive"}, choices);
    ASSERT_EQ(resolved.size(), 3u);
    EXPECT_EQ(resolved[0], (DriveEntity{"Older", "Older", "Not connected · last seen 3 days ago"}));
    EXPECT_EQ(resolved[1], (DriveEntity{"Gone", "Drive not connected", "Not connected"})) << "never dropped";
    EXPECT_EQ(resolved[2].name, "Archive");
    std::vector<WidgetTimeline::DriveChoice> twice{{"k", "First", "", false}, {"k", "Second", "", false}};
    EXPECT_EQ(DriveQuery::entities({"k"}, twice).front().name, "First");
    EXPECT_EQ(DriveQuery::defaultResult(twice), std::nullopt) << "no computer's own drive: none chosen";
}

// Drives in enclosures of one kind and size share a known key (and, read
// without their serial, go by BSD names another machine gives other drives):
// the picker offers each under a key that names it alone, a remembered drive
// of the shared key is away, and choosing it shows that drive, not an
// attached one of its key. Hiding one hides no other.
TEST_F(WidgetFiles, ThePickerTellsApartDrivesThatShareAKey)
{
    const auto inPort = [](std::string model, std::string disk, std::string port) {
        DriveSummary made = usbDrive(disk, "174C:1153:1000000000000");
        made.model = model;
        made.name = model + " " + port;
        made.usbKey = port + "-1000000000000";
        return made;
    };
    const DriveSummary scanned = inPort("CT1000MX500SSD1", "disk6", "5640");
    const DriveSummary first = inPort("Samsung SSD 870 EVO 1TB", "disk4", "3466");
    const DriveSummary second = inPort("Samsung SSD 870 EVO 1TB", "disk6", "3479");
    publish(noon() - 1min, {internalSSD(), first, second});
    const auto known = KnownDrives{}.merging({scanned}, noon() - 24h).merging({internalSSD(), first, second}, noon() - 1min);
    write("known-drives.json", known.toJson().dump());

    const auto choices = WidgetTimeline::driveChoices(sources());
    std::vector<std::string> names;
    std::set<std::string> keys;
    for (const auto& choice : choices) {
        names.push_back(choice.name);
        keys.insert(choice.key);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Internal SSD", first.name, second.name, scanned.name}));
    EXPECT_EQ(keys.size(), choices.size()) << "each drive under a key of its own";

    for (const auto& choice : choices) {
        WidgetChoice chosen;
        chosen.driveKey = choice.key;
        const auto entry = WidgetTimeline::entry(chosen, sources());
        const auto shown = entry.shownDrive();
        ASSERT_TRUE(shown) << choice.name;
        EXPECT_EQ(shown->name, choice.name);
        EXPECT_EQ(entry.chosenDriveMissing(), choice.name == scanned.name) << choice.name;
    }

    // The person hides the second Samsung: the file names it alone.
    const auto hidden = HiddenDrives::keysFor({*second.usbKey}, {internalSSD(), first, second, scanned});
    for (const auto& drive : {first, scanned}) EXPECT_FALSE(HiddenDrives::listHides(hidden, drive)) << drive.name;
    EXPECT_TRUE(HiddenDrives::listHides(hidden, second));
}

// A drive the application lists as away after its hand-over is not plugged
// in: the picker offers it as not connected, last seen when its own record
// was (else when the state was written), among the other drives that are
// away, never as a connected one.
TEST_F(WidgetFiles, ThePickerSaysADriveListedAsAwayIsNotConnected)
{
    DriveSummary vault = usbDrive("disk11", "152D:0578:4000787030016", Tier::healthy);
    vault.name = "Vault";
    vault.usbKey = "287522290663424-4000787030016";
    DriveSummary stick = usbDrive("disk6", "174C:55AA:1000000000000");
    stick.name = "Stick";
    const DriveSummary older = drive("Older");
    SharedState state{noon() - 1min, {internalSSD(), stick, vault}};
    state.awayUSBKeys = {*vault.usbKey};
    write("shared-state.json", state.toJson().dump());
    KnownDrives known;
    known.entries[vault.knownKey()] = {vault, noon() - 3h};
    known.entries[older.knownKey()] = {older, noon() - 72h};
    write("known-drives.json", known.toJson().dump());

    std::vector<std::pair<std::string, std::string>> offered;
    for (const auto& choice : WidgetTimeline::driveChoices(sources())) offered.emplace_back(choice.name, choice.detail);
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Internal SSD", "Internal SSD"},
        {"Stick", "USB · 5 Gb/s"},
        {"Vault", "Not connected · last seen 3 hours ago"},
        {"Older", "Not connected · last seen 3 days ago"},
    };
    EXPECT_EQ(offered, expected);

    // Without a record of its own it was last seen when the state was written.
    write("known-drives.json", KnownDrives{}.toJson().dump());
    const auto choices = WidgetTimeline::driveChoices(sources());
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_EQ(choices[2].detail, "Not connected · last seen 1 minute ago");
}

// A drive checked over USB that did not come back: the application lists it
// away under the serial its check read, while its record keeps the id it had
// before (a drive that is away is not seen). Chosen from the picker, the
// widget shows it as the command-line front does: the verdict of its check,
// last seen when its record was.
TEST_F(WidgetFiles, AnAwayDriveChosenFromThePickerShowsItsVerdictAndWhenItWasLastSeen)
{
    const auto inPort = [](std::string disk, std::string port, Tier tier) {
        DriveSummary made = usbDrive(disk, "152D:0578:4000787030016", tier);
        made.name = "WDC WD40EFRX-68N32N0";
        made.usbKey = port + "-4000787030016";
        return made;
    };
    const DriveSummary offsite = inPort("disk10", "286972534849536", Tier::limited);
    const DriveSummary before = inPort("disk11", "287522290663424", Tier::limited);
    DriveSummary checked = before;
    checked.id = "WD-WCC7K1234567";
    checked.tier = Tier::failing;
    checked.score = 20;
    SharedState state{noon() - 10s, {internalSSD(), offsite, checked}};
    state.awayUSBKeys = {*checked.usbKey};
    write("shared-state.json", state.toJson().dump());
    const auto known = KnownDrives{}.merging({internalSSD(), offsite, before}, noon() - 2min)
                           .merging({internalSSD(), offsite}, noon() - 10s);
    write("known-drives.json", known.toJson().dump());

    const auto choices = WidgetTimeline::driveChoices(sources());
    const auto away = std::find_if(choices.begin(), choices.end(), [](const WidgetTimeline::DriveChoice& choice) {
        return choice.detail.rfind("Not connected", 0) == 0;
    });
    ASSERT_NE(away, choices.end());
    EXPECT_EQ(away->detail, "Not connected · last seen 2 minutes ago");

    WidgetChoice chosen;
    chosen.driveKey = away->key;
    const HealthEntry entry = WidgetTimeline::entry(chosen, sources());
    EXPECT_TRUE(entry.chosenDriveMissing());
    ASSERT_TRUE(entry.lastSeen) << "the widget knows the drive it offered";
    EXPECT_EQ(entry.lastSeen->lastSeen, noon() - 2min);
    EXPECT_EQ(entry.awayLine(), "Last seen 2 minutes ago");
    const auto shown = entry.shownDrive();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->tier, Tier::failing) << "the verdict of its check";
    EXPECT_EQ(shown->score, 20);
}

// Stale: the picker lists the widget's own reading, hidden drives left out.
TEST_F(WidgetFiles, AStalePickerReadsTheDrives)
{
    publish(noon() - 2h, {internalSSD()});
    write("hidden-drives.json", HiddenDrives{{"Archive"}}.toJson().dump());
    reading = {drive("Archive"), internalSSD(), drive("Backup")};
    const auto choices = WidgetTimeline::driveChoices(sources());
    EXPECT_EQ(reads, 1);
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_TRUE(choices[0].isMac);
    EXPECT_EQ(choices[1].key, "Backup");

    // No list at all: nothing offered, no default, every stored drive kept as not connected.
    reading.clear();
    const auto none = WidgetTimeline::driveChoices(sources());
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(DriveQuery::defaultResult(none), std::nullopt);
    EXPECT_EQ(DriveQuery::entities({"x"}, none).front().name, "Drive not connected");
}
