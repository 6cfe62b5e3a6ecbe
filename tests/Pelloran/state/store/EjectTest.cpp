/*
 * Follows an eject from the press to what the row shows afterwards. The store checks whether the
 * drive may go, marks its row or its whole set as ejecting, and leaves the work to the background;
 * the outcome comes back through the queue and becomes ejected or refused. EjectWorld answers
 * requests from a script, so tests run the background, drain the queue and then move the clock to
 * let timers and refreshes fall due. The last test replaces the script with a simulated machine
 * and the program's own ejector.
 */
#include "EjectingMachine.h"

#include "Pelloran/state/actions/DriveActions.h"
#include "Pelloran/rules/model/RAIDGroup.h"
#include "Platform/diskarb/SimulatedDiskArb.h"

#include <gtest/gtest.h>

using namespace StoreWorld;
using Pelloran::EjectRequest;
using Pelloran::EjectState;
using Outcome = Pelloran::Ejector::Outcome;

namespace {

// Sets the mount point on the drive and on a volume of its own, along with the flag that it has
// volumes. Tests that need an unmounted drive set the flag alone.
DriveSummary mounted(DriveSummary drive, std::string mountPoint)
{
    drive.mountPoint = mountPoint;
    drive.hasVolumes = true;
    drive.volumes.push_back({drive.name, mountPoint, std::nullopt, false, std::nullopt});
    return drive;
}

// Members made here share the same set facts, and that is what groups them. The count says how
// many belong to the set, so a listing with fewer shows that one is absent.
DriveSummary member(std::string id, std::string bsdName, std::vector<std::string> onTop, std::int64_t count = 2)
{
    // The qualification is needed: the new variable is already in scope in its own initialiser and
    // hides the function of the same name.
    auto drive = StoreWorld::drive(std::move(id), Kind::usb, Tier::healthy, std::move(bsdName));
    drive.isRAIDMember = true;
    drive.raid = DriveKit::RAIDInfo{"Mirror", "Mirror", "Online", "Online", count, "disk12"};
    drive.disksOnTop = std::move(onTop);
    return drive;
}

// A store whose ejects are answered by the test: each request is recorded
// and given the next scripted outcome.
struct EjectWorld : World {
    std::vector<EjectRequest> asked;
    // Used from the front, one for each request. Once it is empty, requests succeed.
    std::deque<Outcome> outcomes;
    // Declared last, so it is destroyed before the records that its eject callback writes to.
    std::unique_ptr<DriveStore> store;

    // The drives are attached before the refresh at the end, so the store lists them as soon as
    // the world is built. The callback captures this, so the world must not be copied or moved.
    explicit EjectWorld(std::vector<DriveSummary> drives)
    {
        attached = std::move(drives);
        auto env = environment();
        env.ejectDisks = [this](const EjectRequest& request) {
            asked.push_back(request);
            if (outcomes.empty()) return Outcome::ejected();
            auto next = outcomes.front();
            outcomes.pop_front();
            return next;
        };
        store = std::make_unique<DriveStore>(env, false);
        refresh(*store);
    }
    const DriveSummary& shown(const std::string& id) const { return listedDrive(*store, id); }
    std::optional<EjectState::Kind> kind(const std::string& id) const { return ejectKind(*store, id); }
    // Gives empty text when the row has no state, so a test can compare the words without checking
    // first.
    std::string reason(const std::string& id) const { return store->ejectState(shown(id)).value_or(EjectState{}).reason; }
};

} // namespace

TEST(StoreEject, OneDriveIsMarkedEjectingThenEjectedAndTheStoreLooksAgain)
{
    EjectWorld world({mounted(drive("ssd", Kind::internalSSD), "/"), mounted(usbDrive("Backup", "1-1"), "/Volumes/Backup")});
    world.store->eject(world.shown("Backup"));
    // The mark is set during the press itself, before any work has run, which is what lets a
    // second press be recognised.
    EXPECT_EQ(world.kind("Backup"), EjectState::Kind::ejecting);
    EXPECT_TRUE(world.asked.empty()) << "the eject runs on background work";

    // Two steps: the first performs the eject, the second brings its outcome back to the store.
    // Until the queue is drained the row still shows ejecting.
    world.background.runAll();
    world.queue.drain();
    ASSERT_EQ(world.asked.size(), 1u);
    EXPECT_EQ(world.asked[0].rows, std::vector<ListKey>{ListKey("1-1")}) << "by row: its USB key";
    EXPECT_EQ(world.asked[0].bsdNames, std::vector<std::string>{"disk-Backup"});
    EXPECT_EQ(world.asked[0].mountPoints, std::vector<std::string>{"/Volumes/Backup"});
    EXPECT_EQ(world.kind("Backup"), EjectState::Kind::ejected);
    EXPECT_EQ(world.notifications.delivered().size(), 1u) << "the ejected note";
    EXPECT_TRUE(world.store->refreshPending());

    // The refresh finds it still listed without a mount point: the state stays.
    auto unmounted = usbDrive("Backup", "1-1");
    unmounted.hasVolumes = true;
    // Index 1 is Backup, the second drive the world was built with.
    world.attached[1] = unmounted;
    // One second is enough for the pending refresh to fall due; settling then lets its work
    // finish.
    world.advance(1);
    world.settle();
    EXPECT_EQ(world.kind("Backup"), EjectState::Kind::ejected);
    // Unplugged: the entry goes with it.
    world.attached.pop_back();
    world.refresh(*world.store);
    EXPECT_TRUE(world.store->ejectStates().empty());
}

// Identical drives whose enclosures report one serial share an id: each is
// ejected, refused and pruned by its own row.
TEST(StoreEject, TwoDrivesThatShareAnIdAreEjectedApart)
{
    // Both drives get the same id, so the USB port, the name and the disk name are what tell them
    // apart.
    const auto twin = [](std::string name, std::string port, std::string bsd) {
        auto made = usbDrive("WD-WCC7K1234567", std::move(port));
        made.name = std::move(name);
        made.bsdName = std::move(bsd);
        return mounted(std::move(made), "/Volumes/" + made.name);
    };
    EjectWorld world({twin("Offsite", "1-1", "disk10"), twin("Vault", "1-2", "disk11")});
    // Kept in a variable of its own, so the two references below stay valid whatever the store
    // does with its list.
    const auto listed = world.store->allDrives();
    ASSERT_EQ(listed.size(), 2u);
    const auto& offsite = listed[0];
    const auto& vault = listed[1];
    ASSERT_EQ(vault.name, "Vault");

    world.outcomes.push_back(Outcome::busy({}));
    world.store->eject(vault);
    EXPECT_EQ(world.store->ejectState(vault)->kind, EjectState::Kind::ejecting);
    EXPECT_FALSE(world.store->ejectState(offsite)) << "the other drive of that id is not being ejected";
    world.background.runAll();
    world.queue.drain();
    ASSERT_EQ(world.asked.size(), 1u);
    EXPECT_EQ(world.asked[0].bsdNames, std::vector<std::string>{"disk11"});
    EXPECT_EQ(world.store->ejectState(vault)->kind, EjectState::Kind::refused);
    EXPECT_FALSE(world.store->ejectState(offsite));

    // The first drive can be ejected at once although the other one with its id has just been
    // refused.
    world.store->eject(offsite);
    EXPECT_EQ(world.background.waiting(), 1u) << "the refusal of the other one does not hold this one back";
}

TEST(StoreEject, TheComputersOwnDiskAndADriveWithNothingMountedAreNeverEjected)
{
    // Neither its kind nor its mount point gives this drive away as internal: only the flag does,
    // so the guard must look at that as well.
    auto internalDrive = mounted(drive("sata", Kind::other, Tier::healthy, "sdb"), "/data");
    internalDrive.isInternal = true;
    // Has volumes but none of them mounted, so there is nothing to eject.
    auto bare = usbDrive("Bare", "1-2");
    bare.hasVolumes = true;
    EjectWorld world({mounted(drive("ssd", Kind::internalSSD), "/"), internalDrive, bare});
    for (const auto* id : {"ssd", "sata", "Bare"}) {
        world.store->eject(world.shown(id));
        EXPECT_FALSE(world.kind(id)) << id;
    }
    // The missing states could also mean an eject without a mark, so this makes sure that no work
    // was queued either.
    EXPECT_EQ(world.background.waiting(), 0u);
}

TEST(StoreEject, AMemberEjectsItsWholeSetInOneRequest)
{
    EjectWorld world({mounted(drive("ssd", Kind::internalSSD), "/"), member("m1", "disk2", {"disk9s1", "disk12"}),
                      member("m2", "disk10", {"disk10s1", "disk12"})});
    // The second member is pressed, yet the request below names the first one first: the order
    // follows the set, not the press.
    world.store->eject(world.shown("m2"));
    EXPECT_EQ(world.kind("m1"), EjectState::Kind::ejecting);
    EXPECT_EQ(world.kind("m2"), EjectState::Kind::ejecting);
    world.background.runAll();
    world.queue.drain();
    ASSERT_EQ(world.asked.size(), 1u);
    const auto& request = world.asked[0];
    EXPECT_EQ(request.rows, (std::vector<ListKey>{ListKey("m1"), ListKey("m2")}));
    EXPECT_EQ(request.name, "Mirror");
    EXPECT_EQ(request.bsdNames, (std::vector<std::string>{"disk2", "disk10"}));
    // The two lists are merged and "disk12", which both contain, is kept once. As text "disk10s1"
    // comes before "disk12" and both before "disk9s1", because characters are compared and not
    // numbers.
    EXPECT_EQ(request.disksOnTop, (std::vector<std::string>{"disk10s1", "disk12", "disk9s1"})) << "string order, once each";
    EXPECT_EQ(world.kind("m1"), EjectState::Kind::ejected);
    EXPECT_EQ(world.kind("m2"), EjectState::Kind::ejected);

    // The set stays listed with its RAID facts once it is out: nothing offers
    // it a second eject, and a second press asks for none.
    world.advance(1);
    world.settle();
    ASSERT_EQ(world.kind("m1"), EjectState::Kind::ejected);
    const auto actions = Pelloran::DriveActions::inputs(*world.store, world.shown("m1"));
    EXPECT_TRUE(Pelloran::DriveActions::buttons(actions).empty());
    world.store->eject(world.shown("m1"));
    // The same set is pressed through the second entry point too, which has to notice on its own
    // that the set is already out.
    world.store->ejectSet(Pelloran::RAIDGroup{"Mirror", "Mirror", "Online", {world.shown("m1"), world.shown("m2")}});
    world.background.runAll();
    world.queue.drain();
    EXPECT_EQ(world.asked.size(), 1u);
    EXPECT_EQ(world.kind("m1"), EjectState::Kind::ejected);
}

TEST(StoreEject, ASetWithAHiddenMemberIsRefusedNotEjectedInPart)
{
    EjectWorld world({member("m1", "disk2", {"disk12"}), member("m2", "disk10", {"disk12"})});
    // The set facts speak of two members, but only one is listed now, so the store can tell that
    // the set is incomplete.
    world.prefs.setHiddenDrives({"m2"});
    ASSERT_EQ(world.store->drives().size(), 1u);
    world.store->eject(world.shown("m1"));
    EXPECT_EQ(world.kind("m1"), EjectState::Kind::refused);
    EXPECT_EQ(world.reason("m1"), "m1 is part of a RAID set Pelloran can’t see whole, and it never ejects part of a set. "
                                  "Eject the set in Finder.");
    // The refusal is decided at the press, so no request is made and no outcome has to come back.
    EXPECT_EQ(world.background.waiting(), 0u) << "nothing is ejected";
    world.advance(12);
    EXPECT_FALSE(world.kind("m1")) << "the refusal is cleared after 12 s";
}

TEST(StoreEject, ARefusalShowsForTwelveSecondsAndANewerEjectIsLeftAlone)
{
    auto backup = mounted(usbDrive("Backup", "1-1"), "/Volumes/Backup");
    EjectWorld world({backup});
    // The first try is refused as busy, the second ends without an answer.
    world.outcomes = {Outcome::busy(std::nullopt), Outcome::noAnswer()};
    world.store->eject(world.shown("Backup"));
    world.background.runAll();
    world.queue.drain();
    EXPECT_EQ(world.kind("Backup"), EjectState::Kind::refused);
    EXPECT_EQ(world.reason("Backup"),
              "Something is still using this drive. Close any files or windows on it, then try again.");
    EXPECT_TRUE(world.notifications.delivered().empty());

    world.advance(6);
    world.store->eject(world.shown("Backup")); // a second try within the 12 s
    EXPECT_EQ(world.kind("Backup"), EjectState::Kind::ejecting);
    // 12.5 s after the first refusal, so its timer has run out while the second eject is still
    // waiting for its work.
    world.advance(6.5); // the first refusal's timer falls due
    EXPECT_EQ(world.kind("Backup"), EjectState::Kind::ejecting) << "the old timer leaves a newer eject alone";
    world.background.runAll();
    world.queue.drain();
    EXPECT_EQ(world.reason("Backup"), "macOS didn't answer in time. Try again.");
    // Counted from the second outcome, which had just been applied.
    world.advance(12);
    EXPECT_FALSE(world.kind("Backup"));
}

// Two refusals of one drive 10 s apart, with the same words: the first one's
// timer leaves the second, which shows for its own 12 s.
TEST(StoreEject, EachRefusalKeepsItsOwnTwelveSeconds)
{
    auto backup = mounted(usbDrive("Backup", "1-1"), "/Volumes/Backup");
    EjectWorld world({backup});
    // Both outcomes are equal, so the two refused states look the same. A timer that compared only
    // kind and words would take the second refusal for its own and clear it too early.
    world.outcomes = {Outcome::refused(0xF8DA0010, std::nullopt), Outcome::refused(0xF8DA0010, std::nullopt)};
    const auto refuse = [&] {
        world.store->eject(world.shown("Backup"));
        world.background.runAll();
        world.queue.drain();
        EXPECT_EQ(world.reason("Backup"), "The drive couldn't be ejected.");
    };
    refuse();
    world.advance(10);
    refuse();
    // 12.5 s after the first refusal, but only 2.5 s after the second.
    world.advance(2.5); // the first refusal's 12 s are over
    EXPECT_EQ(world.kind("Backup"), EjectState::Kind::refused) << "the second refusal is shown";
    world.advance(9); // 11.5 s after the second
    EXPECT_EQ(world.kind("Backup"), EjectState::Kind::refused);
    // Brings the time since the second refusal to 12.5 s.
    world.advance(1);
    EXPECT_FALSE(world.kind("Backup")) << "cleared 12 s after the second";
}

TEST(StoreEject, ATimeMachineDriveAddsItsHintToARefusalOnly)
{
    auto backup = mounted(usbDrive("Backup", "1-1"), "/Volumes/Backup");
    backup.volumes[0].isTimeMachine = true;
    EjectWorld world({backup});
    world.outcomes = {Outcome::busy(std::nullopt)};
    world.store->eject(world.shown("Backup"));
    world.background.runAll();
    world.queue.drain();
    EXPECT_EQ(world.reason("Backup"), "Something is still using this drive. Close any files or windows on it, then try "
                                      "again. If Time Machine is backing up to it, wait for the backup to finish.");
    // Hands the outcome to the row directly, without a request. The comparison covers the whole
    // state, so a hint left in the reason would make it fail.
    world.store->applyEjectResult({world.shown("Backup").listKey()}, Outcome::ejected());
    EXPECT_EQ(world.store->ejectState(world.shown("Backup")), EjectState{EjectState::Kind::ejected});
}

TEST(StoreEject, TwoEjectsOfOneDriveNeverRunSideBySide)
{
    EjectWorld world({mounted(usbDrive("Backup", "1-1"), "/Volumes/Backup")});
    world.store->eject(world.shown("Backup"));
    // The row is already marked as ejecting, so this press adds no work.
    world.store->eject(world.shown("Backup"));
    EXPECT_EQ(world.background.waiting(), 1u);
}

TEST(StoreEject, AHandOverHoldingTheDriveRefusesUntilItEnds)
{
    EjectWorld world({mounted(usbDrive("Backup", "1-1"), "/Volumes/Backup")});
    // The reads are named by USB key, the same key that identifies the drive's row.
    world.store->setUSBReads({"1-1"});
    world.store->eject(world.shown("Backup"));
    EXPECT_EQ(world.reason("Backup"), "A health check is using this drive. Cancel it first.");
    EXPECT_EQ(world.background.waiting(), 0u);
    // Well past the 12 s after which an ordinary refusal disappears.
    world.advance(30);
    world.refresh(*world.store);
    EXPECT_EQ(world.kind("Backup"), EjectState::Kind::refused) << "no timer and no refresh clears it";
    // Replacing the set of reads with an empty one ends the hand-over, and the refusal goes with
    // it.
    world.store->setUSBReads({});
    EXPECT_FALSE(world.kind("Backup")) << "the hand-over's end does";
}

TEST(StoreEject, ASetsEjectKeepsTheGuardsOfEveryEject)
{
    // Members behind USB keys, so a hand-over can hold one of them.
    auto first = member("m1", "disk2", {"disk12"});
    // With a USB key the row goes by that key and no longer by the id, as the rows of the request
    // further down show.
    first.usbKey = "1-1";
    auto second = member("m2", "disk10", {"disk12"});
    second.usbKey = "1-2";
    EjectWorld world({mounted(drive("ssd", Kind::internalSSD), "/"), first, second});
    // Builds the set anew from what the store lists at that moment. Using at() makes an absent set
    // an exception, not a read past the end.
    const auto set = [&world] { return Pelloran::RAIDGroup::groups(world.store->drives()).at(0); };

    // A hand-over holding the second member keeps the whole set in place, and that member's row says why.
    world.store->setUSBReads({"1-2"});
    world.store->ejectSet(set());
    // One held member is enough to stop the other as well, since a set is never ejected in part.
    EXPECT_EQ(world.background.waiting(), 0u);
    EXPECT_FALSE(world.kind("m1"));
    EXPECT_EQ(world.reason("m2"), "A health check is using this drive. Cancel it first.");
    world.store->setUSBReads({});
    EXPECT_FALSE(world.kind("m2")) << "the hand-over's end clears it";

    // A double click: the second press finds the set ejecting and starts nothing.
    world.store->ejectSet(set());
    world.store->ejectSet(set());
    EXPECT_EQ(world.background.waiting(), 1u);
    EXPECT_EQ(world.kind("m1"), EjectState::Kind::ejecting);
    EXPECT_EQ(world.kind("m2"), EjectState::Kind::ejecting);
    world.background.runAll();
    world.queue.drain();
    ASSERT_EQ(world.asked.size(), 1u);
    // Two presses led to a single request that covers both rows.
    EXPECT_EQ(world.asked[0].rows, (std::vector<ListKey>{ListKey("1-1"), ListKey("1-2")}));

    // A set the store no longer lists is not ejected.
    world.store->ejectSet(Pelloran::RAIDGroup{"Gone", "Mirror", "Online", {member("m9", "disk40", {})}});
    EXPECT_EQ(world.asked.size(), 1u);
    EXPECT_EQ(world.background.waiting(), 0u);
}

TEST(StoreEject, RequestsForASet)
{
    auto good1 = member("m1", "disk2", {"disk12"});
    auto good2 = member("m2", "disk10", {"disk12"});
    // Copies of the second member with one fact changed, so only that fact can cause the refusal.
    auto boot = good2;
    boot.hostsBootVolume = true;
    auto internalDrive = good2;
    internalDrive.isInternal = true;
    struct Case {
        const char* name;
        std::vector<DriveSummary> members;
        bool made;
    };
    const std::vector<Case> cases{
        {"two members", {good1, good2}, true},
        {"a member holds the boot volume", {good1, boot}, false},
        {"a member sits inside the computer", {good1, internalDrive}, false},
    };
    for (const auto& c : cases) {
        const auto groups = Pelloran::RAIDGroup::groups(c.members);
        ASSERT_EQ(groups.size(), 1u);
        // The request is always made for the first member, which is fine by itself. Where none is
        // made, the other member is the reason.
        EXPECT_EQ(DriveStore::ejectRequest(c.members[0], groups).has_value(), c.made) << c.name;
    }
    // A member whose set is not among the groups goes alone (it can: it has RAID facts).
    const auto alone = DriveStore::ejectRequest(good1, {});
    // Without groups there is nothing to expand the request with, so it names this one row.
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->rows, std::vector<ListKey>{ListKey("m1")});
}

TEST(StoreEject, WhichStatesARefreshKeeps)
{
    // The first drive is listed without a mount point, the second with one; together with a row
    // that is not listed, these are the three situations in the table.
    const std::vector<DriveSummary> listed{usbDrive("Off", "1-1"), mounted(usbDrive("On", "1-2"), "/Volumes/On")};
    // By row: "1-1" is Off's, "1-2" On's.
    struct Case {
        const char* row;
        EjectState::Kind kind;
        bool kept;
    };
    // Refused and ejecting outlast even a vanished row, as other events end them. Ejected and
    // mounting hold while the drive is listed and unmounted: for "1-1" they stay, for "1-2" the
    // mounted volume has overtaken them. A failed mount goes when its row does. The last case uses
    // the drive's id where a row key belongs, so it matches nothing and is dropped.
    const std::vector<Case> cases{
        {"Gone", EjectState::Kind::refused, true},     {"Gone", EjectState::Kind::ejecting, true},
        {"1-1", EjectState::Kind::ejected, true},      {"1-2", EjectState::Kind::ejected, false},
        {"Gone", EjectState::Kind::ejected, false},    {"1-1", EjectState::Kind::mounting, true},
        {"1-2", EjectState::Kind::mounting, false},    {"1-1", EjectState::Kind::mountFailed, true},
        {"Gone", EjectState::Kind::mountFailed, false}, {"Off", EjectState::Kind::ejected, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DriveStore::keepsEjectState(ListKey(c.row), EjectState{c.kind}, listed), c.kept)
            << c.row << " " << static_cast<int>(c.kind);
    }
}

// The simulated Mac of fixtures/machines/eject.json, read and ejected as the
// application does: the machine's stand-ins, the read pass over the tree that
// follows the arbiter, and the program's ejector.
TEST(StoreEject, TheSimulatedMachineEjectsRefusesAndTimesOut)
{
    World world;
    // The world's clock, background and queue drive this machine as well, so the waits below pass
    // without real time.
    auto ejecting = ejectingMachine(world, "machines/eject.json");
    auto& env = ejecting.env;
    DriveStore store(env, false);
    world.refresh(store);

    // Returns a copy read from the current list, so it reflects the latest refresh. A name that is
    // not listed throws, which ends the test with a clear message.
    const auto find = [&](const std::string& bsdName) {
        for (const auto& d : store.allDrives()) {
            if (d.bsdName == bsdName) return d;
        }
        throw std::runtime_error("no drive " + bsdName);
    };
    const auto stateOf = [&](const std::string& bsdName) { return store.ejectState(find(bsdName)); };
    // Checks the mark between the press and the work, then carries the eject through to its
    // outcome.
    const auto run = [&](const std::string& bsdName) {
        store.eject(find(bsdName));
        EXPECT_EQ(stateOf(bsdName)->kind, EjectState::Kind::ejecting) << bsdName;
        world.background.runAll();
        world.queue.drain();
    };

    // The Thunderbolt drive: Preview holds a file, so the first unmount is refused and says who.
    run("disk4");
    EXPECT_EQ(stateOf("disk4")->reason,
              "In use by Preview (PID 4242). Quit it or close its files on the drive, then try again.");
    // Just past the 12 s of a refusal, so the row is free of the old state before the next try.
    world.advance(12.5);
    world.settle();
    EXPECT_FALSE(stateOf("disk4"));
    // The second unmount is never answered: the wait ends after 30 s.
    run("disk4");
    EXPECT_EQ(stateOf("disk4")->reason, "macOS didn't answer in time. Try again.");
    world.advance(12.5);
    world.settle();
    // The third goes through; the next read finds its volume unmounted, so the state stays.
    run("disk4");
    EXPECT_EQ(stateOf("disk4")->kind, EjectState::Kind::ejected);
    world.advance(1);
    world.settle();
    // The refresh has seen the unmounted volume, and the next line shows that this alone does not
    // end the ejected state.
    EXPECT_FALSE(find("disk4").mountPoint);
    EXPECT_EQ(stateOf("disk4")->kind, EjectState::Kind::ejected);

    // The mirror: both members at once, the set's disk first.
    run("disk2");
    EXPECT_EQ(stateOf("disk2")->kind, EjectState::Kind::ejected);
    // Only one member was pressed; the other one's state shows that the set went as a whole.
    EXPECT_EQ(stateOf("disk10")->kind, EjectState::Kind::ejected);
    std::vector<std::string> order;
    for (const auto& request : ejecting.standIns.arbiter ? std::dynamic_pointer_cast<Platform::SimulatedDiskArb>(
                                                              ejecting.standIns.arbiter)
                                                              ->requests()
                                                        : std::vector<Platform::SimulatedDiskArb::Request>{}) {
        // The arbiter also recorded the three tries on this drive, and leaving them out keeps only
        // the requests for the mirror.
        if (request.disk == "disk4") continue;
        order.push_back((request.kind == Platform::SimulatedDiskArb::Request::Kind::eject ? "eject " : "unmount ") +
                        request.disk);
    }
    // "disk12" lies on top of both members, so it has to be unmounted before either of them is
    // touched. Each member is then unmounted and ejected before the next one begins.
    EXPECT_EQ(order, (std::vector<std::string>{"unmount disk12", "unmount disk2", "eject disk2", "unmount disk10",
                                               "eject disk10"}));
}
