#include "Pelloran/rules/model/HiddenDrives.h"
#include "Pelloran/rules/model/KnownDrives.h"
#include "Pelloran/rules/model/SharedState.h"
#include "ReadingSamples.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace Pelloran;
using namespace ReadingSamples;
using Kind = DriveSummary::Kind;
TEST(KnownDrives, KeysOfDrives)
{
    DriveSummary sdCard = drive("disk7", Kind::sdCard);
    sdCard.bsdName = "disk7";
    sdCard.name = "Backup";
    sdCard.capacityBytes = 63'864'569'856;
    DriveSummary odd = sdCard;
    odd.capacityBytes = -1;
    struct Case {
        DriveSummary drive;
        std::string key;
    };
    const std::vector<Case> cases{
        {usbDrive("S1", "336592896-4000787030016", "1A2B:3C4D:4000787030016"), "usb:1A2B:3C4D:4000787030016"},
        {usbDrive("S1", "336592896-4000787030016", std::nullopt), "S1"},
        {usbDrive("disk6", "336592896-4000787030016", std::nullopt), "name:Samsung T7:1000204886016"},
        {drive("S4EWNX0R123456", Kind::internalSSD), "S4EWNX0R123456"},
        {sdCard, "name:Backup:63864569856"},
        {odd, "name:Backup:-1"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.drive.knownKey(), c.key);
    // A signature counts only for a USB drive.
    DriveSummary internal = drive("disk0", Kind::internalSSD);
    internal.bsdName = "disk0";
    internal.usbSignature = "1A2B:3C4D:1";
    EXPECT_EQ(internal.knownKey(), "name:Samsung T7:1000204886016");
}

// A drive named by a placeholder of the app's ("Internal drive": a Linux
// virtio disk without a model) keeps one key whichever language named it, so
// the widget's chosen drive and the hidden list follow it across a change of
// language. Names of the drive's own (a model, a label) stay as they are.
TEST(KnownDrives, KeysDoNotDependOnTheDisplayLanguage)
{
    DriveSummary disk = drive("vda", Kind::other);
    disk.bsdName = "vda";
    disk.capacityBytes = 274'877'906'944;
    struct Case {
        std::string name;
        std::string key;
    };
    const Case cases[] = {
        {"Internal drive", "name:Internal drive:274877906944"},
        {"Internes Laufwerk", "name:Internal drive:274877906944"},
        {"Externes Laufwerk", "name:External drive:274877906944"},
        {"SD-Karte", "name:SD card:274877906944"},
        {"Laufwerk", "name:Laufwerk:274877906944"},
        {"debian", "name:debian:274877906944"},
    };
    for (const auto& c : cases) {
        disk.name = c.name;
        EXPECT_EQ(disk.knownKey(), c.key) << c.name;
        const TestSupport::ScopedLocale german("de_DE");
        EXPECT_EQ(disk.knownKey(), c.key) << c.name << ", in German";
    }
}

TEST(KnownDrives, Merging)
{
    // 40 old entries of different ages and 3 drives now: 32 stay, the 3 among them.
    KnownDrives old;
    for (int i = 0; i < 40; ++i) {
        old.entries["old" + std::to_string(i)] = {drive("old" + std::to_string(i), Kind::usb), daysAgo(1 + i)};
    }
    const std::vector<DriveSummary> current{drive("A", Kind::usb), drive("B", Kind::usb), drive("C", Kind::usb)};
    const auto merged = old.merging(current, now);
    ASSERT_EQ(merged.entries.size(), 32u);
    for (const char* key : {"A", "B", "C"}) {
        ASSERT_TRUE(merged.entries.count(key)) << key;
        EXPECT_EQ(merged.entries.at(key).lastSeen, now);
    }
    EXPECT_TRUE(merged.entries.count("old0"));   // the most recent old ones stay
    EXPECT_TRUE(merged.entries.count("old28"));
    EXPECT_FALSE(merged.entries.count("old29")); // the oldest go
    EXPECT_EQ(old.entries.size(), 40u);          // the receiver is not changed

    struct Case {
        const char* name;
        Support::Date lastSeen;
        bool stays;
    };
    const std::vector<Case> cases{
        {"179 days ago", daysAgo(179), true},
        {"exactly 180 days ago", secondsAgo(KnownDrives::keepSeconds), false},
        {"a second short of 180 days", secondsAgo(KnownDrives::keepSeconds - 1), true},
        {"after now", daysAgo(-3), true},
    };
    for (const auto& c : cases) {
        KnownDrives known;
        known.entries["X"] = {drive("X", Kind::usb), c.lastSeen};
        EXPECT_EQ(known.merging({}, now).entries.count("X") == 1, c.stays) << c.name;
    }

    // Two drives of one key: the later wins.
    DriveSummary first = drive("K", Kind::usb);
    DriveSummary second = first;
    second.name = "Later";
    EXPECT_EQ(KnownDrives{}.merging({first, second}, now).entries.at("K").drive.name, "Later");
}

// Identical drives in identical enclosures share a known key, and in these
// machines one serial too. No drive is forgotten because others share its
// key or id; a drive seen again in its place, or one whose id names it
// alone, is not kept twice.
TEST(KnownDrives, DrivesThatShareAKeyAreEachKept)
{
    const std::string key = "usb:174C:1153:1000204886016";
    const auto inPort = [](std::string name, std::string port, std::string id = "2213E5ABCDEF") {
        auto made = usbDrive(std::move(id), port + "-1000204886016", "174C:1153:1000204886016");
        made.name = std::move(name);
        made.bsdName = "disk" + std::to_string(made.name.size());
        return made;
    };
    const auto scanned = inPort("CT1000", "564049465049088");
    const std::vector<DriveSummary> tested{inPort("T4", "34668544"), inPort("T5", "34734080"),
                                           inPort("T6", "34799616"), inPort("T7", "34865152")};
    const auto names = [](const KnownDrives& known) {
        std::vector<std::string> all;
        for (const auto& [slot, entry] : known.entries) all.push_back(entry.drive.name);
        std::sort(all.begin(), all.end());
        return all;
    };
    const std::vector<std::string> everyOne{"CT1000", "T4", "T5", "T6", "T7"};
    struct Step {
        const char* name;
        std::vector<DriveSummary> seen;
        std::vector<std::string> known;
        std::string atKey;
    };
    const Step steps[] = {
        {"the drive of the scan, alone", {scanned}, {"CT1000"}, "CT1000"},
        {"four more of its key and serial", tested, everyOne, "T4"},
        {"the four again", tested, everyOne, "T4"},
        {"the first again", {scanned}, everyOne, "CT1000"},
        {"the four in another order", {tested[3], tested[2], tested[1], tested[0]}, everyOne, "T7"},
    };
    KnownDrives known;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        known = known.merging(step.seen, now);
        EXPECT_EQ(names(known), step.known);
        ASSERT_TRUE(known.entries.count(key));
        EXPECT_EQ(known.entries.at(key).drive.name, step.atKey);
    }

    // One drive each, seen again elsewhere: still one record.
    const struct {
        const char* name;
        DriveSummary before;
        DriveSummary after;
    } moves[] = {
        {"an id of its own, another port", inPort("Solo", "1", "S5ST0001"), inPort("Solo", "2", "S5ST0001")},
        {"first read without its serial, then with it", inPort("Vault", "3", "disk5"), inPort("Vault", "3", "WD0001")},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.name);
        const auto merged = KnownDrives{}.merging({move.before}, now - std::chrono::hours(1)).merging({move.after}, now);
        ASSERT_EQ(merged.entries.size(), 1u);
        EXPECT_EQ(merged.entries.begin()->second.drive.id, move.after.id);
    }
}

// The key names an enclosure's kind and size, not the drive in it: a record
// of another drive (another model, or another serial where both are known)
// is kept beside the drive seen now, wherever either sat, in either order.
TEST(KnownDrives, AnotherDriveInAnEnclosureOfTheSameKeyIsKept)
{
    const auto inPort = [](std::string model, std::string port, std::string disk, std::string id = "") {
        auto made = usbDrive(id.empty() ? disk : id, port + "-1000204886016", "174C:1153:1000204886016");
        made.model = std::move(model);
        made.name = made.model;
        made.bsdName = std::move(disk);
        return made;
    };
    const struct {
        const char* name;
        DriveSummary first;
        DriveSummary then;
        bool oneDrive;
    } cases[] = {
        {"another model elsewhere, both known by the same BSD name", inPort("CT1000MX500SSD1", "5640", "disk6"),
         inPort("Samsung SSD 870 EVO 1TB", "3479", "disk6"), false},
        {"another model in the same port", inPort("CT1000MX500SSD1", "3466", "disk6"),
         inPort("Samsung SSD 870 EVO 1TB", "3466", "disk4"), false},
        {"another serial in the same port", inPort("PSSD T7", "3466", "disk4", "S1"), inPort("PSSD T7", "3466", "disk4", "S2"),
         false},
        {"one serial in two models", inPort("CT1000MX500SSD1", "5640", "disk6", "2213E5ABCDEF"),
         inPort("Samsung SSD 870 EVO 1TB", "3466", "disk4", "2213E5ABCDEF"), false},
        {"the same model in its port, its serial read once", inPort("PSSD T7", "3466", "disk4"),
         inPort("PSSD T7", "3466", "disk5", "S1"), true},
        {"the same model and serial in another port", inPort("PSSD T7", "3466", "disk4", "S1"),
         inPort("PSSD T7", "5640", "disk7", "S1"), true},
    };
    const auto models = [](const KnownDrives& known) {
        std::multiset<std::string> all;
        for (const auto& [slot, entry] : known.entries) all.insert(entry.drive.model + " " + entry.drive.id);
        return all;
    };
    for (const auto& c : cases) {
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reversed ? ", later drive first" : ""));
            const DriveSummary& first = reversed ? c.then : c.first;
            const DriveSummary& then = reversed ? c.first : c.then;
            auto known = KnownDrives{}.merging({first}, now - std::chrono::hours(2));
            known = known.merging({then}, now - std::chrono::hours(1));
            std::multiset<std::string> expected{then.model + " " + then.id};
            if (!c.oneDrive) expected.insert(first.model + " " + first.id);
            EXPECT_EQ(models(known), expected);
            EXPECT_EQ(known.entries.at(then.knownKey()).drive, then);
            // The first drive back, again: each record is its own drive's.
            known = known.merging({first}, now);
            if (!c.oneDrive) {
                EXPECT_EQ(models(known), expected);
            }
            EXPECT_EQ(known.entries.at(first.knownKey()).drive, first);
        }
    }
}

TEST(KnownDrives, HiddenKeys)
{
    const DriveSummary usb = usbDrive("S5STNF0T812345X", "336592896-4000787030016", "174C:55AA:4000787030016");
    const DriveSummary internal = drive("S4EWNX0R123456", Kind::internalSSD);
    struct Case {
        const char* name;
        std::vector<std::string> hidden;
        std::vector<std::string> keys;
    };
    const std::vector<Case> cases{
        {"nothing hidden", {}, {}},
        {"a USB drive hidden by its USB key",
         {"336592896-4000787030016"},
         {"336592896-4000787030016", "S5STNF0T812345X", "usb:174C:55AA:4000787030016",
          "usb:174C:55AA:4000787030016 336592896-4000787030016"}},
        {"the same drive hidden by its id", {"S5STNF0T812345X"},
         {"S5STNF0T812345X", "usb:174C:55AA:4000787030016", "usb:174C:55AA:4000787030016 336592896-4000787030016"}},
        {"texts of drives that are not attached stay", {"gone-drive"}, {"gone-drive"}},
        // A list kept from a build that let it be hidden still shows the computer's own disk.
        {"the internal SSD is never hidden", {"gone-drive", "S4EWNX0R123456"}, {"gone-drive"}},
        {"nor the disk a Linux computer runs from", {"vda", "name:Internal drive:274877906944"}, {}},
        // Kept from a build that hid by known key: the drive it names is shown, and readers show it too.
        {"a known key alone hides no drive shown", {"usb:174C:55AA:4000787030016"}, {}},
    };
    DriveSummary root = drive("vda", Kind::other);
    root.bsdName = "vda";
    root.name = "Internal drive";
    root.capacityBytes = 274'877'906'944;
    root.systemDisk = true;
    // An earlier copy of the same disk, from before it was marked, hides nothing either.
    DriveSummary earlier = root;
    earlier.systemDisk = false;
    for (const auto& c : cases) {
        EXPECT_EQ(HiddenDrives::keysFor(c.hidden, {usb, internal, root, earlier}), c.keys) << c.name;
    }
    const std::vector<DriveSummary> listed{usb, internal, root};
    const SameDrive same(listed);
    EXPECT_TRUE(HiddenDrives::isHidden(usb, {"336592896-4000787030016"}, same));
    EXPECT_TRUE(HiddenDrives::isHidden(usb, {"S5STNF0T812345X"}, same));
    EXPECT_FALSE(HiddenDrives::isHidden(internal, {"336592896-4000787030016"}, same));
    EXPECT_FALSE(HiddenDrives::isHidden(internal, {"S4EWNX0R123456"}, same));
    EXPECT_FALSE(HiddenDrives::isHidden(root, {"vda"}, same));
}

// A drive hidden while it was the only one of its serial is hidden under its
// row and its serial. An identical drive that reports the same serial,
// plugged in beside it, is another drive: the serial hid one of them, and
// only the row tells which. Alone, the serial names the drive wherever it is
// plugged in.
TEST(KnownDrives, ADriveReportingTheSerialOfAHiddenOneBesideItIsShown)
{
    const std::string signature = "152D:0578:4000787030016";
    DriveSummary archive = usbDrive("WD-WCC7K1234567", "336592896-4000787030016", signature);
    archive.bsdName = "disk7";
    DriveSummary offsite = usbDrive("WD-WCC7K1234567", "337641472-4000787030016", signature);
    offsite.bsdName = "disk10";
    const auto keys = HiddenDrives::keysOf(archive, {archive}, {});
    ASSERT_EQ(keys.hiding, (std::vector<std::string>{"336592896-4000787030016", "WD-WCC7K1234567"}));
    const std::vector<std::string> hidden = keys.hiding;
    struct Case {
        const char* what;
        std::vector<DriveSummary> listed;
        std::vector<bool> hiddenNow;
    };
    const Case cases[] = {
        {"the hidden drive alone", {archive}, {true}},
        {"both plugged in", {archive, offsite}, {true, false}},
        {"the other alone", {offsite}, {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SameDrive same(c.listed);
        std::vector<bool> hiddenNow;
        for (const auto& drive : c.listed) hiddenNow.push_back(HiddenDrives::isHidden(drive, hidden, same));
        EXPECT_EQ(hiddenNow, c.hiddenNow);
        // The file the widget and the command-line front read agrees.
        const auto file = HiddenDrives::keysFor(hidden, c.listed);
        std::vector<bool> read;
        for (const auto& drive : c.listed) read.push_back(HiddenDrives::listHides(file, drive));
        EXPECT_EQ(read, c.hiddenNow);
    }
}

// A hidden drive's remembered record from before (limited, under its BSD
// name, in the same port) is that drive, hidden too: never a shown drive
// whose keys the hidden one must leave alone. Its place key goes into the file, so
// a reader leaves the record out instead of listing the attached drive as
// one that is not connected. A key a shown drive's record answers to stays out.
TEST(KnownDrives, ARecordOfAHiddenDriveIsHiddenToo)
{
    const std::string signature = "152D:0578:4000787030016";
    DriveSummary checked = usbDrive("WD-WCC7K1234567", "337641472-4000787030016", signature);
    checked.bsdName = "disk10";
    DriveSummary stale = checked;
    stale.id = "disk10";
    DriveSummary vault = usbDrive("disk11", "338690048-4000787030016", signature);
    vault.bsdName = "disk11";

    const auto keys = HiddenDrives::keysFor({"WD-WCC7K1234567"}, {checked, vault}, {stale, vault});
    EXPECT_EQ(keys, (std::vector<std::string>{"WD-WCC7K1234567", "disk10",
                                              "usb:152D:0578:4000787030016 337641472-4000787030016"}));
    EXPECT_TRUE(HiddenDrives::listHides(keys, checked));
    EXPECT_TRUE(HiddenDrives::listHides(keys, stale)) << "the record of the hidden drive";
    EXPECT_FALSE(HiddenDrives::listHides(keys, vault));
}
