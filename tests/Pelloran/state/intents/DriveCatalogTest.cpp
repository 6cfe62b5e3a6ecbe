/*
 * Checks how a drive catalog is loaded, built and searched. Loading takes a published state and
 * the remembered drives from a set of sources, waiting for a newer state when asked to; building
 * merges the two into connected and away items; lookups then work on the finished catalog. Most
 * tests use in-memory files with a clock that the waits move forward, so no real time passes. The
 * last test uses the standard readers on a temporary folder instead. Expected names carry "(away)"
 * for drives that are not connected.
 */
#include "Pelloran/state/intents/DriveCatalog.h"

#include "IntentFixtures.h"
#include "Pelloran/rules/model/SharedFiles.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace Pelloran;
using namespace IntentFixtures;
using namespace std::chrono_literals;

namespace {

// The cast turns fractional seconds into the clock's own unit. A negative count gives a later
// date: -60 means one minute ahead.
Support::Date secondsBefore(Support::Date date, double seconds)
{
    return date - std::chrono::duration_cast<Support::Duration>(std::chrono::duration<double>(seconds));
}

} // namespace

// How old a published state may be: under 4200 s and at most 60 s ahead.
TEST(DriveCatalogLoad, FreshnessHasStrictEdges)
{
    struct Case {
        double ageSeconds;
        bool live;
    };
    for (const auto& [age, live] : std::vector<Case>{{4199, true}, {4200, false}, {-60, true}, {-61, false}, {0, true}}) {
        FakeFiles files;
        files.publish({drive("Backup")}, secondsBefore(noon(), age));
        files.answerAfterSleeps.reset();
        // A wait of 0 leaves no time for another state to arrive, so the result depends only on
        // the age of the one published above.
        const auto catalog = DriveCatalog::load(files.sources(), false, 0);
        EXPECT_EQ(catalog.live, live) << "age " << age;
        // No drive is remembered in this test, so a state that is too old leaves the catalog empty
        // instead of listing Backup as away.
        EXPECT_EQ(catalog.items.size(), live ? 1u : 0u) << "age " << age;
    }
}

// The waits: none with a fresh state at hand; 4 s without one; with a
// refresh request, until a state dated at or after the request's second,
// at most 10 s.
TEST(DriveCatalogLoad, WaitsAsLongAsTheRequestCalls)
{
    {
        SCOPED_TRACE("fresh state, no request: one look, no sleep");
        FakeFiles files;
        files.publish({drive("Backup")}, noon() - 10min);
        const auto catalog = DriveCatalog::load(files.sources(), false);
        EXPECT_TRUE(catalog.live);
        // One read is enough when the first look finds a fresh state. A second read or any sleep
        // would delay every plain query.
        EXPECT_EQ(files.stateReads, 1);
        EXPECT_EQ(files.sleeps, 0);
        EXPECT_EQ(files.posts, 0);
    }
    {
        SCOPED_TRACE("no state: remembered drives after 16 sleeps (4 s), newest first");
        FakeFiles files;
        files.remember(drive("Older"), noon() - 48h);
        files.remember(drive("Newer"), noon() - 2h);
        const auto catalog = DriveCatalog::load(files.sources(), false);
        EXPECT_FALSE(catalog.live);
        // Each sleep is 250 ms, so 16 of them make the 4 s.
        EXPECT_EQ(files.sleeps, 16);
        // The catalog takes its time after the wait, not before it. Ages worked out from it
        // therefore include the seconds spent waiting.
        EXPECT_EQ(catalog.now, noon() + 4s);
        EXPECT_EQ(names(catalog.items), (std::vector<std::string>{"Newer (away)", "Older (away)"}));
    }
    {
        SCOPED_TRACE("request answered after 3 sleeps");
        FakeFiles files;
        files.publish({drive("Backup")}, noon() - 10min);
        files.answerAfterSleeps = 3;
        const auto catalog = DriveCatalog::load(files.sources(), true);
        EXPECT_EQ(files.posts, 1);
        EXPECT_EQ(files.sleeps, 3);
        EXPECT_TRUE(catalog.live);
    }
    {
        SCOPED_TRACE("request never answered: 40 sleeps (10 s), then the state read after posting");
        FakeFiles files;
        files.publish({drive("Backup")}, noon() - 10min);
        // The state is 10 minutes old. That is too old to answer the request but well under 4200
        // s, so after the full wait it is still used as live.
        const auto catalog = DriveCatalog::load(files.sources(), true);
        EXPECT_EQ(files.sleeps, 40);
        EXPECT_TRUE(catalog.live);
        // The drive's check time stays the date of the state. Asking for a refresh that never came
        // must not make the drive look newly checked.
        EXPECT_EQ(catalog.items.front().checked, noon() - 10min);
    }
    {
        SCOPED_TRACE("a state written in the request's own second is the answer");
        FakeFiles files;
        // The request is made at 0.7 s past noon and the state is dated noon exactly. Comparing
        // the two directly would call the state older than the request and wait; comparing by
        // whole seconds accepts it at once.
        files.clock = noon() + 700ms;
        files.publish({drive("Backup")}, noon());
        DriveCatalog::load(files.sources(), true);
        EXPECT_EQ(files.sleeps, 0);
    }
    {
        SCOPED_TRACE("a fresh state one second older than the request is passed over");
        FakeFiles files;
        files.publish({drive("Backup")}, noon() - 1s);
        // The third argument limits the wait in seconds: 1.0 allows four sleeps of 250 ms.
        DriveCatalog::load(files.sources(), true, 1.0);
        EXPECT_EQ(files.sleeps, 4);
    }
}

// Which drives a catalog holds, and in what order.
TEST(DriveCatalogBuild, ConnectedFirstThenAwayHiddenLeftOut)
{
    // This drive has two names to be found by: the id "disk6", and a known key made of "usb:" and
    // the second argument. The case that hides by key relies on the two being different.
    const auto travel = usbDrive("disk6", "0781:5581:64000000000", Tier::healthy);
    const auto own = internalSSD();
    const auto backup = drive("Backup");
    const auto archive = drive("Archive");
    const auto zeta = drive("Zeta");
    const auto alpha = drive("Alpha");

    struct Case {
        const char* name;
        std::vector<DriveSummary> published;
        std::vector<std::pair<DriveSummary, Support::Date>> known;
        std::vector<std::string> hidden;
        std::vector<std::string> expected;
    };
    // In the last case Archive leads because it was seen 30 minutes ago, against an hour for the
    // others. Alpha and Zeta share a time, so only there does the name decide.
    const std::vector<Case> cases{
        {"internal SSD first though listed later", {backup, own}, {}, {}, {"Internal SSD", "Backup"}},
        {"a known drive that is connected is listed once",
         {backup},
         {{backup, noon() - 24h}, {archive, noon() - 1h}},
         {},
         {"Backup", "Archive (away)"}},
        {"hidden by id", {backup, archive}, {}, {"Archive"}, {"Backup"}},
        {"hidden by the known key, connected and away",
         {travel},
         {{travel, noon() - 1h}, {archive, noon() - 1h}},
         {"usb:0781:5581:64000000000"},
         {"Archive (away)"}},
        {"away drives seen together sort by name",
         {},
         {{zeta, noon() - 1h}, {alpha, noon() - 1h}, {archive, noon() - 30min}},
         {},
         {"Archive (away)", "Alpha (away)", "Zeta (away)"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        std::map<std::string, KnownDrives::Entry> known;
        // Entries are filed under the drive's known key, as build expects. Two drives with one key
        // would overwrite each other in this map, so the cases use distinct keys.
        for (const auto& [each, seen] : test.known) known[each.knownKey()] = KnownDrives::Entry{each, seen};
        const auto catalog = DriveCatalog::build(SharedState{noon(), test.published}, known, test.hidden, noon());
        auto expected = test.expected;
        if (test.published.empty()) {
            // Without a state, the same drives but none connected.
            const auto away = DriveCatalog::build(std::nullopt, known, test.hidden, noon());
            EXPECT_FALSE(away.live);
            EXPECT_EQ(names(away.items), expected);
        }
        EXPECT_EQ(names(catalog.items), expected);
        for (const auto& item : catalog.items) {
            if (item.connected) {
                // A connected drive takes the date of the state as its check time, even when it is
                // also remembered with an older one, as Backup is in the second case.
                EXPECT_EQ(item.checked, noon());
            }
        }
    }

    // An entry remembered under a connected drive's key stands for that
    // drive, whatever its record says: the standard reader does not even
    // read it.
    const std::map<std::string, KnownDrives::Entry> misfiled{{backup.knownKey(), KnownDrives::Entry{archive, noon()}}};
    EXPECT_EQ(names(DriveCatalog::build(SharedState{noon(), {backup}}, misfiled, {}, noon()).items),
              (std::vector<std::string>{"Backup"}));
}

// A drive remembered from another day is not taken for the drives attached
// now that share its key and serial: it is listed away, each of them
// connected once, and the id they share names all of them (so acts on none).
TEST(DriveCatalogBuild, ADriveThatSharesItsKeyWithAttachedOnesIsListedAway)
{
    // Makes drives that agree in id and known key and differ only in name and in the port at the
    // front of usbKey. That port is all that separates one from another besides the name.
    const auto inPort = [](std::string name, std::string port) {
        auto made = usbDrive("2213E5ABCDEF", "174C:1153:1000204886016", Tier::healthy);
        made.name = std::move(name);
        made.usbKey = port + "-1000204886016";
        return made;
    };
    const auto scanned = inPort("CT1000", "564049465049088");
    const std::vector<DriveSummary> tested{inPort("T4", "34668544"), inPort("T5", "34734080"), inPort("T6", "34799616")};
    // The order of the merges matters: the drive from the day before goes in first, then the three
    // attached ones. Its record has to survive the second merge although they share its key, or
    // there would be nothing left to list as away.
    const auto known = KnownDrives{}.merging({scanned}, noon() - 24h).merging(tested, noon()).entries;
    const auto catalog = DriveCatalog::build(SharedState{noon(), tested}, known, {}, noon());
    EXPECT_EQ(names(catalog.items), (std::vector<std::string>{"T4", "T5", "T6", "CT1000 (away)"}));
    // Three attached drives and the one away make 4. The shared key below finds the same number,
    // so neither word can single out one drive.
    EXPECT_EQ(catalog.named("2213E5ABCDEF").size(), 4u);
    EXPECT_EQ(catalog.named("usb:174C:1153:1000204886016").size(), 4u);
}

// With Pelloran closed (no fresh state), the computer's own disk is still in
// the computer: never away, whether it is a Mac's internal SSD or the Linux
// disk that holds the root file system. The one seen last stands for it.
TEST(DriveCatalogBuild, WithoutAStateTheComputersOwnDiskIsStillConnected)
{
    auto root = drive("S3Z9NB0K123456", DriveSummary::Kind::other);
    root.name = "Samsung SSD 860";
    root.isInternal = true;
    root.systemDisk = true;
    // Copied after the flags are set, so both records claim to be the system disk. Only the time
    // each was last seen tells the current one from the replaced one.
    auto formerRoot = root;
    formerRoot.id = "WD-WCC4N0000000";
    formerRoot.name = "Old root disk";
    const auto archive = drive("Archive");
    struct Case {
        const char* name;
        std::vector<std::pair<DriveSummary, Support::Date>> known;
        std::vector<std::string> expected;
    };
    // In the third case both disks qualify as the computer's own. The one seen 3 hours ago wins
    // over the one seen 48 hours ago, which is listed as away.
    const std::vector<Case> cases{
        {"a Mac's internal SSD", {{archive, noon() - 1h}, {internalSSD(), noon() - 3h}},
         {"Internal SSD", "Archive (away)"}},
        {"the disk holding the root file system", {{archive, noon() - 1h}, {root, noon() - 3h}},
         {"Samsung SSD 860", "Archive (away)"}},
        {"a replaced root disk stays away", {{formerRoot, noon() - 48h}, {root, noon() - 3h}},
         {"Samsung SSD 860", "Old root disk (away)"}},
        {"no own disk remembered", {{archive, noon() - 1h}}, {"Archive (away)"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        std::map<std::string, KnownDrives::Entry> known;
        for (const auto& [each, seen] : test.known) known[each.knownKey()] = KnownDrives::Entry{each, seen};
        const auto closed = DriveCatalog::build(std::nullopt, known, {}, noon());
        EXPECT_FALSE(closed.live);
        EXPECT_EQ(names(closed.items), test.expected);
        // Connected here is an inference from the memory, not a new observation, so the check time
        // must stay at 3 hours ago and not move to now. The case without an own disk starts with
        // an away item and skips this.
        if (!closed.items.empty() && closed.items.front().connected) {
            EXPECT_EQ(closed.items.front().checked, noon() - 3h) << "as last checked";
        }
    }
}

// Finding drives: by key or id, by typed text, and the ones needing attention.
TEST(DriveCatalogLookups, FindMatchAndAttention)
{
    auto travel = usbDrive("disk6", "0781:5581:64000000000", Tier::watch);
    travel.name = "Travel";
    auto photos = drive("Photos", DriveSummary::Kind::thunderbolt, Tier::healthy);
    photos.model = "Samsung T7";
    photos.volumeName = "Lightroom";
    auto stick = drive("Stick", DriveSummary::Kind::other, Tier::healthy);
    stick.model = "Generic Flash";
    const auto failing = drive("Old", DriveSummary::Kind::thunderbolt, Tier::failing);
    auto straße = drive("Straße", DriveSummary::Kind::sdCard, Tier::limited);

    // Old is only remembered and never published, so it is away in the live catalog and the only
    // drive in the stale one.
    std::map<std::string, KnownDrives::Entry> known{{failing.knownKey(), {failing, noon() - 2h}}};
    const auto live = DriveCatalog::build(SharedState{noon(), {travel, photos, stick, straße}}, known, {}, noon());

    // A lookup by item accepts the known key or the id, and it finds away drives as well.
    EXPECT_EQ(live.item("usb:0781:5581:64000000000")->drive.name, "Travel");
    EXPECT_EQ(live.item("disk6")->drive.name, "Travel");
    EXPECT_FALSE(live.item("Travel").has_value()) << "a name is no key";
    EXPECT_EQ(live.item("Old")->connected, false);

    struct Case {
        const char* text;
        std::vector<std::string> expected;
    };
    // Typed text is trimmed and compared without regard to case, against more than the name:
    // "samsung" is found in a model, "LIGHTROOM" in a volume name, "usb" and "external" in the
    // words for the connection. "STRASSE" finds "Straße" only if ß is folded to ss, which simple
    // lowercasing does not do. Text that is blank after trimming matches the whole catalog, in
    // catalog order.
    for (const auto& [typed, expected] : std::vector<Case>{
             {"  usb \n", {"Travel"}},
             {"samsung", {"Photos"}},
             {"LIGHTROOM", {"Photos"}},
             {"external", {"Stick"}},
             {"STRASSE", {"Straße"}},
             {"nothing like it", {}},
             {" \n ", {"Travel", "Photos", "Stick", "Straße", "Old (away)"}},
             {"", {"Travel", "Photos", "Stick", "Straße", "Old (away)"}},
         }) {
        EXPECT_EQ(names(live.matching(typed)), expected) << "“" << typed << "”";
    }

    // Travel is at Watch and counts. Straße is limited, which means its health is not known, and
    // it does not count.
    EXPECT_EQ(names(live.needingAttention()), (std::vector<std::string>{"Travel"})) << "live: the away drive is left out";
    const auto stale = DriveCatalog::build(std::nullopt, known, {}, noon());
    // Without a state nothing can be said about what is attached now, so the remembered tier of an
    // away drive counts after all.
    EXPECT_EQ(names(stale.needingAttention()), (std::vector<std::string>{"Old (away)"}));
}

// The standard readers see what the application's publishing step wrote,
// hidden drives left out, and leave the files as they are; with no
// application listening, a refresh request only costs the wait.
TEST(DriveCatalogSources, ReadTheFilesTheApplicationPublishes)
{
    TestSupport::TemporaryFolder home;
    // The variable has to be set before anything is published or read, since it sends both sides
    // to the temporary folder and keeps the user's own files out of the test.
    TestSupport::ScopedEnvironment moved{"PELLORAN_HOME", home.path().string()};
    Support::ManualClock clock{noon()};
    auto travel = usbDrive("disk6", "0781:5581:64000000000", Tier::healthy);
    travel.name = "Travel";
    const auto backup = drive("Backup");
    const auto secret = drive("Secret");
    // Two rounds are needed. The first puts Travel into the memory; the second, with Backup alone,
    // replaces the state, so Travel is remembered but no longer attached. Secret is hidden in both
    // and must appear nowhere.
    SharedFiles::publish({backup, travel, secret}, {"Secret"}, {}, noon() - 2h);
    SharedFiles::publish({backup}, {"Secret"}, {}, noon() - 1min);
    const auto container = home.path() / "data" / "group";
    // Taken after publishing and before loading, so the comparison below catches a reader that
    // rewrites the file.
    const auto before = TestSupport::readFile(container / "known-drives.json");

    const auto sources = DriveCatalog::Sources::standard(clock);
    const auto catalog = DriveCatalog::load(sources, false);
    EXPECT_TRUE(catalog.live);
    EXPECT_EQ(names(catalog.items), (std::vector<std::string>{"Backup", "Travel (away)"}));
    EXPECT_EQ(TestSupport::readFile(container / "known-drives.json"), before);

    const auto refreshed = DriveCatalog::load(sources, true);
    // The first load found a fresh state and did not sleep, so the whole 10 s belong to this
    // request. The state is then 70 s old, far below the limit of 4200 s.
    EXPECT_EQ(clock.now(), noon() + 10s) << "nobody answered: the whole wait";
    EXPECT_TRUE(refreshed.live) << "the state read after asking is still fresh";

    std::filesystem::remove(container / "shared-state.json");
    // A missing state and an unreadable memory must end in an empty catalog that is not live, not
    // in an exception.
    TestSupport::writeFile(container / "known-drives.json", "{ not json");
    const auto empty = DriveCatalog::load(sources, false);
    EXPECT_FALSE(empty.live);
    EXPECT_TRUE(empty.items.empty());
}
