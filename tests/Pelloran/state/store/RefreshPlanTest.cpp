/*
 * Pins down what RefreshPlan::make decides from plain inputs: which drive is announced, which
 * stays selected, whether the arrival card closes and which USB records are kept. No store or
 * running clock is involved; inputs() fills in the lists before and after a read, each test sets
 * the further fields it needs, and the returned plan is compared with expected values. Three of
 * the tests run tables of named cases, in which drives sharing a serial, an id or a BSD name show
 * what counts as the same drive.
 */
#include "Pelloran/state/store/RefreshPlan.h"
#include "StoreWorld.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace Pelloran;
using namespace StoreWorld;

namespace {

// A fixed origin keeps the results independent of the day the tests run.
const Support::Date t0 = Support::dateFromUnixSeconds(1'765'000'000);
Support::Date at(double seconds)
{
    // Takes fractions and negative offsets: at(-59) is 59 s before the read began.
    return t0 + std::chrono::duration_cast<Support::Duration>(std::chrono::duration<double>(seconds));
}

RefreshPlan::Inputs inputs(std::vector<DriveSummary> previous, std::vector<DriveSummary> drives)
{
    RefreshPlan::Inputs in;
    in.previous = std::move(previous);
    in.drives = std::move(drives);
    // The read begins at 0 s and is planned at 2 s. The gap tells an age counted to the start of
    // the read from one counted to now: a hand-over that ended at -58 is 58 s old by the first and
    // 60 s old by the second.
    in.readStarted = at(0);
    in.now = at(2);
    // Answers no by default; WhichDriveArrives replaces it to record which drives it is asked
    // about.
    in.checksOnArrival = [](const DriveSummary&) { return false; };
    return in;
}

const DriveSummary thunderbolt = drive("TB", Kind::thunderbolt, Tier::healthy, "disk3");
// The only one of these three with a USB key, by which the cases follow it when its id changes.
const DriveSummary planStick = usbDrive("STICK", "0x1100-64");
const DriveSummary card = drive("CARD", Kind::sdCard, Tier::limited, "disk5");

} // namespace

// The cases cover the reasons to stay silent: the first read, a drive inside the computer, a USB
// key known from the last read, a hand-over that ended under 60 s ago, and an old row that the
// drive can be matched to.
TEST(RefreshPlan, WhichDriveArrives)
{
    DriveSummary stickNewID = planStick;
    stickNewID.id = "STICK-2";
    DriveSummary internalNewID = internal;
    internalNewID.id = "SSD-2";
    // The machine's own SSD whose read failed, and a disk inside the computer
    // that holds no system: neither is ever plugged in.
    DriveSummary unreadSSD = drive("disk0", Kind::other, Tier::limited, "disk0");
    unreadSSD.isInternal = true;
    DriveSummary sata = drive("SATA", Kind::other, Tier::healthy, "sda");
    sata.isInternal = true;
    // Identical drives in identical enclosures can report one serial.
    DriveSummary offsite = usbDrive("WD-1", "0x1400-4000");
    offsite.bsdName = "disk10";
    DriveSummary vault = usbDrive("WD-1", "0x1500-4000");
    vault.bsdName = "disk11";
    // Has offsite's serial under a new USB key and BSD name. Once offsite is no longer listed,
    // this drive counts as the same one moved; vault, listed beside offsite, counts as new.
    DriveSummary vaultMoved = offsite;
    vaultMoved.usbKey = "0x1600-4000";
    vaultMoved.bsdName = "disk12";
    struct Case {
        const char* name;
        std::vector<DriveSummary> previous;
        std::vector<DriveSummary> drives;
        std::set<std::string> knownUSB;
        std::map<std::string, double> recentEnded; // key → seconds after t0
        bool firstRead;
        // The list key's text, not the id: the stick is expected as 0x1100-64, while the
        // Thunderbolt drive, having no USB key, is expected as TB.
        std::optional<std::string> arriving;
    };
    // Hand-over ages count to now, 2 s: an end at -56 is 58 s old and holds the drive back, one at
    // -58 is 60 s old and no longer does. Of two new drives the first in the list wins, so CARD
    // comes before TB.
    const std::vector<Case> cases{
        {"a new external drive arrives", {internal}, {internal, thunderbolt}, {}, {}, false, "TB"},
        {"nothing arrives on the first read", {}, {internal, thunderbolt}, {}, {}, true, std::nullopt},
        {"the internal drive never arrives", {}, {internalNewID}, {}, {}, false, std::nullopt},
        {"a USB drive seen last time does not arrive under a new id", {planStick}, {stickNewID}, {"0x1100-64"}, {}, false, std::nullopt},
        {"a hand-over that ended 58 s ago holds the drive back", {}, {planStick}, {}, {{"0x1100-64", -56}}, false, std::nullopt},
        {"one that ended 60 s ago does not", {}, {planStick}, {}, {{"0x1100-64", -58}}, false, "0x1100-64"},
        {"two new drives: only the first", {internal}, {internal, card, thunderbolt}, {}, {}, false, "CARD"},
        {"an unread internal SSD never arrives", {}, {unreadSSD}, {}, {}, false, std::nullopt},
        {"nor a disk inside the computer", {internal}, {internal, sata, thunderbolt}, {}, {}, false, "TB"},
        {"a drive reporting the serial of one listed beside it arrives", {internal, offsite}, {internal, offsite, vault},
         {"0x1400-4000"}, {}, false, "0x1500-4000"},
        {"a drive plugged into another port does not", {internal, offsite}, {internal, vaultMoved}, {"0x1400-4000"}, {},
         false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto in = inputs(c.previous, c.drives);
        in.isFirstRead = c.firstRead;
        in.knownUSB = c.knownUSB;
        for (const auto& [key, seconds] : c.recentEnded) in.recentReads[key] = at(seconds);
        std::vector<std::string> asked;
        // Says yes, unlike the default, so that the card's last field shows the answer reached it.
        in.checksOnArrival = [&](const DriveSummary& d) {
            asked.push_back(d.listKey().text());
            return true;
        };
        const auto plan = RefreshPlan::make(in);
        // Fatal, since plan.arriving is dereferenced below; a mismatch ends the whole test, later
        // cases included.
        ASSERT_EQ(plan.arriving.has_value(), c.arriving.has_value());
        if (!c.arriving) {
            EXPECT_TRUE(asked.empty());
            continue;
        }
        EXPECT_EQ(plan.arriving->drive.listKey().text(), *c.arriving);
        // The card is dated at(2), the time now and not the start of the read, and carries the
        // drive's id, which for a USB drive differs from its list key.
        EXPECT_EQ(plan.arriving->card,
                  (StoreArrival{plan.arriving->drive.id, at(2), plan.arriving->drive.usbKey, true}));
        EXPECT_EQ(asked, std::vector<std::string>{*c.arriving}) << "the callback is asked once, of the arriving drive";
        EXPECT_FALSE(plan.closesArrival);
    }
}

TEST(RefreshPlan, SelectionFollowsTheDriveAcrossIds)
{
    // With a new id and a new BSD name, the USB key is the only link left to the old selection.
    DriveSummary stickBack = planStick;
    stickBack.id = "STICK-again";
    stickBack.bsdName = "disk9";
    // Keeps disk3 and has no USB key, so only the BSD name can link it.
    DriveSummary sameDisk = thunderbolt;
    sameDisk.id = "TB-renamed";
    struct Case {
        const char* name;
        std::vector<DriveSummary> previous;
        std::vector<DriveSummary> drives;
        std::optional<std::string> selected;
        std::optional<RefreshPlan::SelectionKey> key;
        std::optional<std::string> expectedID;
        std::optional<RefreshPlan::SelectionKey> expectedKey;
    };
    const RefreshPlan::SelectionKey stickKey{"0x1100-64", planStick.bsdName};
    // In the second case no key goes in, so the expected one has to come from the STICK row in
    // previous. The third case hands that key in with the drive back in the list, and the selected
    // id becomes STICK-again.
    const std::vector<Case> cases{
        {"a listed selection stays", {internal, planStick}, {internal, planStick}, "STICK", std::nullopt, "STICK", stickKey},
        {"a vanished selection is carried with its key", {internal, planStick}, {internal}, "STICK", std::nullopt, "STICK", stickKey},
        {"it comes back with the same USB key", {internal}, {internal, stickBack}, "STICK", stickKey, "STICK-again", stickKey},
        {"or with the same BSD name", {internal}, {internal, sameDisk}, "TB", RefreshPlan::SelectionKey{std::nullopt, "disk3"},
         "TB-renamed", RefreshPlan::SelectionKey{std::nullopt, "disk3"}},
        {"nothing selected and no key stays so", {internal}, {internal}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto in = inputs(c.previous, c.drives);
        in.selectedID = c.selected;
        in.selectionKey = c.key;
        const auto plan = RefreshPlan::make(in);
        EXPECT_EQ(plan.selectedID, c.expectedID);
        EXPECT_EQ(plan.selectionKey, c.expectedKey);
    }
}

// A card stays open while its drive is listed, even under another id if the USB key agrees. An
// equal id with a different USB key is another drive and does not keep it open.
TEST(RefreshPlan, TheCardClosesWhenItsDriveLeftUnlessAHandOverHoldsIt)
{
    const StoreArrival stickCard{"STICK", at(-10), std::string("0x1100-64"), false};
    DriveSummary stickOtherID = planStick;
    stickOtherID.id = "STICK-2";
    // An identical drive in another port reporting the same serial, or
    // named by the BSD name the card's drive had.
    DriveSummary sameSerialElsewhere = planStick;
    sameSerialElsewhere.usbKey = "0x1200-64";
    const StoreArrival unreadCard{"disk6", at(-10), std::string("0x1100-64"), false};
    // Equals unreadCard in id but not in USB key, so a match by id alone would wrongly leave that
    // card open.
    DriveSummary disk6Elsewhere = usbDrive("disk6", "0x1300-64");
    disk6Elsewhere.bsdName = "disk6";
    struct Case {
        const char* name;
        StoreArrival card;
        std::vector<DriveSummary> drives;
        std::set<std::string> reading;
        std::map<std::string, double> recentEnded;
        bool closes;
    };
    // An ended hand-over gives the card no grace: the end at -5 is 7 s old by now, recent enough
    // to hold back an arrival, yet the card closes.
    const std::vector<Case> cases{
        {"listed by id", stickCard, {internal, planStick}, {}, {}, false},
        {"listed by USB key under another id", stickCard, {internal, stickOtherID}, {}, {}, false},
        {"gone", stickCard, {internal}, {}, {}, true},
        {"gone while its hand-over runs", stickCard, {internal}, {"0x1100-64"}, {}, false},
        {"gone after its hand-over ended", stickCard, {internal}, {}, {{"0x1100-64", -5}}, true},
        {"gone, another drive of its serial in another port", stickCard, {internal, sameSerialElsewhere}, {}, {}, true},
        {"gone, another drive of its BSD name in another port", unreadCard, {internal, disk6Elsewhere}, {}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The other drives were listed before too: none of them arrives now.
        auto in = inputs({internal, planStick, sameSerialElsewhere, disk6Elsewhere}, c.drives);
        in.arrival = c.card;
        in.reading = c.reading;
        for (const auto& [key, seconds] : c.recentEnded) in.recentReads[key] = at(seconds);
        EXPECT_EQ(RefreshPlan::make(in).closesArrival, c.closes);
    }
}

TEST(RefreshPlan, USBBookkeepingKeptAndDropped)
{
    auto in = inputs({internal, planStick}, {internal, planStick});
    // The 60 s here count to the start of the read, unlike those for arrivals: away ended 59 s
    // before it and stays, though by now that is 61 s, while old, at exactly 60 s, goes. The entry
    // x ended after now and stays too.
    in.recentReads = {{"0x1100-64", at(-1)}, {"0x1100-64b", at(1)}, {"away", at(-59)}, {"old", at(-60)}, {"x", at(3)}};
    // held is not listed but its hand-over runs; gone is not listed and has none. The pair shows
    // where reports and scans are treated differently.
    in.reports = {"0x1100-64", "gone", "held"};
    in.scans = {"0x1100-64", "gone", "held"};
    in.reading = {"held"};
    const auto plan = RefreshPlan::make(in);
    // Listed drive with a read that ended before this read began: dropped;
    // ended after it began, or not listed and under 60 s: kept.
    EXPECT_EQ(plan.recentReads, (std::map<std::string, Support::Date>{{"0x1100-64b", at(1)}, {"away", at(-59)}, {"x", at(3)}}));
    EXPECT_EQ(plan.droppedReports, (std::set<std::string>{"gone", "held"})) << "a running hand-over keeps no report";
    EXPECT_EQ(plan.droppedScans, (std::set<std::string>{"gone"})) << "a running hand-over keeps its scan";
    // Taken from the listed drives alone: held is left out although its hand-over runs.
    EXPECT_EQ(plan.knownUSB, std::vector<std::string>{"0x1100-64"});
}

// The selection and the card both name X, yet fare differently: the selection is kept with its
// key, so the drive can be found again, while the card closes.
TEST(RefreshPlan, EmptyListsKeepTheSelectionAndDropEverything)
{
    auto in = inputs({}, {});
    in.selectedID = "X";
    in.selectionKey = RefreshPlan::SelectionKey{std::nullopt, "disk2"};
    in.arrival = StoreArrival{"X", at(0), std::nullopt, false};
    in.reports = {"a"};
    in.scans = {"a", "b"};
    // b keeps its scan through the running hand-over even with no drive listed; a has none and
    // loses both its report and its scan.
    in.reading = {"b"};
    const auto plan = RefreshPlan::make(in);
    EXPECT_EQ(plan.selectedID, "X");
    EXPECT_EQ(plan.selectionKey, in.selectionKey);
    EXPECT_TRUE(plan.closesArrival);
    EXPECT_TRUE(plan.knownUSB.empty());
    EXPECT_EQ(plan.droppedReports, std::set<std::string>{"a"});
    EXPECT_EQ(plan.droppedScans, std::set<std::string>{"a"});
}
