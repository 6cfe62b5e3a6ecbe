#include "StoreWorld.h"

#include "Support/Logger.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Pelloran;
using namespace StoreWorld;

namespace {

const DriveSummary backup = drive("Backup", Kind::thunderbolt, Tier::healthy, "disk3");
const DriveSummary stick = usbDrive("Stick", "0x1100-64");

} // namespace

TEST(RefreshCycle, DrivesArriveAndLeave)
{
    World world;
    auto store = world.make();
    world.attached = {internal};
    world.refresh(*store);
    EXPECT_EQ(ids(store->allDrives()), std::vector<std::string>{"SSD"});
    EXPECT_EQ(store->selectedID(), "SSD");
    EXPECT_FALSE(store->arrival()) << "the first read announces nothing";

    world.advance(5);
    world.attached = {internal, backup};
    world.refresh(*store);
    ASSERT_TRUE(store->arrival());
    EXPECT_EQ(store->arrival()->driveID, "Backup");
    EXPECT_FALSE(store->arrival()->autoRead);
    EXPECT_EQ(world.arrivalsChecked, std::vector<std::string>{"Backup"});

    world.advance(5);
    world.attached = {internal};
    world.refresh(*store);
    EXPECT_FALSE(store->arrival()) << "the card closes when its drive left";
    EXPECT_EQ(ids(store->allDrives()), std::vector<std::string>{"SSD"});
    EXPECT_EQ(store->refreshOrder(), (RefreshOrder{3, 3}));
    EXPECT_EQ(store->lastRefresh(), world.clock.now());
}

TEST(RefreshCycle, AnOlderResultArrivingLateIsDropped)
{
    Support::ScopedMemoryLog log;
    World world;
    auto store = world.make();
    world.attached = {internal};
    store->refresh(); // number 1 reads {internal}
    world.attached = {internal, backup};
    world.advance(5.1);
    store->refresh(); // number 2 reads {internal, backup}, 5.1 s after number 1 began

    world.background.runAt(1); // number 2's read finishes first
    world.queue.drain();
    EXPECT_EQ(ids(store->allDrives()), (std::vector<std::string>{"SSD", "Backup"}));
    world.background.runAt(0);
    world.queue.drain();
    EXPECT_EQ(ids(store->allDrives()), (std::vector<std::string>{"SSD", "Backup"})) << "number 1 must not undo number 2";
    EXPECT_EQ(store->refreshOrder(), (RefreshOrder{2, 2}));
    EXPECT_TRUE(log.sink().contains("refresh 1 took 5.1 s; dropped, a later one was shown"));
    EXPECT_FALSE(log.sink().contains("refresh 2 took"));
}

TEST(RefreshCycle, SlowRefreshIsLoggedPastFiveSeconds)
{
    for (const auto& [seconds, logged] : std::vector<std::pair<double, bool>>{{5.0, false}, {5.1, true}}) {
        Support::ScopedMemoryLog log;
        World world;
        auto store = world.make();
        world.attached = {internal};
        store->refresh();
        world.advance(seconds);
        world.settle();
        EXPECT_EQ(log.sink().contains("refresh 1 took"), logged) << seconds;
        if (logged) {
            EXPECT_TRUE(log.sink().contains("; shown"));
        }
    }
}

TEST(RefreshCycle, ADriveAwayForItsUSBReadStaysListedAndSelected)
{
    World world;
    auto store = world.make();
    world.attached = {internal, stick, backup};
    world.refresh(*store);
    store->setSelectedID("Stick");
    store->setUSBReads({"0x1100-64"});
    store->setUSBReadStates({{"0x1100-64", USBStep::reading}, {"gone-key", USBStep::reading}});

    world.attached = {internal, backup};
    world.refresh(*store);
    EXPECT_EQ(ids(store->allDrives()), (std::vector<std::string>{"SSD", "Stick", "Backup"})) << "kept at its old place";
    EXPECT_EQ(store->selectedID(), "Stick");
    EXPECT_EQ(store->usbReadStates().count("gone-key"), 0U);
    EXPECT_EQ(store->usbReadStates().count("0x1100-64"), 1U);

    store->setUSBReads({});
    world.refresh(*store);
    EXPECT_EQ(ids(store->allDrives()), (std::vector<std::string>{"SSD", "Backup"}));
    EXPECT_EQ(store->selectedID(), "SSD") << "an unplugged selection gives way to the first drive";
}

TEST(RefreshCycle, TheSelectionFallsBackToAVisibleDrive)
{
    World world;
    auto store = world.make();
    world.attached = {backup, stick};
    world.refresh(*store);
    world.prefs.setHiddenDrives({"Backup"});
    store->setSelectedID("gone");
    world.refresh(*store);
    EXPECT_EQ(store->selectedID(), "Stick") << "a hidden drive is never chosen";

    // The computer's own drive cannot be hidden: a list naming it leaves it shown, and chosen first.
    world.attached = {internal, backup};
    world.prefs.setHiddenDrives({"SSD", "Backup"});
    store->setSelectedID("gone");
    world.refresh(*store);
    EXPECT_EQ(ids(store->drives()), (std::vector<std::string>{"SSD"}));
    EXPECT_EQ(store->selectedID(), "SSD");

    world.attached = {};
    world.refresh(*store);
    EXPECT_EQ(store->selectedID(), std::nullopt);
}

TEST(RefreshCycle, EjectStatesArePrunedByMount)
{
    World world;
    auto store = world.make();
    DriveSummary mounted = backup;
    mounted.mountPoint = "/Volumes/Backup";
    world.attached = {internal, mounted};
    world.refresh(*store);
    store->setEjectStates({{ListKey("Backup"), EjectState{EjectState::Kind::ejected, ""}},
                           {ListKey("SSD"), EjectState{EjectState::Kind::refused, "busy"}},
                           {ListKey("Gone"), EjectState{EjectState::Kind::mountFailed, ""}}});
    world.refresh(*store);
    EXPECT_EQ(store->ejectStates(),
              (std::map<ListKey, EjectState>{{ListKey("SSD"), EjectState{EjectState::Kind::refused, "busy"}}}));
}

// Mount changes compare each row with the row it was: two listed drives
// that report one serial (one of them kept listed, away, after its
// hand-over) are never compared with each other, so nothing changes at
// every refresh; a drive that showed its serial since is still itself.
TEST(RefreshCycle, MountChangesPairRowsNotIds)
{
    const auto unmounted = [](DriveSummary drive) {
        drive.hasVolumes = true;
        drive.mountPoint.reset();
        return drive;
    };
    const auto mountedAt = [](DriveSummary drive, std::string point) {
        drive.hasVolumes = true;
        drive.mountPoint = std::move(point);
        return drive;
    };
    auto offsite = mountedAt(usbDrive("WD-WCC7K1234567", "337641472-64"), "/Volumes/Offsite");
    offsite.bsdName = "disk10";
    auto vault = unmounted(usbDrive("WD-WCC7K1234567", "338690048-64"));
    vault.bsdName = "disk11";
    auto limited = offsite;
    limited.id = "disk10";
    struct Case {
        const char* what;
        std::vector<DriveSummary> before;
        std::vector<DriveSummary> after;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases{
        {"two drives with one serial, neither changed", {offsite, vault}, {offsite, vault}, {}},
        {"the one away, listed first", {vault, offsite}, {vault, offsite}, {}},
        {"one of them unmounted", {offsite, vault}, {unmounted(offsite), vault}, {"disk10: mounted \u2192 not mounted"}},
        {"read with its serial since", {limited}, {unmounted(offsite)}, {"disk10: mounted \u2192 not mounted"}},
        {"the internal SSD is left out", {internal}, {unmounted(internal)}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DriveStore::mountChanges(c.before, c.after), c.lines) << c.what;
    }
}

TEST(RefreshCycle, ObserversHearOnlyOfChanges)
{
    World world;
    auto store = world.make();
    world.attached = {internal};
    world.refresh(*store);
    std::vector<DriveStore::Field> heard;
    store->observe([&](DriveStore::Field field) { heard.push_back(field); });
    store->setAllDrives(store->allDrives());
    store->setSelectedID(store->selectedID());
    EXPECT_TRUE(heard.empty());
    store->requestDrive();
    store->requestDrive();
    EXPECT_EQ(heard, (std::vector<DriveStore::Field>{DriveStore::Field::driveRequests, DriveStore::Field::driveRequests}));
}

// The first read lands whole: a window told of the drives builds their page
// once, with the read's time, readings and figures already there.
TEST(RefreshCycle, TheFirstReadIsToldOnceWhenAllOfItIsInPlace)
{
    World world;
    world.attached = {internal, backup};
    auto store = world.make(true);
    std::vector<DriveStore::Field> heard;
    std::optional<Support::Date> refreshedWhenToldOfDrives;
    std::optional<std::string> selectedWhenToldOfDrives;
    store->observe([&](DriveStore::Field field) {
        heard.push_back(field);
        if (field != DriveStore::Field::allDrives) return;
        refreshedWhenToldOfDrives = store->lastRefresh();
        selectedWhenToldOfDrives = store->selectedID();
    });
    world.settle();

    ASSERT_EQ(ids(store->allDrives()), (std::vector<std::string>{"SSD", "Backup"}));
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), DriveStore::Field::allDrives);
    for (const auto field : heard) {
        EXPECT_EQ(std::count(heard.begin(), heard.end(), field), 1) << "field " << static_cast<int>(field) << " told twice";
    }
    EXPECT_EQ(refreshedWhenToldOfDrives, world.clock.now());
    EXPECT_EQ(selectedWhenToldOfDrives, "SSD");

    // Later changes are told as they come.
    heard.clear();
    store->requestDrive();
    EXPECT_EQ(heard, (std::vector<DriveStore::Field>{DriveStore::Field::driveRequests}));
}

// readings.json is written on background work, from the list as it stands:
// a refresh that comes meanwhile leaves the list alone and its round follows
// the write, so no hour is lost and the file ends as the store's list.
TEST(RefreshCycle, ARoundDuringTheReadingsWriteFollowsIt)
{
    World world;
    auto store = world.make();
    const auto file = world.home / "data" / "readings.json";
    world.attached = {internal};
    store->refresh();
    world.background.runAt(0); // the read
    world.queue.drain();       // applied: the hour's reading is taken and its write handed on
    ASSERT_EQ(store->readings().size(), 1U);
    // The readings' write and the shared files' wait on background work.
    ASSERT_EQ(world.background.waiting(), 2U);

    world.advance(3600);
    store->refresh();
    world.background.runAt(2); // the second read, while the write still waits
    world.queue.drain();
    EXPECT_EQ(store->readings().size(), 1U) << "the list stays as it is while it is written";

    world.settle(); // the write, then the round it held back, then that round's write
    EXPECT_EQ(store->readings().size(), 2U);
    EXPECT_EQ(ReadingsFile::load(file, world.clock.now()).readings, store->readings());
}

TEST(RefreshCycle, ReadingsAreAppendedHourlyAndSurviveABadKeepDays)
{
    World world;
    world.prefs.setKeepDays(0); // never "delete everything"
    auto store = world.make();
    DriveSummary ssd = internal;
    world.attached = {ssd};
    world.refresh(*store);
    ASSERT_EQ(store->readings().size(), 1U);
    const auto written = std::filesystem::last_write_time(world.home / "data" / "readings.json");

    world.advance(600);
    world.refresh(*store);
    EXPECT_EQ(store->readings().size(), 1U) << "not an hour yet";
    EXPECT_EQ(std::filesystem::last_write_time(world.home / "data" / "readings.json"), written);

    world.advance(3600);
    world.refresh(*store);
    EXPECT_EQ(store->readings().size(), 2U) << "a keep-days of 0 keeps a day";

    // A new store loads them back.
    auto again = world.make();
    world.refresh(*again);
    EXPECT_EQ(again->readings().size(), 2U);
}

// A keep-days the settings file holds but that cannot be read ("four
// hundred") is set aside for the default: the history read from the file
// keeps every reading, the oldest 77 days old.
TEST(RefreshCycle, AnUnreadableKeepDaysRemovesNoReading)
{
    World world;
    world.defaults.set("keepDays", "four hundred");
    world.defaults.set("checkMinutes", "ten");
    Prefs prefs(world.defaults, world.loginItem);
    auto environment = world.environment();
    environment.prefs = &prefs;
    std::vector<Reading> kept;
    for (const int daysAgo : {77, 58, 37, 16, 2}) {
        kept.push_back(Reading::fromSummary(internal, world.clock.now() - std::chrono::hours(24 * daysAgo)));
    }
    const auto file = world.home / "data" / "readings.json";
    ASSERT_TRUE(ReadingsFile::save(file, kept).ok());

    DriveStore store(environment, false);
    world.attached = {internal};
    world.refresh(store);
    ASSERT_EQ(store.readings().size(), 6U) << "the five kept and this hour's";
    EXPECT_EQ(std::vector<Reading>(store.readings().begin(), store.readings().begin() + 5), kept);
    EXPECT_EQ(ReadingsFile::load(file, world.clock.now()).readings, store.readings());
}

// A refresh nobody asked for lets a sleeping drive sleep: it hands the read
// the summaries of the last read to keep, and a drive kept that way gives no
// hourly reading, since nothing new was read of it. "Check now" wakes it.
TEST(RefreshCycle, ASleepingDriveKeepsItsSummaryAndGivesNoReading)
{
    World world;
    auto store = world.make();
    world.attached = {internal, backup};
    world.refresh(*store);
    ASSERT_EQ(world.readOptions.size(), 1U);
    EXPECT_FALSE(world.readOptions.back().wakeSleepingDrives);
    EXPECT_TRUE(world.readOptions.back().previous.empty());
    ASSERT_EQ(store->readings().size(), 2U);

    world.advance(3600);
    world.unread = {"Backup"};
    world.refresh(*store);
    EXPECT_EQ(ids(world.readOptions.back().previous), (std::vector<std::string>{"SSD", "Backup"}))
        << "the last read, as it was read";
    std::size_t backupReadings = 0;
    for (const auto& reading : store->readings()) backupReadings += reading.driveID == "Backup";
    EXPECT_EQ(store->readings().size(), 3U);
    EXPECT_EQ(backupReadings, 1U) << "the sleeping drive's one reading is from when it was read";

    store->refresh({}, true);
    world.settle();
    EXPECT_TRUE(world.readOptions.back().wakeSleepingDrives);
}

// The hand-over's switch is the last read's, and only where the program runs
// a hand-over at all; before any read, the program's answer.
TEST(RefreshCycle, TheUSBHandOverSwitchFollowsEachRead)
{
    for (const bool programRunsIt : {false, true}) {
        World world;
        auto env = world.environment();
        env.usbAvailable = programRunsIt;
        DriveStore store(env, false);
        EXPECT_EQ(store.usbAccessAvailable(), programRunsIt);
        world.attached = {internal, stick};
        world.usbAccess = true;
        world.refresh(store);
        EXPECT_EQ(store.usbAccessAvailable(), programRunsIt);
        world.usbAccess = false;
        world.refresh(store);
        EXPECT_FALSE(store.usbAccessAvailable()) << "no USB drive this user may take";
    }
}

// Drive by drive: a USB drive is offered the hand-over only where the read
// found its own device open to this user, however many others are.
TEST(RefreshCycle, TheUSBHandOverIsOfferedDriveByDrive)
{
    World world;
    auto env = world.environment();
    env.usbAvailable = true;
    DriveStore store(env, false);
    const DriveSummary other = usbDrive("Other", "0x2200-64");
    world.attached = {internal, stick, other};
    world.usbAccess = true;
    world.usbHandOverKeys = std::set<std::string>{*stick.usbKey};
    world.refresh(store);
    EXPECT_TRUE(store.usbAccessAvailable());
    EXPECT_TRUE(store.usbHandOverOffered(stick));
    EXPECT_FALSE(store.usbHandOverOffered(other)) << "its own device is not the user's to take";

    world.usbHandOverKeys = std::set<std::string>{*stick.usbKey, *other.usbKey};
    world.refresh(store);
    EXPECT_TRUE(store.usbHandOverOffered(other));
    world.usbAccess = false;
    world.usbHandOverKeys = std::set<std::string>{};
    world.refresh(store);
    EXPECT_FALSE(store.usbHandOverOffered(stick));
}
