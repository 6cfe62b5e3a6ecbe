/*
 * Checks which alerts a list of drives raises and which tiers are remembered for the next time.
 * AlertPlan compares each drive with its entry in the memory and returns the alerts for a worse
 * tier, heat and low space along with the updated memory. Much of the code is about keys: the
 * memory is first moved to each drive's own key, then planned against, so that one drive is not
 * judged by another's past. The tests feed one plan's memory into the next where the history
 * matters.
 */
#include "Pelloran/state/alerts/AlertPlan.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Pelloran;
using Kind = DriveSummary::Kind;

namespace {

// The BSD name differs from the id, so the id acts as a serial. Tests about drives without a
// serial set the two equal. With no USB key, the id is also the memory key.
DriveSummary driveOf(std::string id, Tier tier, std::optional<std::int64_t> celsius = std::nullopt)
{
    DriveSummary d;
    d.id = id;
    d.bsdName = "disk-" + id;
    d.name = "Drive " + id;
    d.kind = Kind::usb;
    d.tier = tier;
    d.temperatureC = celsius;
    return d;
}

// Gives free space before total, in the order FreeSpace takes them. A Time Machine volume is
// skipped by the low-space check however full it is.
DriveSummary::VolumeInfo volume(std::string name, std::int64_t free, std::int64_t total, bool timeMachine = false)
{
    DriveSummary::VolumeInfo v;
    v.name = std::move(name);
    v.mountPoint = "/Volumes/" + v.name;
    v.isTimeMachine = timeMachine;
    v.space = FreeSpace{free, total};
    return v;
}

} // namespace

TEST(AlertPlan, TierChangesAgainstTheMemory)
{
    struct Case {
        const char* name;
        std::optional<std::string> remembered;
        Tier now;
        std::optional<Tier> worseFrom;
        std::optional<std::string> stored; // the entry afterwards
    };
    // A first sighting and an unreadable word both store the tier without an alert, as there is
    // nothing to compare with. A limited tier neither alerts nor overwrites, so "healthy" survives
    // until the drive can be judged again. A remembered "limited" followed by healthy counts as
    // worse in this order.
    const std::vector<Case> cases{
        {"first sighting", std::nullopt, Tier::warning, std::nullopt, "warning"},
        {"watch to warning", "watch", Tier::warning, Tier::watch, "warning"},
        {"warning to watch is better", "warning", Tier::watch, std::nullopt, "watch"},
        {"healthy to failing", "healthy", Tier::failing, Tier::healthy, "failing"},
        {"failed never gets worse", "failed", Tier::failed, std::nullopt, "failed"},
        {"limited to healthy", "limited", Tier::healthy, Tier::limited, "healthy"},
        {"limited now keeps the memory", "healthy", Tier::limited, std::nullopt, "healthy"},
        {"a word that is no tier", "unknown", Tier::failing, std::nullopt, "failing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> memory{{"other", "healthy"}};
        if (c.remembered) memory["A"] = *c.remembered;
        // The drive is at 80 degrees in each case, so heat is checked along with the tier. A
        // limited drive stays silent even then, and the others report heat after any change of
        // tier.
        const auto plan = AlertPlan::plan({driveOf("A", c.now, 80)}, memory, 10);
        std::vector<AlertPlan::Alert> expected;
        if (c.worseFrom) expected.emplace_back(AlertPlan::Worse{driveOf("A", c.now, 80), *c.worseFrom, "A"});
        if (c.now != Tier::limited) expected.emplace_back(AlertPlan::Hot{driveOf("A", c.now, 80), 80, "A"});
        EXPECT_EQ(plan.alerts, expected);
        EXPECT_EQ(plan.lastTiers.at("other"), "healthy") << "absent drives keep their entry";
        // ASSERT stops here if the entry is missing, before at() could throw.
        ASSERT_EQ(plan.lastTiers.count("A"), c.stored ? 1U : 0U);
        if (c.stored) {
            EXPECT_EQ(plan.lastTiers.at("A"), *c.stored);
        }
    }
}

// The memory keeps each drive's tier under a key of its own: its serial
// (with its row where it has a USB key), else its known key and its row.
// Identical drives that report one serial are remembered apart, a memory
// kept under the serial alone is the drive's that is alone with it, and a
// BSD name, which the next drive plugged in (or another computer's drive of
// that name) takes, remembers no drive. The store moves each drive's memory
// to its own key before it plans (memoryMoves), as here.
TEST(AlertPlan, EachDriveIsComparedWithItsOwnPast)
{
    // The signature and the end of the USB key are shared, so two drives of one id differ only by
    // port and BSD name. That is the case the memory must keep apart.
    const auto enclosed = [](std::string id, std::string bsdName, std::string port, Tier tier) {
        DriveSummary drive = driveOf(std::move(id), tier);
        drive.bsdName = std::move(bsdName);
        drive.usbSignature = "152D:0578:4000787030016";
        drive.usbKey = port + "-4000787030016";
        return drive;
    };
    const DriveSummary offsite = enclosed("WD-1", "disk10", "0x1400", Tier::healthy);
    const DriveSummary vault = enclosed("WD-1", "disk11", "0x1500", Tier::warning);
    DriveSummary card = driveOf("disk7", Tier::failing);
    card.bsdName = "disk7";
    card.kind = Kind::thunderbolt;
    DriveSummary stick = enclosed("disk7", "disk7", "0x1400", Tier::failing);
    struct Case {
        const char* what;
        std::map<std::string, std::string> memory;
        std::vector<DriveSummary> drives;
        std::size_t worse;
    };
    // The last two cases show the limit of following a drive. If only Offsite was remembered, the
    // same serial in a new port takes over its healthy past, so watch is worse. If both twins were
    // remembered, the new port could be either, so no past is used and nothing is reported.
    const Case cases[] = {
        {"two drives of one serial, seen again", AlertPlan::plan({offsite, vault}, {}, 10).lastTiers, {offsite, vault}, 0},
        {"two drives of one serial, the first alone before", AlertPlan::plan({offsite}, {}, 10).lastTiers,
         {offsite, vault}, 0},
        {"the second got worse", AlertPlan::plan({offsite, enclosed("WD-1", "disk11", "0x1500", Tier::watch)}, {}, 10).lastTiers,
         {offsite, vault}, 1},
        {"a drive of a BSD name another drive had", {{"disk7", "healthy"}}, {card}, 0},
        {"a USB drive of a BSD name another drive had", {{"disk7", "healthy"}}, {stick}, 0},
        {"a drive by its serial", {{"WD-1", "healthy"}}, {vault}, 1},
        {"a drive by its serial beside a twin", {{"WD-1", "healthy"}}, {offsite, vault}, 0},
        {"beside a twin, kept under its known key and row as before", {{SameDrive::placeKey(vault), "healthy"}},
         {offsite, vault}, 1},
        {"a drive moved to another port", AlertPlan::plan({offsite}, {}, 10).lastTiers,
         {enclosed("WD-1", "disk10", "0x1700", Tier::watch)}, 1},
        {"a drive in another port, both twins remembered", AlertPlan::plan({offsite, vault}, {}, 10).lastTiers,
         {enclosed("WD-1", "disk10", "0x1700", Tier::watch)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> keys;
        for (const auto& [key, word] : c.memory) keys.push_back(key);
        // Working out the moves needs only the keys, not the tiers. Applying them is a separate
        // step that has to come before plan(), which compares under each drive's own key.
        const auto memory = AlertPlan::moving(c.memory, AlertPlan::memoryMoves(keys, c.drives));
        const auto plan = AlertPlan::plan(c.drives, memory, 10);
        // Only alerts for a worse tier are counted. count_if returns a signed number, hence the
        // cast of the expected count.
        EXPECT_EQ(std::count_if(plan.alerts.begin(), plan.alerts.end(),
                                [](const AlertPlan::Alert& alert) { return std::holds_alternative<AlertPlan::Worse>(alert); }),
                  static_cast<std::ptrdiff_t>(c.worse));
    }
    // Seen again, each keeps its own tier.
    const auto twice = AlertPlan::plan({offsite, vault}, AlertPlan::plan({offsite, vault}, {}, 10).lastTiers, 10);
    // Two entries show that the twins did not overwrite each other and that planning again added
    // no further keys.
    EXPECT_EQ(twice.lastTiers.size(), 2u);
}

// A memory kept by drive id, read once as kept by drive: each listed drive
// takes what its id held (two drives that reported one id both take it),
// its own key wins over its id, and entries of drives not listed stay.
TEST(AlertPlan, AMemoryKeptByIDIsReadAsKeptByDrive)
{
    DriveSummary offsite = driveOf("WD-1", Tier::warning);
    // Offsite and Vault differ only in their USB key, so they share the id WD-1 but have separate
    // memory keys.
    offsite.usbKey = "0x1400-4000";
    DriveSummary vault = offsite;
    vault.usbKey = "0x1500-4000";
    DriveSummary stick = driveOf("disk7", Tier::failing);
    stick.bsdName = "disk7";
    stick.usbKey = "0x1600-64";
    const DriveSummary alone = driveOf("S-ALONE", Tier::watch);
    const std::vector<DriveSummary> drives{offsite, vault, stick, alone};
    const std::map<std::string, std::string> byID{
        {"WD-1", "healthy"}, {"disk7", "healthy"}, {"S-ALONE", "healthy"}, {"Away", "watch"}};
    // Here the entry for disk7 does pass to the drive now listed under that id, unlike in
    // memoryMoves above. The old keys WD-1 and disk7 are gone afterwards, since their drives have
    // keys of their own.
    const auto byDrive = AlertPlan::keyedByDrive(byID, drives);
    EXPECT_EQ(byDrive, (std::map<std::string, std::string>{{SameDrive::memoryKey(offsite), "healthy"},
                                                           {SameDrive::memoryKey(vault), "healthy"},
                                                           {SameDrive::memoryKey(stick), "healthy"},
                                                           {"S-ALONE", "healthy"},
                                                           {"Away", "watch"}}));
    // All four listed drives were remembered as healthy and are now worse. Away is not listed, so
    // it raises nothing.
    EXPECT_EQ(AlertPlan::plan(drives, byDrive, 10).alerts.size(), 4u) << "each change since is told once";
    auto kept = byID;
    kept[SameDrive::memoryKey(stick)] = "failing";
    EXPECT_EQ(AlertPlan::keyedByDrive(kept, drives).at(SameDrive::memoryKey(stick)), "failing");
}

TEST(AlertPlan, HotFromSeventyDegrees)
{
    // The limit itself counts as hot, and a missing temperature does not. With a healthy tier and
    // no memory, heat is the only alert that can arise.
    for (const auto& [celsius, hot] : std::vector<std::pair<std::optional<std::int64_t>, bool>>{
             {70, true}, {69, false}, {std::nullopt, false}, {95, true}}) {
        const auto plan = AlertPlan::plan({driveOf("A", Tier::healthy, celsius)}, {}, 10);
        EXPECT_EQ(plan.alerts.size(), hot ? 1U : 0U);
    }
}

TEST(AlertPlan, LowSpaceCandidatesAndThreshold)
{
    DriveSummary volumes = driveOf("V", Tier::limited);
    // Data has 9.99 % free, which is low and shown as 9 because the percentage is cut. Even has
    // exactly 10 % and is not low. The drive's own space of 1 % is ignored because it has volumes
    // to go by, and its limited tier does not silence low space.
    volumes.volumes = {volume("Data", 999, 10'000), volume("Backups", 1, 100, true), volume("Even", 1'000, 10'000)};
    volumes.space = FreeSpace{1, 100};
    DriveSummary bare = driveOf("B", Tier::healthy);
    bare.space = FreeSpace{1, 100};
    DriveSummary named = driveOf("N", Tier::healthy);
    named.volumeName = "Photos";
    named.space = FreeSpace{5, 100};
    DriveSummary empty = driveOf("E", Tier::healthy);
    // A total of zero gives no percentage, so the drive raises nothing.
    empty.space = FreeSpace{0, 0};
    DriveSummary timeMachineOnly = driveOf("T", Tier::healthy);
    // Its only volume is left out as Time Machine, and the check must not fall back to the drive's
    // own 1 %.
    timeMachineOnly.volumes = {volume("Backups", 1, 100, true)};
    timeMachineOnly.space = FreeSpace{1, 100};

    const auto plan = AlertPlan::plan({volumes, bare, named, empty, timeMachineOnly}, {}, 10);
    // Alerts follow the order of the drives. Without listed volumes the drive's own space counts,
    // under the volume name if there is one ("Photos"), else the drive's name ("Drive B").
    const std::vector<AlertPlan::Alert> expected{
        AlertPlan::LowSpace{"Data", 999, 9, Kind::usb},
        AlertPlan::LowSpace{"Drive B", 1, 1, Kind::usb},
        AlertPlan::LowSpace{"Photos", 5, 5, Kind::usb},
    };
    EXPECT_EQ(plan.alerts, expected) << "10.0 % exactly is not low; a Time Machine volume never is";
    // At a threshold of 0, 1 % free is not below the limit.
    EXPECT_TRUE(AlertPlan::plan({bare}, {}, 0).alerts.empty());
}

TEST(AlertPlan, OrderAndEmptyList)
{
    const std::map<std::string, std::string> memory{{"A", "healthy"}};
    // No drives means no alerts, and the memory comes back unchanged rather than emptied.
    EXPECT_EQ(AlertPlan::plan({}, memory, 10), (AlertPlan{{}, memory}));

    DriveSummary full = driveOf("F", Tier::healthy);
    full.space = FreeSpace{1, 100};
    // The full drive is listed first, yet its alert comes last: alerts are grouped by kind, not by
    // drive.
    const auto plan = AlertPlan::plan({full, driveOf("A", Tier::failing, 75)}, memory, 10);
    ASSERT_EQ(plan.alerts.size(), 3U);
    EXPECT_TRUE(std::holds_alternative<AlertPlan::Worse>(plan.alerts[0]));
    EXPECT_TRUE(std::holds_alternative<AlertPlan::Hot>(plan.alerts[1]));
    EXPECT_TRUE(std::holds_alternative<AlertPlan::LowSpace>(plan.alerts[2]));
}
