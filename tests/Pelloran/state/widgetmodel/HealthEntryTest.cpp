/*
 * Checks what a HealthEntry tells the widget: which drive is shown, which are the others, which is
 * worst, and the headline, footer, tint and as-of lines drawn from them. Each test builds an entry
 * from a drive list and an optional key, then asks it questions; the answers depend on list order,
 * on whether the key finds a connected drive, and on what lastSeen and asOf hold. RAID members are
 * collapsed to one drive per set before they are counted. Times are measured against the entry's
 * own date, so the results do not depend on when the tests run.
 */
#include "Pelloran/state/widgetmodel/HealthEntry.h"

#include "WidgetDrives.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace Pelloran;
using namespace WidgetDrives;
using namespace std::chrono_literals;

namespace {

// The date and time zone are fixed so that phrases such as "yesterday" come out the same on each
// machine. Without a key the entry falls back to the computer's own drive.
HealthEntry entryOf(std::vector<DriveSummary> drives, std::optional<std::string> key = std::nullopt)
{
    HealthEntry entry;
    entry.date = noon();
    entry.drives = std::move(drives);
    entry.choice.driveKey = std::move(key);
    entry.timeZone = "UTC";
    return entry;
}

// List order is kept, so comparing the result checks the order of the drives as well as their
// presence.
std::vector<std::string> ids(const std::vector<DriveSummary>& drives)
{
    std::vector<std::string> out;
    for (const auto& drive : drives) out.push_back(drive.id);
    return out;
}

} // namespace

TEST(HealthEntry, AnEmptyEntryShowsNothingAndSaysNoDriveIsConnected)
{
    const HealthEntry entry = entryOf({});
    EXPECT_FALSE(entry.macDrive());
    EXPECT_FALSE(entry.shownDrive());
    EXPECT_FALSE(entry.worstDrive());
    EXPECT_FALSE(entry.chosenDriveMissing());
    EXPECT_TRUE(entry.otherDrives().empty());
    // Nothing connected is not "Healthy".
    EXPECT_EQ(entry.headline().text(), "No drives connected");
    EXPECT_EQ(entry.mediumFooter().text(), "No other drives connected");
    for (const auto family : {WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge}) {
        EXPECT_EQ(entry.backdropTier(family), Tier::healthy);
    }

    // A key that finds nothing turns the tint to limited, while the headline still speaks of what
    // is connected and so does not change.
    const HealthEntry chosen = entryOf({}, "usb:174C:55AA:500107862016");
    EXPECT_TRUE(chosen.chosenDriveMissing());
    EXPECT_EQ(chosen.backdropTier(WidgetFamily::systemSmall), Tier::limited);
    EXPECT_EQ(chosen.headline().text(), "No drives connected");
}

TEST(HealthEntry, AChosenDriveIsFoundByItsKnownKeyOrItsID)
{
    // usbDrive makes the BSD name equal to the id, so the stick's known key is its USB signature.
    // It must answer to that key and to "disk6" alike, because a choice may hold either.
    const DriveSummary stick = usbDrive("disk6", "174C:55AA:1000000000000");
    const DriveSummary backup = drive("Backup-ID");
    for (const std::string key : {"usb:174C:55AA:1000000000000", "disk6", "Backup-ID"}) {
        const HealthEntry entry = entryOf({internalSSD(), stick, backup}, key);
        SCOPED_TRACE(key);
        ASSERT_TRUE(entry.shownDrive());
        EXPECT_EQ(entry.shownDrive()->id, key == "Backup-ID" ? "Backup-ID" : "disk6");
        EXPECT_FALSE(entry.chosenDriveMissing());
        EXPECT_EQ(entry.otherDrives().size(), 2U);
    }
    // Without a key the computer's own drive is shown, and the others are the rest.
    const HealthEntry own = entryOf({stick, internalSSD(), backup});
    EXPECT_EQ(own.shownDrive()->id, "internal");
    // The others keep their list order once the shown drive is taken out, even when it stood in
    // the middle.
    EXPECT_EQ(ids(own.otherDrives()), (std::vector<std::string>{"disk6", "Backup-ID"}));
}

TEST(HealthEntry, AnUnpluggedChosenDriveIsShownFromWhatWasRemembered)
{
    const DriveSummary away = drive("Travel");
    HealthEntry entry = entryOf({internalSSD(), drive("Photos")}, away.knownKey());
    // A key alone cannot show a drive that is away. Once lastSeen supplies the remembered copy the
    // drive is shown, yet it still counts as missing.
    EXPECT_FALSE(entry.shownDrive());
    EXPECT_FALSE(entry.lastSeenLine());
    entry.lastSeen = KnownDrives::Entry{away, noon() - 48h};
    ASSERT_TRUE(entry.shownDrive());
    EXPECT_EQ(entry.shownDrive()->id, "Travel");
    EXPECT_TRUE(entry.chosenDriveMissing());
    // The remembered drive is not in the entry's list, so both connected drives are others and
    // nothing is taken out.
    EXPECT_EQ(ids(entry.otherDrives()), (std::vector<std::string>{"internal", "Photos"}));
    EXPECT_EQ(entry.lastSeenLine(), "Last seen 2 days ago");
    // Travel was healthy when it was remembered, but that is old news: an absent drive tints the
    // widget limited whatever its stored tier.
    EXPECT_EQ(entry.backdropTier(WidgetFamily::systemMedium), Tier::limited);
    EXPECT_EQ(entry.mediumFooter().text(), "2 other drives · all healthy");
    // A remembered date after the entry's reads as the entry's own moment.
    entry.lastSeen->lastSeen = noon() + 1min;
    EXPECT_EQ(entry.lastSeenLine(), "Last seen now");
}

TEST(HealthEntry, TheWorstDriveAndTheHeadlineFollowSeverityAndListOrder)
{
    // An empty worst means that no drive in the list has data to judge; large is the tint of the
    // large widget alone.
    struct Case {
        std::vector<DriveSummary> drives;
        std::optional<std::string> worst;
        std::string headline;
        Tier large;
    };
    // Of equally severe drives the first in the list wins: A and B both at warning give A. A more
    // severe one wins from further down, as C at failing does. Limited does not outrank healthy,
    // so internal stays the worst beside a limited B. Warning and watch read "needs a look",
    // failing reads "needs attention".
    const std::vector<Case> cases{
        {{internalSSD(), drive("A", Kind::usb, Tier::warning), drive("B", Kind::usb, Tier::warning)},
         "A", "A needs a look", Tier::warning},
        {{internalSSD(), drive("A", Kind::usb, Tier::warning), drive("B", Kind::usb, Tier::warning),
          drive("C", Kind::usb, Tier::failing)},
         "C", "C needs attention", Tier::failing},
        {{internalSSD(), drive("W", Kind::usb, Tier::watch)}, "W", "W needs a look", Tier::watch},
        {{internalSSD(Tier::limited)}, std::nullopt, "Limited info", Tier::limited},
        {{internalSSD(Tier::limited), drive("A", Kind::usb, Tier::limited), drive("B", Kind::usb, Tier::limited)},
         std::nullopt, "3 drives · limited info", Tier::limited},
        // Only external drives, all limited: no internal drive to tint the large widget.
        {{drive("A", Kind::usb, Tier::limited), drive("B", Kind::usb, Tier::limited)},
         std::nullopt, "2 drives · limited info", Tier::healthy},
        {{internalSSD(), drive("A"), drive("B", Kind::usb, Tier::limited)}, "internal", "2 healthy · 1 limited info",
         Tier::healthy},
        {{internalSSD()}, "internal", "Healthy", Tier::healthy},
        {{internalSSD(), drive("A")}, "internal", "All drives healthy", Tier::healthy},
        // A RAID set counts once: two healthy members and one loose drive are two drives.
        {{drive("Loose"), raidMember("m1", "Mirror", Tier::healthy), raidMember("m2", "Mirror", Tier::healthy)},
         "Loose", "All drives healthy", Tier::healthy},
        // A set whose members are all limited counts as one limited drive.
        {{internalSSD(), raidMember("m1", "Mirror", Tier::limited), raidMember("m2", "Mirror", Tier::limited)},
         "internal", "1 healthy · 1 limited info", Tier::healthy},
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        SCOPED_TRACE(index);
        const HealthEntry entry = entryOf(cases[index].drives);
        const auto worst = entry.worstDrive();
        // The id is compared as an optional, so a row that expects no worst drive is checked in
        // the same way as the others.
        EXPECT_EQ(worst ? std::optional(worst->id) : std::nullopt, cases[index].worst);
        EXPECT_EQ(entry.headline().text(), cases[index].headline);
        EXPECT_EQ(entry.backdropTier(WidgetFamily::systemLarge), cases[index].large);
        EXPECT_EQ(entry.backdropTier(WidgetFamily::systemExtraLarge), entry.backdropTier(WidgetFamily::systemSmall))
            << "only the large family looks at every drive";
    }
}

TEST(HealthEntry, TheMediumFooterSpeaksOfTheOtherDrives)
{
    struct Case {
        std::vector<DriveSummary> drives;
        std::optional<std::string> key;
        std::string footer;
    };
    const DriveSummary external = drive("Ext");
    // The shown drive is left out of the count. With the internal drive shown and nothing else the
    // footer says "external", with Ext shown it says "other". One failed drive displaces the
    // summary, and mixed tiers are counted apart: A and B healthy with C limited gives 2 and 1 of
    // 3.
    const std::vector<Case> cases{
        {{internalSSD()}, std::nullopt, "No external drives connected"},
        {{external}, "Ext", "No other drives connected"},
        {{internalSSD(), drive("A", Kind::usb, Tier::limited), drive("B", Kind::sdCard, Tier::limited)}, std::nullopt,
         "2 other drives · all limited info"},
        {{internalSSD(), drive("A"), drive("B", Kind::usb, Tier::failed)}, std::nullopt, "B needs attention"},
        {{internalSSD(), drive("A"), drive("B")}, std::nullopt, "2 other drives · all healthy"},
        {{internalSSD(), drive("A"), drive("B"), drive("C", Kind::usb, Tier::limited)}, std::nullopt,
         "3 other drives: 2 healthy, 1 limited"},
        // The set counts once among the other drives.
        {{internalSSD(), drive("A"), raidMember("m1", "Mirror", Tier::healthy), raidMember("m2", "Mirror", Tier::healthy)},
         std::nullopt, "2 other drives · all healthy"},
        // An internal drive chosen but away: its footer is not the "external" one.
        {{}, "internal", "No other drives connected"},
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        SCOPED_TRACE(index);
        HealthEntry entry = entryOf(cases[index].drives, cases[index].key);
        // The row without drives stands for a chosen drive that is away, so a copy seen an hour
        // earlier is supplied for the entry to show.
        if (cases[index].drives.empty()) entry.lastSeen = KnownDrives::Entry{internalSSD(), noon() - 1h};
        EXPECT_EQ(entry.mediumFooter().text(), cases[index].footer);
    }
}

TEST(HealthEntry, AsOfLinesAreRelativeToTheEntryAndNeverInTheFuture)
{
    HealthEntry entry = entryOf({internalSSD(), drive("A"), drive("B")});
    // Dates are stored under a drive's list key, not its position, so the order of the list may
    // change without moving a date to another drive.
    entry.asOf[ListKey("A")] = noon() - 3h;
    entry.asOf[ListKey("B")] = noon() + 1min;
    EXPECT_EQ(entry.asOfText(entry.drives[1]), "3 hours ago");
    EXPECT_EQ(entry.asOfLine(entry.drives[1]), "As of 3 hours ago");
    EXPECT_EQ(entry.asOfLine(entry.drives[2]), "As of now");
    EXPECT_FALSE(entry.asOfLine(entry.drives[0])) << "a drive without an as-of date has no as-of line";
    // 26 hours before noon is 10:00 on the previous day in UTC, so the text names the day instead
    // of counting hours.
    EXPECT_EQ(entry.relativeText(noon() - 26h), "yesterday");
}

// Identical drives in identical enclosures may report one serial, their id:
// the widget tells them apart by their rows. Featuring one leaves the other
// among the other drives, each link names its own drive, and an as-of date
// is its own drive's.
TEST(HealthEntry, DrivesThatShareAnIDAreToldApartByTheirRows)
{
    // Both drives get the same id and the same USB signature. Only the BSD name, the name and the
    // USB key differ, for example disk10 against disk11, and those are what must tell them apart.
    const auto enclosed = [](const std::string& port, const std::string& name) {
        DriveSummary made = usbDrive("WD-WCC7K1234567", "152D:0578:4000787030016", Tier::healthy);
        made.bsdName = "disk" + port;
        made.name = name;
        made.usbKey = port + "-4000787030016";
        return made;
    };
    const DriveSummary offsite = enclosed("10", "Offsite");
    const DriveSummary vault = enclosed("11", "Vault");
    // The id and the signature fit both drives, so the choice is made with placeKey. It has to
    // find Vault although Offsite comes first in the list.
    HealthEntry entry = entryOf({internalSSD(), offsite, vault}, SameDrive::placeKey(vault));
    ASSERT_TRUE(entry.shownDrive());
    ASSERT_EQ(entry.shownDrive()->name, "Vault");
    std::vector<std::string> others;
    for (const auto& other : entry.otherDrives()) others.push_back(other.name);
    EXPECT_EQ(others, (std::vector<std::string>{"Internal SSD", "Offsite"}));

    // Each link key is tried against the whole list and exactly one drive may answer. If two did,
    // a tap on one row could open the other drive.
    for (const auto& each : entry.drives) {
        const auto key = entry.linkKey(each);
        std::vector<std::string> named;
        for (const auto& other : entry.drives) {
            if (SameDrive::answersTo(other, key)) named.push_back(other.name);
        }
        EXPECT_EQ(named, std::vector<std::string>{each.name}) << key;
    }
    EXPECT_EQ(entry.linkKey(vault), SameDrive::placeKey(vault)) << "the key it was chosen under";

    // The list keys must differ although the ids are equal; otherwise Vault would show the date
    // that belongs to Offsite.
    entry.asOf[offsite.listKey()] = noon() - 3h;
    EXPECT_EQ(entry.asOfLine(offsite), "As of 3 hours ago");
    EXPECT_FALSE(entry.asOfLine(vault));
}

TEST(HealthEntry, RAIDSetsAreRepresentedByTheirMostSevereMemberWithData)
{
    const std::vector<DriveSummary> drives{drive("Loose"), raidMember("m1", "Mirror", Tier::healthy),
                                           raidMember("m2", "Mirror", Tier::warning),
                                           raidMember("s1", "Stripe", Tier::limited),
                                           raidMember("s2", "Stripe", Tier::limited)};
    // Loose drives and sets come back apart, each in the order of first appearance;
    // collapsingRAIDSets below puts them into one list with one member standing for each set.
    const auto [loose, sets] = splitRAIDSets(drives);
    EXPECT_EQ(ids(loose), std::vector<std::string>{"Loose"});
    ASSERT_EQ(sets.size(), 2U);
    // Warning is more severe than healthy, so m2 speaks for the mirror although m1 comes first.
    EXPECT_EQ(representative(sets[0]).id, "m2");
    EXPECT_EQ(representative(sets[1]).id, "s1") << "all limited: the first member";
    EXPECT_EQ(ids(collapsingRAIDSets(drives)), (std::vector<std::string>{"Loose", "m2", "s1"}));
    // Limited sits at -1 because it means too little data rather than a state of health. The
    // headline cases above pass over a limited drive in the same way when a healthy one is
    // present.
    EXPECT_EQ(severityRank(Tier::limited), -1);
    EXPECT_EQ(healthEntrySourceFromRawValue("widget"), HealthEntry::Source::widget);
    // Raw values are matched with their case, so a capital letter gives no source.
    EXPECT_FALSE(healthEntrySourceFromRawValue("Widget"));
}

TEST(HealthEntry, OnLinuxTheDiskInsideHoldingTheSystemIsTheComputersOwnDrive)
{
    // The kind says nothing here, since all three drives are Kind::other. Only the internal and
    // system flags together mark the computer's own drive; dataDisk has the first flag but not the
    // second.
    DriveSummary rootDisk = drive("vda", Kind::other, Tier::limited);
    rootDisk.isInternal = true;
    rootDisk.systemDisk = true;
    DriveSummary dataDisk = drive("sdb", Kind::other, Tier::healthy);
    dataDisk.isInternal = true;
    const DriveSummary external = drive("sdc", Kind::other, Tier::healthy);

    // The system disk is put last, so finding it shows that the flags decide and not the position
    // in the list.
    const HealthEntry entry = entryOf({external, dataDisk, rootDisk});
    ASSERT_TRUE(entry.shownDrive());
    EXPECT_EQ(entry.shownDrive()->id, "vda");
    // The tint follows the shown drive: limited, although both of the others are healthy.
    EXPECT_EQ(entry.backdropTier(WidgetFamily::systemSmall), Tier::limited);
    EXPECT_EQ(entry.mediumFooter().text(), "2 other drives · all healthy");
    EXPECT_EQ(entryOf({rootDisk}).mediumFooter().text(), "No external drives connected");
    EXPECT_FALSE(entryOf({external, dataDisk}).shownDrive()) << "an inner disk without the system is not it";
    EXPECT_EQ(entryOf({rootDisk, internalSSD()}).shownDrive()->id, "vda") << "the first that is the computer's own";
}
