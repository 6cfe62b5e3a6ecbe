/*
 * Exercises the files the application shares through its app-group folder: the snapshot of the
 * current drives, the record of known drives and the list of hidden ones. Each test runs in a
 * folder of its own, writes or publishes at chosen times, then reads the files back from disk.
 * Together they fix which file is rewritten when, what survives a drive's absence, and that known
 * or hidden content which cannot be read is moved aside before anything takes its place.
 */
#include "Pelloran/rules/model/HiddenDrives.h"
#include "Pelloran/rules/model/KnownDrives.h"
#include "Pelloran/rules/model/SharedFiles.h"
#include "Pelloran/rules/model/SharedState.h"
#include "ReadingSamples.h"
#include "SampleRecords.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <sys/stat.h>

using namespace Pelloran;
using namespace ReadingSamples;
namespace fs = std::filesystem;
using Kind = DriveSummary::Kind;
using Support::JsonFile::LoadState;

namespace {

// Every app-group file of a test lives under its own PELLORAN_HOME.
class AppGroupFiles : public ::testing::Test {
protected:
    // The order of these members matters: the environment value and the container path are both
    // made from home, and members are initialised as declared. Destruction runs the other way, so
    // the folder goes last.
    TestSupport::TemporaryFolder home;
    TestSupport::ScopedEnvironment moved{"PELLORAN_HOME", home.path().string()};
    fs::path container = home / "data" / "group";

    fs::path file(const char* name) const { return container / name; }

    // A missing container means nothing was set aside; directory_iterator would throw on it. The
    // order of the paths is unspecified, so the tests check for a single one before they take the
    // first.
    std::vector<fs::path> setAside(const std::string& name) const
    {
        std::vector<fs::path> found;
        if (!fs::exists(container)) return found;
        for (const auto& entry : fs::directory_iterator(container)) {
            if (entry.path().filename().string().starts_with(name + ".unreadable-")) found.push_back(entry.path());
        }
        return found;
    }
};

// Dates lose their fraction when written, so expected times are cut the same way before they are
// compared with what was read back.
Support::Date wholeSeconds(Support::Date date) { return std::chrono::floor<std::chrono::seconds>(date); }

} // namespace

TEST_F(AppGroupFiles, TheContainerIsAPrivateFolderOfThisUser)
{
    // Asking for a file's place also makes the container: nothing else in the test has created the
    // folder that stat finds below.
    const auto url = appGroupFileURL("shared-state.json");
    ASSERT_TRUE(url);
    EXPECT_EQ(*url, container / "shared-state.json");
    struct stat info {};
    ASSERT_EQ(::stat(container.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, ::getuid());

    for (const char* name : {"", ".", "..", "a/b", "../shared-state.json"}) EXPECT_FALSE(appGroupFileURL(name)) << name;

    // A link in the container's place is refused, and with it every file.
    fs::remove_all(container);
    // The folder the link leads to; it must still be empty after the write and the removal.
    TestSupport::TemporaryFolder elsewhere;
    fs::create_directory_symlink(elsewhere.path(), container);
    EXPECT_FALSE(appGroupFileURL("shared-state.json"));
    // So writing and removing do nothing, and do not fail.
    EXPECT_TRUE((SharedState{now, {}}).write(appGroupFileURL("shared-state.json")).ok());
    removeSharedStateFile(appGroupFileURL("shared-state.json"));
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

TEST_F(AppGroupFiles, TheSnapshotRoundTripsToTheWholeSecond)
{
    // The 750 ms would show a date rounded up: 12:00:00.750 has to be written as 12:00:00 and not
    // 12:00:01.
    const SharedState state{now + std::chrono::milliseconds(750),
                            {SampleRecords::fullSummary(), SampleRecords::minimalSummary()}};
    const auto url = appGroupFileURL("shared-state.json");
    ASSERT_TRUE(state.write(url).ok());
    const auto text = TestSupport::readFile(*url);
    EXPECT_EQ(text.find('\n'), std::string::npos); // compact
    EXPECT_EQ(nlohmann::json::parse(text)["date"], "2026-12-13T12:00:00Z");
    struct stat info {};
    ASSERT_EQ(::stat(url->c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const auto back = SharedState::read(url);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->date, now);
    EXPECT_EQ(back->drives, state.drives);

    // Readers treat what they cannot use as absent, and leave the file alone.
    for (const char* broken : {"{", R"({"date":"2026-12-13T12:00:00Z"})", R"({"version":2,"date":"2026-12-13T12:00:00Z","drives":[]})",
                               R"({"date":"2026-12-13T12:00:00Z","drives":[{"id":"x"}]})"}) {
        // In turn: unfinished JSON, no drives, a newer version, and a drive with nothing but an
        // id. The last shows that one bad drive refuses the whole snapshot, unlike the known
        // drives, where a bad entry is skipped alone.
        TestSupport::writeFile(*url, broken);
        EXPECT_FALSE(SharedState::read(url)) << broken;
        EXPECT_EQ(TestSupport::readFile(*url), broken);
    }
    EXPECT_FALSE(SharedState::read(std::nullopt));
    EXPECT_TRUE((SharedState{now, {}}).write(std::nullopt).ok()); // no place: nothing done, no failure

    removeSharedStateFile(url);
    EXPECT_FALSE(fs::exists(*url));
    removeSharedStateFile(url); // a missing file is no error
}


TEST_F(AppGroupFiles, PublishingWritesTheThreeFilesAndTheHiddenListOnlyWhenItChanged)
{
    const DriveSummary internal = drive("S4EWNX0R123456", Kind::internalSSD);
    const DriveSummary usb = usbDrive("S5STNF0T812345X", "336592896-4000787030016", "174C:55AA:4000787030016");
    // The drive is hidden by its place key, not by its serial, so publish has to find which drive
    // the key belongs to.
    const std::vector<std::string> hidden{"336592896-4000787030016"};

    const auto first = Pelloran::SharedFiles::publish({internal, usb}, hidden, {}, now);
    EXPECT_TRUE(first.hiddenWritten);
    const auto state = SharedState::read(file("shared-state.json"));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->drives, std::vector<DriveSummary>{internal}); // the hidden drive is left out
    ASSERT_EQ(first.known.entries.size(), 1u);
    EXPECT_TRUE(first.known.entries.count("S4EWNX0R123456"));
    const auto hiddenText = TestSupport::readFile(file("hidden-drives.json"));
    // One key given, four written: the list also gets the drive's serial, its USB signature with a
    // prefix, and that signature joined with the place, so the drive can be matched under its
    // other names too.
    EXPECT_EQ(nlohmann::json::parse(hiddenText)["keys"],
              nlohmann::json({"336592896-4000787030016", "S5STNF0T812345X", "usb:174C:55AA:4000787030016",
                              "usb:174C:55AA:4000787030016 336592896-4000787030016"}));

    // Again with no change: the hidden list is not written again.
    fs::last_write_time(file("hidden-drives.json"), fs::last_write_time(file("hidden-drives.json")) - std::chrono::hours(1));
    // Read back after the file was dated an hour earlier: a rewrite would bring the time near the
    // present, which shows even where the file system keeps coarse times.
    const auto stamp = fs::last_write_time(file("hidden-drives.json"));
    EXPECT_FALSE(Pelloran::SharedFiles::publish({internal, usb}, hidden, {}, now + std::chrono::minutes(5)).hiddenWritten);
    EXPECT_EQ(fs::last_write_time(file("hidden-drives.json")), stamp);
    const auto known = KnownDrives::load(file("known-drives.json"), now);
    ASSERT_TRUE(known.value);
    // The same call that left the hidden list alone has written the known drives, since the time
    // last seen moved on by five minutes.
    EXPECT_EQ(known.value->known.entries.at("S4EWNX0R123456").lastSeen, wholeSeconds(now + std::chrono::minutes(5)));

    // Unhiding changes the list; a drive no longer attached stays known.
    EXPECT_TRUE(Pelloran::SharedFiles::publish({usb}, {}, {}, now + std::chrono::minutes(10)).hiddenWritten);
    const auto later = KnownDrives::load(file("known-drives.json"), now);
    // The internal drive from the earlier publishes, absent this time, and the USB drive, which is
    // now shown and so becomes known.
    EXPECT_EQ(later.value->known.entries.size(), 2u);

    // At quit the snapshot goes; the other two stay.
    Pelloran::SharedFiles::removeSnapshot();
    EXPECT_FALSE(fs::exists(file("shared-state.json")));
    EXPECT_TRUE(fs::exists(file("known-drives.json")));
    EXPECT_TRUE(fs::exists(file("hidden-drives.json")));
}

// Three identical enclosures of one kind and size: the third, read limited
// until it is handed over, is checked and does not come back. Its record
// takes the check's verdict, score and serial, so the widget and the
// command-line front still have them once the app has quit; it keeps when
// the drive was last seen, however often the app publishes while it is away,
// and the records of the other two stay as they were.
TEST_F(AppGroupFiles, AnAwayDriveKeepsWhatItsCheckReadAndWhenItWasLastSeen)
{
    const std::string signature = "152D:0578:4000787030016";
    const auto enclosure = [&](std::string id, std::string place) {
        DriveSummary summary = usbDrive(std::move(id), std::move(place), signature);
        // Reads summary.id because the parameter was moved from on the line above. The three ids
        // used here begin with disk, so each drive's id is its device name and no serial is on
        // record yet.
        summary.bsdName = summary.id.starts_with("disk") ? summary.id : "disk11";
        summary.model = "WDC WD40EFRX-68N32N0";
        summary.tier = Tier::limited;
        summary.score.reset();
        return summary;
    };
    const DriveSummary first = enclosure("disk7", "1-4000787030016");
    const DriveSummary second = enclosure("disk10", "2-4000787030016");
    const DriveSummary third = enclosure("disk11", "3-4000787030016");
    (void)Pelloran::SharedFiles::publish({first, second, third}, {}, {}, now);

    // Only id, tier and score differ from the third drive. The USB key and signature stay, which
    // leaves publish something by which to match the new id to the record already on file; without
    // a match there would be four records.
    DriveSummary checked = third; // as the hand-over's report lists it
    checked.id = "WD-WCC7K1234567";
    checked.tier = Tier::failing;
    checked.score = 20;
    // The drive is named here by its USB key and is passed in the list of drives as well: its
    // figures are taken over, but its last-seen time is not moved.
    const std::set<std::string> away{*third.usbKey};
    // Repeated so that a time creeping forward with each publish would show: the away drive must
    // still say minute 0 when the others say minute 70.
    for (const int minutes : {2, 12, 70}) {
        (void)Pelloran::SharedFiles::publish({first, second, checked}, {}, away, now + std::chrono::minutes(minutes));
    }
    Pelloran::SharedFiles::removeSnapshot();

    const auto loaded = KnownDrives::load(file("known-drives.json"), now);
    ASSERT_TRUE(loaded.value);
    const auto& entries = loaded.value->known.entries;
    ASSERT_EQ(entries.size(), 3u) << "one record for each drive, none twice";
    const auto record = KnownDrives::named(entries, "WD-WCC7K1234567");
    ASSERT_TRUE(record) << "the serial the check read names the record";
    EXPECT_EQ(record->drive.tier, Tier::failing);
    EXPECT_EQ(record->drive.score, std::optional<std::int64_t>(20));
    EXPECT_EQ(record->drive.usbKey, third.usbKey);
    EXPECT_EQ(record->lastSeen, wholeSeconds(now)) << "when it was last seen, not when the app last published";
    // The same record has to answer to its place as well as to its serial, so a caller who knows
    // only the place still gets the check's result.
    const auto byPlace = KnownDrives::named(entries, SameDrive::placeKey(third));
    ASSERT_TRUE(byPlace);
    EXPECT_EQ(byPlace->drive.id, "WD-WCC7K1234567");
    for (const auto* other : {&first, &second}) {
        const auto kept = KnownDrives::named(entries, SameDrive::placeKey(*other));
        ASSERT_TRUE(kept) << other->id;
        EXPECT_EQ(kept->drive, *other);
        EXPECT_EQ(kept->lastSeen, wholeSeconds(now + std::chrono::minutes(70))) << other->id;
    }

    // Back and seen again: the drive is seen now.
    (void)Pelloran::SharedFiles::publish({first, second, checked}, {}, {}, now + std::chrono::minutes(80));
    const auto back = KnownDrives::load(file("known-drives.json"), now);
    ASSERT_TRUE(back.value);
    EXPECT_EQ(back.value->known.entries.size(), 3u);
    EXPECT_EQ(KnownDrives::named(back.value->known.entries, "WD-WCC7K1234567")->lastSeen,
              wholeSeconds(now + std::chrono::minutes(80)));
}

TEST_F(AppGroupFiles, KnownAndHiddenFilesRoundTrip)
{
    KnownDrives known;
    // Keys are set by hand and the two times differ, so the comparison after loading covers keys
    // and dates, with a sparse record as well as a full one.
    known.entries["S5STNF0T812345X"] = {SampleRecords::fullSummary(), daysAgo(2)};
    known.entries["name:Holiday:63864569856"] = {SampleRecords::minimalSummary(), now};
    ASSERT_TRUE(known.write(file("known-drives.json")).ok());
    const auto loaded = KnownDrives::load(file("known-drives.json"), now);
    ASSERT_EQ(loaded.state, LoadState::loaded);
    EXPECT_EQ(loaded.value->known, known);
    EXPECT_EQ(loaded.value->skipped, 0u);

    const HiddenDrives hidden{{"a", "b"}};
    ASSERT_TRUE(hidden.write(file("hidden-drives.json")).ok());
    const auto back = HiddenDrives::load(file("hidden-drives.json"), now);
    ASSERT_EQ(back.state, LoadState::loaded);
    EXPECT_EQ(back.value->hidden, hidden);
    EXPECT_EQ(KnownDrives::load(file("missing.json"), now).state, LoadState::missing);
}

TEST_F(AppGroupFiles, ABadEntryIsSkippedAndTheOldFileSetAsideBeforeItIsReplaced)
{
    fs::create_directories(container);
    // S1 reads, S2 gets a drive record with only an id, and S3 a good drive but a last-seen text
    // that is no date. That makes one entry and two skipped.
    nlohmann::json document = KnownDrives{{{"S1", {drive("S1", Kind::usb), daysAgo(1)}}}}.toJson();
    document["entries"]["S2"] = {{"drive", {{"id", "S2"}}}, {"lastSeen", "2026-12-12T12:00:00Z"}};
    document["entries"]["S3"] = {{"drive", drive("S3", Kind::usb).toJson()}, {"lastSeen", "yesterday"}};
    const std::string text = document.dump();
    TestSupport::writeFile(file("known-drives.json"), text);

    const auto decoded = KnownDrives::fromJson(document);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded->known.entries.size(), 1u);
    EXPECT_EQ(decoded->skipped, 2u);

    // Writing the merge would lose S2 and S3, so the old file is moved aside first, byte for byte,
    // and the new one holds S1 and S4.
    const auto merged = KnownDrives::publish(file("known-drives.json"), {drive("S4", Kind::usb)}, now);
    EXPECT_EQ(merged.entries.size(), 2u); // S1 kept, S4 added
    ASSERT_EQ(setAside("known-drives.json").size(), 1u);
    EXPECT_EQ(TestSupport::readFile(setAside("known-drives.json")[0]), text);
    EXPECT_EQ(KnownDrives::load(file("known-drives.json"), now).value->known, merged);

    // Hidden keys that are not text: the same.
    TestSupport::writeFile(file("hidden-drives.json"), R"({"keys":["S1",7,null,"S9"]})");
    const auto hidden = HiddenDrives::load(file("hidden-drives.json"), now);
    ASSERT_TRUE(hidden.value);
    EXPECT_EQ(hidden.value->hidden.keys, (std::vector<std::string>{"S1", "S9"}));
    EXPECT_EQ(hidden.value->skipped, 2u);
    // Even when the readable keys are the new list, the file is rewritten (after it is set aside).
    EXPECT_TRUE(HiddenDrives::publish(file("hidden-drives.json"), {"S1", "S9"}, {}, {}, now));
    // The keys alone gave no reason to write; the two skipped values did, and after the rewrite
    // none is left.
    EXPECT_EQ(setAside("hidden-drives.json").size(), 1u);
    EXPECT_EQ(HiddenDrives::load(file("hidden-drives.json"), now).value->skipped, 0u);
}

TEST_F(AppGroupFiles, UnreadableAndNewerFilesAreMovedAsideAndNeverWrittenOver)
{
    struct Case {
        const char* name;
        const char* file;
        std::string text;
    };
    const std::vector<Case> cases{
        {"known drives, broken", "known-drives.json", "{\"entries\":"},
        {"known drives, newer", "known-drives.json", R"({"version":2,"entries":{}})"},
        {"known drives, no entries", "known-drives.json", R"({"version":1})"},
        {"known drives, a list of entries", "known-drives.json", R"({"entries":[]})"},
        {"hidden drives, broken", "hidden-drives.json", "[\"S1\""},
        {"hidden drives, newer", "hidden-drives.json", R"({"version":3,"keys":["S1"]})"},
        {"hidden drives, keys not a list", "hidden-drives.json", R"({"keys":"S1"})"},
    };
    for (const auto& c : cases) {
        // Starting from an empty container keeps the count of set-aside files to this case; one
        // left by an earlier row would make it two.
        fs::remove_all(container);
        fs::create_directories(container);
        TestSupport::writeFile(file(c.file), c.text);
        // The drive is hidden by its own id, so the hidden list has a key to hold, while the known
        // drives get a new file even though no shown drive is there to record.
        Pelloran::SharedFiles::publish({drive("S1", Kind::usb)}, {"S1"}, {}, now);
        ASSERT_EQ(setAside(c.file).size(), 1u) << c.name;
        EXPECT_EQ(TestSupport::readFile(setAside(c.file)[0]), c.text) << c.name;
        // A new file took its place.
        const bool fresh = std::string(c.file) == "known-drives.json"
                               ? KnownDrives::load(file(c.file), now).state == LoadState::loaded
                               : HiddenDrives::load(file(c.file), now).state == LoadState::loaded;
        EXPECT_TRUE(fresh) << c.name;
    }

    // When the old file cannot be moved aside, nothing is written over it.
    if (::geteuid() == 0) return; // root renames in any folder
    fs::remove_all(container);
    fs::create_directories(container);
    TestSupport::writeFile(file("known-drives.json"), "broken");
    TestSupport::writeFile(file("hidden-drives.json"), "broken too");
    // Without write permission on the folder its files can still be read, but nothing in it can be
    // renamed or created. An existing file could even so be opened and overwritten in place, which
    // is why the old texts are compared at the end.
    ASSERT_EQ(::chmod(container.c_str(), 0500), 0);
    // S1 is shown, S2 hidden: the known drives are merged with the shown one.
    const auto published =
        Pelloran::SharedFiles::publish({drive("S1", Kind::usb), drive("S2", Kind::usb)}, {"S2"}, {}, now);
    // Restored before the checks: a fatal one leaves the function at once, and the folder could
    // then not be emptied afterwards.
    ASSERT_EQ(::chmod(container.c_str(), 0700), 0);
    EXPECT_FALSE(published.hiddenWritten);
    // S2 is hidden and the unreadable file gives nothing to merge, which leaves S1.
    ASSERT_EQ(published.known.entries.size(), 1u) << "the merge is kept in memory";
    EXPECT_EQ(published.known.entries.begin()->second.drive.id, "S1");
    EXPECT_EQ(TestSupport::readFile(file("known-drives.json")), "broken");
    EXPECT_EQ(TestSupport::readFile(file("hidden-drives.json")), "broken too");
}
