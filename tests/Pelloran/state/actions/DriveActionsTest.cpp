/*
 * Checks what a drive's row offers and says around ejecting, mounting again and checking health
 * over USB, and how an eject request becomes a job or a refusal. DriveActions turns one set of
 * inputs into buttons and a status, EjectAwareLine picks a single line by precedence, and EjectJob
 * resolves an identifier to the drives to eject, then words the question and the result. Most
 * tests are tables of named cases, with the name printed on failure. The helpers at the top build
 * the drives, and a case changes just the fields it is about.
 */
#include "Pelloran/state/actions/DriveActions.h"
#include "Pelloran/state/actions/EjectAwareLine.h"
#include "Pelloran/state/actions/EjectJob.h"
#include "Pelloran/rules/model/KnownDrives.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Pelloran;
using Kind = EjectState::Kind;

namespace {

// The name doubles as the id, so tests can ask for a drive by name. An unmounted drive gets no
// mount point but still has volumes, which keeps it apart from a drive with no volume at all. The
// BSD name is the same for each drive built here, so tests that depend on it must set their own.
DriveSummary external(std::string name, bool isMounted = true)
{
    DriveSummary drive;
    drive.id = name;
    drive.bsdName = "disk4";
    drive.name = name;
    drive.kind = DriveSummary::Kind::usb;
    drive.usbKey = "1-" + name;
    drive.hasVolumes = true;
    if (isMounted) drive.mountPoint = "/Volumes/" + name;
    return drive;
}

// The count is what the set says of itself and need not match the members a test lists. The last
// RAID field is the same for each set built here, so members of different sets differ in the set's
// name.
DriveSummary raidMember(std::string name, std::string set, std::int64_t count)
{
    auto drive = external(std::move(name), false);
    drive.isRAIDMember = true;
    drive.raid = DriveKit::RAIDInfo{set, "Mirror", "Online", "Online", count, "disk12"};
    return drive;
}

DriveSummary internalSSD()
{
    DriveSummary drive;
    drive.id = "ssd";
    drive.bsdName = "disk0";
    drive.name = "Macintosh HD";
    drive.kind = DriveSummary::Kind::internalSSD;
    drive.mountPoint = "/";
    drive.hasVolumes = true;
    return drive;
}

// Fields not set here keep their defaults. Cases that need a hand-over, a mount offer or a missing
// ejector set those flags afterwards.
DriveActions::Inputs inputs(DriveSummary drive, std::optional<EjectState> eject = std::nullopt)
{
    DriveActions::Inputs in;
    in.drive = std::move(drive);
    in.eject = std::move(eject);
    return in;
}

} // namespace

TEST(DriveActions, ButtonsAndStatusForEachEjectState)
{
    struct Case {
        const char* name;
        DriveActions::Inputs in;
        std::vector<DriveActions::Button> buttons;
        std::optional<DriveActions::Status> status;
        bool hasContent;
    };
    using Action = DriveActions::Action;
    using Tone = DriveActions::Tone;
    // A hand-over disables the eject button but adds no status of its own, as its case below
    // shows.
    auto held = inputs(external("Backup"));
    held.handOverHolds = true;
    auto mountable = inputs(external("Backup", false), EjectState{Kind::ejected});
    mountable.canMountAgain = true;
    // The mount button stays while mounting runs, disabled, just as the eject button does while
    // ejecting. The offer flag has to be set for it to appear: without the flag, an ejected drive
    // gets no button.
    auto mounting = inputs(external("Backup", false), EjectState{Kind::mounting});
    mounting.canMountAgain = true;
    auto notMountedOffered = inputs(external("Backup", false));
    notMountedOffered.canMountAgain = true;
    auto noEjector = inputs(external("Backup"));
    noEjector.ejectAvailable = false;
    // The eject state comes before the drive's own facts. A RAID member at rest explains that the
    // whole set goes, but once refused it shows the refusal's text, and once ejected it shows only
    // that it can be unplugged. RAID members have no mount point here and still get an eject
    // button, while a plain unmounted drive gets none.
    const std::vector<Case> cases{
        {"mounted, nothing under way", inputs(external("Backup")), {{Action::eject, "Eject", true, "eject"}}, std::nullopt, true},
        {"ejecting: the button stays, disabled", inputs(external("Backup"), EjectState{Kind::ejecting}),
         {{Action::eject, "Eject", false, "eject"}}, DriveActions::Status{"Ejecting…", Tone::running}, true},
        {"refused", inputs(external("Backup"), EjectState{Kind::refused, "Resource busy"}),
         {{Action::eject, "Eject", true, "eject"}}, DriveActions::Status{"Resource busy", Tone::warning}, true},
        {"a hand-over holds it", held, {{Action::eject, "Eject", false, "eject"}}, std::nullopt, true},
        {"ejected", inputs(external("Backup", false), EjectState{Kind::ejected}), {},
         DriveActions::Status{"Safe to unplug.", Tone::running}, true},
        {"ejected, mount again offered", mountable, {{Action::mountAgain, "Mount again", true, "externaldrive.badge.plus"}},
         DriveActions::Status{"Safe to unplug. Still need it? Mount it again.", Tone::running}, true},
        {"mounting", mounting, {{Action::mountAgain, "Mount again", false, "externaldrive.badge.plus"}},
         DriveActions::Status{"Mounting it again…", Tone::running}, true},
        {"mount failed", inputs(external("Backup", false), EjectState{Kind::mountFailed}), {},
         DriveActions::Status{"macOS couldn't mount it again. Unplug it and plug it back in.", Tone::warning}, true},
        {"not mounted", inputs(external("Backup", false)), {}, DriveActions::Status{"Not mounted. Safe to unplug.", Tone::running},
         true},
        {"not mounted, mount again offered", notMountedOffered, {{Action::mountAgain, "Mount again", true, "externaldrive.badge.plus"}},
         DriveActions::Status{"Not mounted. Safe to unplug. Still need it? Mount it again.", Tone::running}, true},
        {"the internal SSD", inputs(internalSSD()), {}, std::nullopt, false},
        {"a program that cannot eject", noEjector, {}, std::nullopt, false},
        {"a RAID member", inputs(raidMember("M1", "Raid2TB", 2)), {{Action::eject, "Eject Raid2TB", true, "eject"}},
         DriveActions::Status{"Unmounts the set and ejects both of its drives.", Tone::explanation}, true},
        // A set that is out keeps its RAID facts while listed, yet offers no second eject.
        {"a RAID member ejected", inputs(raidMember("M1", "Raid2TB", 2), EjectState{Kind::ejected}), {},
         DriveActions::Status{"Safe to unplug.", Tone::running}, true},
        {"a RAID member whose set refused", inputs(raidMember("M1", "Raid2TB", 2), EjectState{Kind::refused, "Resource busy"}),
         {{Action::eject, "Eject Raid2TB", true, "eject"}}, DriveActions::Status{"Resource busy", Tone::warning}, true},
    };
    // In this table hasContent is false exactly where there is neither a button nor a status: the
    // internal SSD and the program that cannot eject.
    for (const auto& c : cases) {
        EXPECT_EQ(DriveActions::buttons(c.in), c.buttons) << c.name;
        EXPECT_EQ(DriveActions::status(c.in), c.status) << c.name;
        EXPECT_EQ(DriveActions::hasContent(c.in), c.hasContent) << c.name;
    }
}

TEST(DriveActions, TheUSBChecksButtonAndItsSteps)
{
    using Action = DriveActions::Action;
    using Tone = DriveActions::Tone;
    using Button = DriveActions::Button;
    // The hand-over flag is derived from the USB state: a running step holds the drive, a problem
    // does not. So eject is disabled beside Cancel during a step, and enabled again beside "Try
    // again" once the check has stopped.
    const auto usb = [](Tier tier, std::optional<USBReadState> state = std::nullopt,
                        std::optional<EjectState> eject = std::nullopt) {
        auto in = inputs(external("Backup"), std::move(eject));
        in.drive.tier = tier;
        in.usbAvailable = true;
        in.usb = std::move(state);
        in.handOverHolds = in.usb && std::holds_alternative<USBStep>(*in.usb);
        return in;
    };
    const CheckProblem problem{USBStep::unmounting, "Backup is in use", "Quit Preview, then try again.", std::nullopt};
    const Button eject{Action::eject, "Eject", true, "eject"};
    const Button heldEject{Action::eject, "Eject", false, "eject"};
    const Button cancel{Action::cancelCheck, "Cancel", true, "xmark"};
    // A scan is a reading step with a fraction. The fraction is cut, not rounded: 0.456 gives 45%,
    // where rounding would give 46%.
    auto scanning = usb(Tier::healthy, USBStep::reading);
    scanning.scanFraction = 0.456;
    // A fraction of zero is not the same as no fraction. This must say "Scanning the surface: 0%",
    // while a reading step without a fraction says "Reading its health…".
    auto nothingPlanned = usb(Tier::healthy, USBStep::reading);
    nothingPlanned.scanFraction = 0.0;
    // The old problem is left in place on purpose: after the eject, neither it nor its "Try again"
    // button may show. The mount point is cleared by hand because the helper builds a mounted
    // drive.
    auto ejectedMountable = usb(Tier::healthy, problem, EjectState{Kind::ejected});
    ejectedMountable.drive.mountPoint.reset();
    ejectedMountable.canMountAgain = true;
    // USB checks are available here too, so it is the live health flag alone that removes the
    // check button and its explanation.
    auto liveRead = usb(Tier::healthy);
    liveRead.drive.liveUSBHealth = true;
    struct Case {
        const char* name;
        DriveActions::Inputs in;
        std::vector<Button> buttons;
        std::optional<DriveActions::Status> status;
    };
    // With no USB state the tier decides the wording: limited means the drive was never read and
    // gets "Check health", healthy gets "Check again". The button's fifth value is true for "Check
    // health" only. A problem is carried in the status as a whole, so its advice is not lost.
    const std::vector<Case> cases{
        {"never read", usb(Tier::limited), {{Action::check, "Check health", true, "waveform.path.ecg", true}, eject},
         DriveActions::Status{"Pelloran borrows the drive for a few seconds to read its health, then gives it back.",
                              Tone::explanation}},
        {"read before", usb(Tier::healthy), {{Action::check, "Check again", true, "waveform.path.ecg"}, eject},
         DriveActions::Status{"Read over USB. Nothing was written to the drive.", Tone::explanation}},
        {"unmounting", usb(Tier::limited, USBStep::unmounting), {cancel, heldEject},
         DriveActions::Status{"Unmounting the drive…", Tone::running}},
        {"waiting", usb(Tier::limited, USBStep::waitingForAssignment), {cancel, heldEject},
         DriveActions::Status{"Waiting for you: follow the steps at the top right.", Tone::running}},
        {"reading", usb(Tier::limited, USBStep::reading), {cancel, heldEject},
         DriveActions::Status{"Reading its health…", Tone::running}},
        {"scanning", scanning, {cancel, heldEject}, DriveActions::Status{"Scanning the surface: 45%", Tone::running}},
        {"a scan with nothing planned", nothingPlanned, {cancel, heldEject},
         DriveActions::Status{"Scanning the surface: 0%", Tone::running}},
        {"giving it back", usb(Tier::limited, USBStep::returning), {cancel, heldEject},
         DriveActions::Status{"Giving the drive back to macOS…", Tone::running}},
        {"stopped with a problem", usb(Tier::limited, problem),
         {{Action::check, "Try again", true, "arrow.clockwise"}, eject},
         DriveActions::Status{"", Tone::warning, problem}},
        {"ejecting: the check waits", usb(Tier::limited, std::nullopt, EjectState{Kind::ejecting}),
         {{Action::check, "Check health", false, "waveform.path.ecg", true}, {Action::eject, "Eject", false, "eject"}},
         DriveActions::Status{"Ejecting…", Tone::running}},
        {"ejected: the eject's rows take over from a problem", ejectedMountable,
         {{Action::mountAgain, "Mount again", true, "externaldrive.badge.plus"}},
         DriveActions::Status{"Safe to unplug. Still need it? Mount it again.", Tone::running}},
        {"read in place, no check offered", liveRead, {eject}, std::nullopt},
    };
    // Each case here has at least an eject or a mount button, so hasContent is true throughout.
    for (const auto& c : cases) {
        EXPECT_EQ(DriveActions::buttons(c.in), c.buttons) << c.name;
        EXPECT_EQ(DriveActions::status(c.in), c.status) << c.name;
        EXPECT_TRUE(DriveActions::hasContent(c.in)) << c.name;
    }
}

// The number is worded only when it makes sense for a set: 2 becomes "both", 4 becomes "all 4",
// while 0 and 1 fall back to "all" without a number.
TEST(DriveActions, RAIDNotesAndScanProgress)
{
    EXPECT_EQ(DriveActions::raidEjectNote(2), "Unmounts the set and ejects both of its drives.");
    EXPECT_EQ(DriveActions::raidEjectNote(4), "Unmounts the set and ejects all 4 of its drives.");
    EXPECT_EQ(DriveActions::raidEjectNote(1), "Unmounts the set and ejects all of its drives.");
    EXPECT_EQ(DriveActions::raidEjectNote(0), "Unmounts the set and ejects all of its drives.");
    EXPECT_EQ(DriveActions::scanProgressStatus(45), "Scanning the surface: 45%");
    EXPECT_EQ(DriveActions::scanProgressStatus(0), "Scanning the surface: 0%");
}

// The cases run through the precedence: a scan, then the eject state, then whether the drive is
// mounted, then the normal line. An ejected drive is also not mounted, and still must say
// "Ejected" rather than "Not mounted".
TEST(EjectAwareLine, ChoosesAndWords)
{
    DriveKit::SurfaceScan::Result scan;
    scan.readsPlanned = 10;
    struct Case {
        const char* name;
        std::optional<DriveKit::SurfaceScan::Result> scan;
        std::optional<EjectState> eject;
        bool notMounted;
        EjectAwareLine::Line::Kind kind;
        EjectAwareLine::Content content;
    };
    using LineKind = EjectAwareLine::Line::Kind;
    using Tone = EjectAwareLine::Tone;
    const std::vector<Case> cases{
        {"a scan wins over an eject state", scan, EjectState{Kind::ejecting}, false, LineKind::scanning, {"", Tone::scan}},
        {"ejecting", std::nullopt, EjectState{Kind::ejecting}, false, LineKind::ejecting, {"Ejecting…", Tone::ink2}},
        {"ejected", std::nullopt, EjectState{Kind::ejected}, true, LineKind::ejected, {"Ejected · safe to unplug", Tone::ink}},
        {"mounting", std::nullopt, EjectState{Kind::mounting}, true, LineKind::mounting, {"Mounting again…", Tone::ink2}},
        {"mount failed", std::nullopt, EjectState{Kind::mountFailed}, true, LineKind::mountFailed,
         {"Couldn't mount it again · unplug and replug", Tone::orange}},
        {"refused", std::nullopt, EjectState{Kind::refused, "Resource busy."}, false, LineKind::refused,
         {"Resource busy.", Tone::orange}},
        {"not mounted", std::nullopt, std::nullopt, true, LineKind::notMounted, {"Not mounted · safe to unplug", Tone::ink}},
        {"normal", std::nullopt, std::nullopt, false, LineKind::normal, {"USB · Healthy", Tone::ink2}},
    };
    for (const auto& c : cases) {
        // The text handed to content() appears only on the normal line. A refusal brings its own
        // words from the eject state, and the other lines have fixed ones.
        const auto line = EjectAwareLine::Line::choose(c.scan, c.eject, c.notMounted);
        EXPECT_EQ(line.kind, c.kind) << c.name;
        EXPECT_EQ(EjectAwareLine::content(line, "USB · Healthy"), c.content) << c.name;
    }
}

// Follows an identifier through finding the drive, widening it to its RAID set and the reasons to
// refuse. A case expects either a problem or the list of members, never both.
TEST(EjectJob, Prepare)
{
    const auto backup = external("Backup");
    // No volumes at all is a reason to refuse. Being unmounted is not, since the RAID members
    // below are unmounted and can be ejected.
    auto bare = external("Bare", false);
    bare.hasVolumes = false;
    const auto m1 = raidMember("M1", "Raid2TB", 2);
    const auto m2 = raidMember("M2", "Raid2TB", 2);
    // Only this member carries the boot flag. Asking for the other one, M4, must still be refused,
    // and the refusal names M3, the member that holds the boot volume.
    auto bootMember = raidMember("M3", "Boot", 2);
    bootMember.hostsBootVolume = true;
    const auto bootOther = raidMember("M4", "Boot", 2);
    // Marked as a RAID member but without set facts, so there is no way to tell which other drives
    // belong with it. The request is refused rather than ejecting part of a set.
    auto factless = external("Loose");
    factless.isRAIDMember = true;
    // Identical drives in identical enclosures: one USB signature, so one known key.
    auto twin = [](std::string id, std::string port) {
        // The id and the BSD name are the same, as for a drive that reports no serial. Name and
        // signature are shared, so a request by known key is ambiguous, while "disk6" picks out
        // one of them.
        auto drive = external(id);
        drive.bsdName = id;
        drive.name = "Elements";
        drive.usbKey = port;
        drive.usbSignature = "1058:25A3:4000787030016";
        return drive;
    };
    const auto left = twin("disk5", "1-1");
    const auto right = twin("disk6", "1-2");
    // Identical drives whose enclosures report one serial, their id.
    auto offsite = twin("WD-WCC7K1234567", "1-3");
    // Here the id is shared too, so the id alone is ambiguous. The message then tells the drives
    // apart by their place keys, which a second request can use as identifier.
    offsite.bsdName = "disk10";
    offsite.name = "Offsite";
    offsite.usbSignature = "152D:0578:4000787030016";
    auto vault = offsite;
    vault.bsdName = "disk11";
    vault.name = "Vault";
    vault.usbKey = "1-4";
    const std::vector<DriveSummary> visible{internalSSD(), backup, bare,  m1,   m2,    bootMember,
                                            bootOther,     factless, left, right, offsite, vault};

    // The list of all drives varies by case while the visible one stays the same, so a case can
    // add a drive that is connected but not shown. States are kept by list key, not by id, because
    // two drives can report the same id.
    struct Case {
        const char* name;
        std::string identifier;
        std::vector<DriveSummary> all;
        std::map<ListKey, EjectState> states;
        bool checking;
        std::optional<IntentProblem> problem;
        std::vector<std::string> members;
        std::vector<ListKey> away{}; // the rows of the drives away after their hand-over
    };
    // M9 belongs to the same set as M1 and M2 but is missing from the visible list. Ejecting the
    // two that are shown would leave it behind, so the request is refused.
    auto withHidden = visible;
    withHidden.push_back(raidMember("M9", "Raid2TB", 3));
    // Asking for M2 yields M1 and M2, so one member stands for the whole set. In the same way an
    // eject recorded under M2 blocks a request for M1, and that message names the set. A recorded
    // refusal blocks nothing, so the user can try again, while a finished eject does block.
    const std::vector<Case> cases{
        {"by known key", backup.knownKey(), visible, {}, false, std::nullopt, {"Backup"}},
        {"by id", "Backup", visible, {}, false, std::nullopt, {"Backup"}},
        {"not shown", "Nowhere", visible, {}, false, IntentProblem::notConnected("the name"), {}},
        {"the startup disk", "ssd", visible, {}, false, IntentProblem::startupDisk("Macintosh HD"), {}},
        {"a member without set facts", "Loose", visible, {}, false, IntentProblem::partOfRAID("Loose"), {}},
        {"a whole set", "M2", visible, {}, false, std::nullopt, {"M1", "M2"}},
        {"a set with a hidden member", "M2", withHidden, {}, false, IntentProblem::partOfRAID("M2"), {}},
        {"a set holding the boot volume", "M4", visible, {}, false, IntentProblem::startupDisk("M3"), {}},
        {"a check holds it", "Backup", visible, {}, true, IntentProblem::checking("Backup"), {}},
        {"an eject runs", "M1", visible, {{m2.listKey(), EjectState{Kind::ejecting}}}, false, IntentProblem::ejecting("Raid2TB"), {}},
        {"already ejected", "Backup", visible, {{backup.listKey(), EjectState{Kind::ejected}}}, false,
         IntentProblem::cannotEject("Backup", true), {}},
        {"a refusal is no state", "Backup", visible, {{backup.listKey(), EjectState{Kind::refused, "no"}}}, false, std::nullopt,
         {"Backup"}},
        {"no volume at all", "Bare", visible, {}, false, IntentProblem::cannotEject("Bare", false), {}},
        {"an id identical drives share", left.knownKey(), visible, {}, false,
         IntentProblem::ambiguousDrive("Elements (id disk5) and Elements (id disk6)"), {}},
        {"one of them by its own id", "disk6", visible, {}, false, std::nullopt, {"disk6"}},
        {"a serial two drives report", offsite.id, visible, {}, false,
         IntentProblem::ambiguousDrive("Offsite (id " + SameDrive::placeKey(offsite) + ") and Vault (id " +
                                       SameDrive::placeKey(vault) + ")"),
         {}},
        {"one of them by its place", SameDrive::placeKey(vault), visible, {}, false, std::nullopt, {vault.id}},
        {"a drive away after its hand-over", "Backup", visible, {}, false, IntentProblem::notConnected("Backup"), {},
         {backup.listKey()}},
        {"another drive than the one away", "Backup", visible, {}, false, std::nullopt, {"Backup"}, {vault.listKey()}},
    };
    for (const auto& c : cases) {
        // Away drives are matched by list key: with Vault away, Backup can still be ejected. A
        // drive that is away is reported as not connected even though it is in the visible list.
        const auto isAway = [&](const DriveSummary& drive) {
            return std::find(c.away.begin(), c.away.end(), drive.listKey()) != c.away.end();
        };
        // The second argument is the name to use when no drive matches: "Nowhere" is reported as
        // "the name". Once a drive is found, messages use its own name or that of its set. The
        // checking callback gives the same answer for each drive.
        const auto job = EjectJob::prepare(c.identifier, "the name", visible, c.all,
                                           [&](const DriveSummary&) { return c.checking; }, c.states, isAway);
        if (c.problem) {
            // ASSERT leaves the test on failure, so error() is read only from a job that was
            // refused, and value() further down only from one that was prepared.
            ASSERT_FALSE(job.ok()) << c.name;
            EXPECT_EQ(job.error(), *c.problem) << c.name;
            continue;
        }
        ASSERT_TRUE(job.ok()) << c.name << ": " << job.error().message();
        // The order counts as well: M1 comes before M2 although M2 was asked for.
        std::vector<std::string> ids;
        for (const auto& member : job.value().members) ids.push_back(member.id);
        EXPECT_EQ(ids, c.members) << c.name;
    }
}

TEST(EjectJob, Texts)
{
    // The jobs are built by hand, without prepare(), so only the wording is under test: the drive
    // asked for, the members, then the name to show.
    EjectJob one{external("Backup"), {external("Backup")}, "Backup"};
    EXPECT_FALSE(one.isRAIDSet());
    EXPECT_EQ(one.confirmation(), "Eject Backup? Pelloran unmounts its volumes, then ejects it, as Finder does.");
    EXPECT_EQ(one.result(), "Backup is ejected. Safe to unplug.");
    // Counted by the members connected here, not by the set's own count.
    EjectJob set{raidMember("M1", "Raid2TB", 3), {raidMember("M1", "Raid2TB", 3), raidMember("M2", "Raid2TB", 3)},
                 "Raid2TB"};
    // Both members say their set has 3 drives, but two are in the job, so the texts say 2.
    EXPECT_TRUE(set.isRAIDSet());
    EXPECT_EQ(set.confirmation(), "Eject the Raid2TB set? Pelloran ejects its 2 drives together, never part of a RAID set.");
    EXPECT_EQ(set.result(), "The Raid2TB set is ejected. Its 2 drives are safe to unplug.");
}
