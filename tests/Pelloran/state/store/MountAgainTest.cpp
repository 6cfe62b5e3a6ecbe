/*
 * Follows a USB drive from ejected back to mounted. The store marks the drive as mounting and
 * queues a job; the job calls the mountAgainOverUSB hook, and a refresh then either clears the
 * state, if the drive reads as mounted, or leaves it as failed. MountWorld answers the hooks from
 * a few flags, which isolates the store's own rules, while one test runs the whole path on a
 * simulated machine. Background work stays held until a test runs it, so the time in between can
 * be examined.
 */
#include "EjectingMachine.h"

#include "Pelloran/state/actions/DriveActions.h"
#include "Pelloran/rules/handover/ScriptedAccessoryAccess.h"
#include "Pelloran/rules/handover/USBHealth.h"
#include "DriveKit/discovery/Discovery.h"

#include <gtest/gtest.h>

using namespace StoreWorld;
using Pelloran::EjectRequest;
using Pelloran::EjectState;
using Outcome = Pelloran::Ejector::Outcome;

namespace {

// A member of a RAID set, which is never mounted again alone.
DriveSummary raidDisk(std::string id, std::string bsdName)
{
    auto drive = StoreWorld::drive(std::move(id), Kind::usb, Tier::healthy, std::move(bsdName));
    drive.isRAIDMember = true;
    drive.raid = DriveKit::RAIDInfo{"Mirror", "Mirror", "Online", "Online", 2, "disk12"};
    return drive;
}

} // namespace

namespace {

// A store whose mounts again are answered by the test: each is recorded, the
// drive reads as `returnsMounted` says afterwards, and the hand-over answers
// `handsOver`.
struct MountWorld : World {
    // Names in the order they were asked for; a request made without the hand-over would be marked
    // as unavailable.
    std::vector<std::string> asked;
    bool handsOver = true;
    bool returnsMounted = true;
    std::unique_ptr<DriveStore> store;

    // The hooks capture this object, so it has to stay where it was built. They read the flags
    // when they run, which lets a test change handsOver or returnsMounted after construction.
    explicit MountWorld(std::vector<DriveSummary> drives)
    {
        attached = std::move(drives);
        usbAccess = true;
        auto env = environment();
        env.usbAvailable = true;
        env.ejectDisks = [](const EjectRequest&) { return Outcome::ejected(); };
        // Finds only what is in attached, so clearing that list plays an unplugged drive. The
        // Drive returned is blank because the mount hook below ignores it and goes by name.
        env.findDrive = [this](const std::string& bsdName) -> std::optional<DriveKit::Drive> {
            for (const auto& d : attached) {
                if (d.bsdName == bsdName) return DriveKit::Drive{};
            }
            return std::nullopt;
        };
        env.mountAgainOverUSB = [this](const DriveKit::Drive&, const std::string& name, bool available) {
            asked.push_back(name + (available ? "" : " (unavailable)"));
            // Changes the attached drive, not the store's list: the store learns of the mount only
            // through its next refresh. A hand-over can thus succeed and still leave the drive
            // unmounted.
            if (handsOver && returnsMounted) {
                for (auto& d : attached) {
                    if (d.name == name) d.mountPoint = "/Volumes/" + name;
                }
            }
            return handsOver;
        };
        store = std::make_unique<DriveStore>(env, false);
        refresh(*store);
    }
    const DriveSummary& shown(const std::string& id) const { return listedDrive(*store, id); }
    std::optional<EjectState::Kind> kind(const std::string& id) const { return ejectKind(*store, id); }
    // Replaces the approvals with this one. The drive must have a signature.
    void approve(const DriveSummary& drive) { store->setUSBApprovals({{*drive.usbSignature}}); }
};

// Volumes but no mount point: a drive that has something to mount again.
DriveSummary unmountedUSB(std::string id, std::string key)
{
    auto drive = usbDrive(std::move(id), std::move(key));
    drive.hasVolumes = true;
    return drive;
}

} // namespace

TEST(StoreMountAgain, OfferedOnlyForAnApprovedUSBDriveOutsideASetWhileTheHandOverIsHere)
{
    // Made from an eligible USB drive with only its kind changed, so the kind alone is the reason
    // for refusing it.
    auto thunderbolt = unmountedUSB("Thunder", "1-3");
    thunderbolt.kind = Kind::thunderbolt;
    auto raid = raidDisk("M1", "disk20");
    raid.hasVolumes = true;
    // The key and signature let this disk be approved like the others, which leaves its RAID
    // membership as the reason for refusal.
    raid.usbKey = "1-4";
    raid.usbSignature = "174C:55AA:1";
    auto mounted = usbDrive("Mounted", "1-5");
    mounted.mountPoint = "/Volumes/Mounted";
    mounted.hasVolumes = true;
    auto unsigned_ = unmountedUSB("Unsigned", "1-6");
    unsigned_.usbSignature.reset();
    struct Case {
        const char* name;
        DriveSummary drive;
        std::optional<EjectState> state;
        bool approved;
        bool available;
        bool offered;
    };
    // The offer depends on the drive being unmounted, not on how it got there: ejected, failed to
    // mount and no state at all are equally good.
    const std::vector<Case> cases{
        {"ejected, approved", unmountedUSB("Backup", "1-1"), EjectState{EjectState::Kind::ejected}, true, true, true},
        {"not mounted, no state", unmountedUSB("Backup", "1-1"), std::nullopt, true, true, true},
        {"mount failed", unmountedUSB("Backup", "1-1"), EjectState{EjectState::Kind::mountFailed}, true, true, true},
        {"never approved", unmountedUSB("Backup", "1-1"), EjectState{EjectState::Kind::ejected}, false, true, false},
        {"no hand-over here", unmountedUSB("Backup", "1-1"), EjectState{EjectState::Kind::ejected}, true, false, false},
        {"mounted, no state", mounted, std::nullopt, true, true, false},
        {"a Thunderbolt drive", thunderbolt, EjectState{EjectState::Kind::ejected}, true, true, false},
        {"a RAID member", raid, EjectState{EjectState::Kind::ejected}, true, true, false},
        {"no USB signature", unsigned_, EjectState{EjectState::Kind::ejected}, true, true, false},
    };
    for (const auto& c : cases) {
        MountWorld world({c.drive});
        world.usbAccess = c.available;
        // The constructor's refresh ran with access available; this one lets the store take in the
        // row's value.
        world.refresh(*world.store);
        if (c.approved && c.drive.usbSignature) world.approve(c.drive);
        // Set after the refresh because a refresh can itself end such a state.
        if (c.state) world.store->setEjectStates({{c.drive.listKey(), *c.state}});
        EXPECT_EQ(world.store->canMountAgain(world.shown(c.drive.id)), c.offered) << c.name;
        // Called even where nothing is offered: mountAgain has to apply the same rules itself and
        // queue no job.
        world.store->mountAgain(world.shown(c.drive.id));
        EXPECT_EQ(world.background.waiting(), c.offered ? 1u : 0u) << c.name;
    }
}

TEST(StoreMountAgain, MountingHoldsTheDriveThenTheRefreshEndsIt)
{
    struct Case {
        const char* name;
        bool handsOver;
        bool returnsMounted;
        std::optional<EjectState::Kind> after;
    };
    const std::vector<Case> cases{
        {"handed over, back mounted", true, true, std::nullopt},
        {"handed over, still unmounted", true, false, EjectState::Kind::mountFailed},
        {"not handed over", false, false, EjectState::Kind::mountFailed},
    };
    for (const auto& c : cases) {
        MountWorld world({unmountedUSB("Backup", "1-1")});
        world.handsOver = c.handsOver;
        world.returnsMounted = c.returnsMounted;
        world.approve(world.shown("Backup"));
        world.store->setEjectStates({{world.shown("Backup").listKey(), EjectState{EjectState::Kind::ejected}}});

        world.store->mountAgain(world.shown("Backup"));
        // The state changes inside the call, before the job has run, so the drive is held from the
        // first moment.
        EXPECT_EQ(world.kind("Backup"), EjectState::Kind::mounting) << c.name;
        EXPECT_TRUE(world.store->isReadingOverUSB("1-1")) << c.name << ": the hand-over holds the drive";
        world.store->mountAgain(world.shown("Backup"));
        EXPECT_EQ(world.background.waiting(), 1u) << c.name << ": a second one while the first runs does nothing";
        EXPECT_FALSE(world.store->startUSBRead(world.shown("Backup"), false)) << c.name;
        world.store->eject(world.shown("Backup"));
        EXPECT_EQ(world.store->ejectState(world.shown("Backup"))->reason,
                  "A health check is using this drive. Cancel it first.")
            << c.name << ": an eject is refused while it runs";
        // The refused eject put its own reason in place of the mounting state. It is put back so
        // that the end of the job meets the state it would normally find.
        world.store->setEjectStates({{world.shown("Backup").listKey(), EjectState{EjectState::Kind::mounting}}});

        // Runs the held job and the refresh after it, which decides between cleared and failed.
        world.settle();
        EXPECT_EQ(world.asked, std::vector<std::string>{"Backup"}) << c.name;
        EXPECT_FALSE(world.store->isReadingOverUSB("1-1")) << c.name;
        EXPECT_EQ(world.kind("Backup"), c.after) << c.name;
    }
}

TEST(StoreMountAgain, ADriveNoLongerFoundIsLeftAlone)
{
    MountWorld world({unmountedUSB("Backup", "1-1")});
    world.approve(world.shown("Backup"));
    // The store still lists the drive because no refresh has run since, so mountAgain is handed
    // one that findDrive no longer finds. It must queue nothing and leave no state behind.
    const auto shown = world.shown("Backup");
    world.attached.clear(); // unplugged since the last refresh
    world.store->mountAgain(shown);
    EXPECT_FALSE(world.store->ejectState(shown));
    EXPECT_EQ(world.background.waiting(), 0u);
}

// The simulated Mac end to end: a USB drive checked once (so it is approved),
// ejected, then mounted again through the simulated hand-over; each state's
// text in the drive actions' status line.
TEST(StoreMountAgain, TheSimulatedMachineEjectsAUSBDriveAndMountsItAgain)
{
    World world;
    auto ejecting = ejectingMachine(world, "machines/remount.json");
    auto& env = ejecting.env;
    env.usbAvailable = true;
    auto checker = DriveKit::Checker::Services::of(ejecting.standIns, world.clock);
    checker.isRoot = [] { return true; };
    auto script = Pelloran::ScriptedAccessoryAccess::script(ejecting.machine->section("accessoryAccess"));
    ASSERT_TRUE(script.ok());
    auto access = std::make_shared<Pelloran::ScriptedAccessoryAccess>(script.value(), world.clock);
    std::vector<std::string> usbLines;
    // Takes a new snapshot on each call, so the answer follows the simulated drive as it leaves
    // and returns.
    env.findDrive = [tree = ejecting.standIns.tree](const std::string& bsdName) {
        return DriveKit::Discovery::drive(tree->snapshot(), bsdName);
    };
    // Captures the locals by reference; they are declared before the store and so outlive it.
    env.mountAgainOverUSB = [&](const DriveKit::Drive& drive, const std::string& name, bool available) {
        Pelloran::USBHealth::Services services{checker, access, available,
                                               [&usbLines](const std::string& line) { usbLines.push_back(line); }};
        return Pelloran::USBHealth::mountAgain(drive, name, services);
    };
    DriveStore store(env, false);
    world.refresh(store);
    ASSERT_TRUE(store.usbAccessAvailable());

    // Returns a copy from the current list. Refreshes change that list, so the steps below ask
    // again by BSD name instead of keeping an old summary.
    const auto find = [&](const std::string& bsdName) {
        for (const auto& d : store.allDrives()) {
            if (d.bsdName == bsdName) return d;
        }
        throw std::runtime_error("no drive " + bsdName);
    };
    const auto line = [&](const std::string& bsdName) {
        const auto status = Pelloran::DriveActions::status(Pelloran::DriveActions::inputs(store, find(bsdName)));
        return status ? status->text : std::string();
    };
    auto archive = find("disk7");
    ASSERT_TRUE(archive.mountPoint);
    EXPECT_FALSE(store.canMountAgain(archive)) << "mounted";
    store.setUSBApprovals({{*archive.usbSignature}}); // as a finished Check health leaves it

    store.eject(archive);
    EXPECT_EQ(line("disk7"), "Ejecting…");
    // Runs the eject and delivers its answer without moving the clock; the missing mount point is
    // looked for only after a further second and a settle.
    world.background.runAll();
    world.queue.drain();
    EXPECT_EQ(line("disk7"), "Safe to unplug. Still need it? Mount it again.");
    world.advance(1);
    world.settle();
    EXPECT_FALSE(find("disk7").mountPoint);
    // The ejected drive has to stay in the list, or there would be nothing to offer the mount on.
    ASSERT_TRUE(store.canMountAgain(find("disk7")));

    store.mountAgain(find("disk7"));
    EXPECT_EQ(line("disk7"), "Mounting it again…");
    world.settle();
    EXPECT_EQ(find("disk7").mountPoint, "/Volumes/Archive");
    EXPECT_FALSE(store.ejectState(find("disk7"))) << "the refresh that found it mounted ended the state";
    EXPECT_EQ(line("disk7"), "") << "back to its normal state: a drive read in place has no line";
    EXPECT_NE(std::find(usbLines.begin(), usbLines.end(), "mount again: back as disk7, mounted"), usbLines.end());

    // A volume Preview and a shell hold: the eject is refused and names them, then the text goes.
    auto notes = find("disk9");
    store.eject(notes);
    world.background.runAll();
    world.queue.drain();
    // Compares only the beginning of the line, as more text may follow the first process; the
    // whole line is printed on failure.
    EXPECT_EQ(line("disk9").rfind("In use by Preview (PID 512)", 0), 0u) << line("disk9");
    EXPECT_EQ(find("disk9").mountPoint, "/Volumes/Notes");
    // Longer than the refusal stays on show, so its state has to be gone after this.
    world.advance(12.5);
    world.settle();
    EXPECT_FALSE(store.ejectState(find("disk9")));
}

// While mounting again the drive is away from the device tree: the read finds
// its report's drive gone, yet the report of a drive a hand-over holds stays.
TEST(StoreMountAgain, TheDrivesReportOutlastsItsTimeAway)
{
    MountWorld world({unmountedUSB("Backup", "1-1")});
    world.approve(world.shown("Backup"));
    const DriveKit::HealthReport report(DriveKit::Drive{}, "ATA SMART over USB", "Backup", std::nullopt, std::nullopt, false,
                                        90, 1200, std::nullopt, std::nullopt, {}, {});
    world.store->setUSBReports({{"1-1", report}});
    world.store->mountAgain(world.shown("Backup"));
    const auto away = world.attached;
    world.attached.clear();
    // Makes the read name the report as one whose drive is gone, which would otherwise be grounds
    // to drop it.
    world.staleReports = {"1-1"};
    world.store->refresh();
    // The mount job was queued first and sits at index 0, the read at index 1. Running the read
    // alone puts the refresh in the middle of the hand-over.
    world.background.runAt(1); // the read, while the mount again still holds the drive
    world.queue.drain();
    EXPECT_EQ(world.store->usbReports().count("1-1"), 1u);
    // The drive has to be back before the mount job runs, since the hook sets the mount point by
    // searching attached for its name.
    world.attached = away;
    world.staleReports.clear();
    world.settle();
    EXPECT_EQ(world.store->usbReports().count("1-1"), 1u);
    EXPECT_FALSE(world.store->ejectState(world.shown("Backup"))) << "back and mounted";
}
