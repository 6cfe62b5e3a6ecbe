/*
 * Drives Checker::handOver, the sequence that unmounts a USB drive, takes its device over, reads
 * it and gives it back, with scripted steps in place of the real system. A Script holds the
 * answers each step will give and records the calls, the logged lines and the release callbacks;
 * run plays one drive through it and puts the outcome into words. The tables then compare the
 * recorded events and lines exactly, so a step that is missing, extra or out of order fails.
 * Smaller tests cover the early refusals, the number of volumes to wait for and Linux disk names.
 */
#include "CheckRig.h"

#include "DriveKit/check/USBSteps.h"

#include <gtest/gtest.h>

using namespace DriveKit;
using CheckRig::FakeEnclosure;

namespace {

// Needs more than 32 bits, so code that narrowed the location on its way to the capture or wait
// step would show a different number in the events.
constexpr std::int64_t location = 0x0002'0100'0000'0000;

// A volume without a mount point is known but not mounted. The whole disk it belongs to is told
// only by its name: disk5s1 lies on disk5 even when it is listed under the drive disk4.
Volume volume(const std::string& name, std::optional<std::string> mountPoint)
{
    Volume made;
    made.bsdName = name;
    made.mountPoint = std::move(mountPoint);
    return made;
}

// The default drive passes every early refusal: it has a USB device and none of the flags that
// make a takeover unsafe. Tests change one property at a time from here.
Drive usbDrive(std::vector<Volume> volumes)
{
    Drive drive;
    drive.bsdName = "disk4";
    drive.model = "CT1000MX500SSD1";
    drive.sizeBytes = 1'000'204'886'016;
    drive.transport = Transport::usb;
    drive.usb = USBInfo{0x174C, 0x1153, location, std::string("ASM1153E"), std::string("ASMedia"), 0x1000};
    drive.volumes = std::move(volumes);
    return drive;
}

// Steps that do what the test scripts and note each call, in order.
struct Script {
    // The defaults describe the path where everything works, so a case sets only what differs from
    // it.
    bool root = true;
    bool backup = false;
    // Successive answers of the open-file probe; the last one repeats.
    std::vector<std::vector<std::string>> holders{{}};
    // Keyed by whole disk name, such as "disk5". A disk that is not listed unmounts without error,
    // and a listed one fails each time it is tried.
    std::map<std::string, Checker::Error> unmountFailures;
    // Successive answers of the look at what is still mounted; the last one repeats.
    std::vector<std::vector<std::string>> stillMounted{{}};
    // When set, the capture step returns this error and the enclosure is never handed out, so its
    // release count must stay at zero.
    std::optional<Checker::Error> captureFailure;
    // Kept here as well as handed to the code under test, so the enclosure's release count can
    // still be read after the run.
    std::shared_ptr<FakeEnclosure> enclosure = FakeEnclosure::ssd();

    std::vector<std::string> events;
    std::vector<std::string> lines;
    int releases = 0;
    std::size_t holderCalls = 0;
    std::size_t stillCalls = 0;

    Checker::USBSteps steps()
    {
        // Done when the steps are built, not when the Script is made, because a case may have put
        // another enclosure in place by then. The steps and the enclosure point into this Script,
        // so it must stay where it is while they are in use.
        enclosure->events = &events;
        Checker::USBSteps steps;
        // Leaves no event, unlike the other steps. Whether root rights were asked for shows only
        // in the outcome.
        steps.isRoot = [this] { return root; };
        steps.backupRunning = [this](const Drive&) {
            events.push_back("backup?");
            return backup;
        };
        steps.openFileHolders = [this](const std::vector<std::string>& mountPoints) {
            std::string event = "holders";
            for (const auto& mountPoint : mountPoints) event += " " + mountPoint;
            events.push_back(event);
            // The index stops at the last answer: with two answers, calls one, two and three get
            // answers 0, 1 and 1. The list must hold at least one answer, if only an empty one, or
            // there is nothing to index.
            return holders[std::min(holderCalls++, holders.size() - 1)];
        };
        steps.unmountWhole = [this](const std::string& name) -> Support::Result<void, Checker::Error> {
            // Noted before the failure is looked up, so a refused unmount appears in the events
            // just like a successful one.
            events.push_back("unmount " + name);
            if (const auto found = unmountFailures.find(name); found != unmountFailures.end()) {
                return Support::failure(found->second);
            }
            return {};
        };
        steps.mountWhole = [this](const std::string& name) { events.push_back("mount " + name); };
        steps.stillMounted = [this](const std::string& name) {
            events.push_back("still " + name);
            // The answers go by call, not by disk name. A case must list them in the order the
            // sequence looks, whichever disk it asks about.
            return stillMounted[std::min(stillCalls++, stillMounted.size() - 1)];
        };
        steps.capture = [this](std::int64_t at) -> Support::Result<std::shared_ptr<HandedOverDrive>, Checker::Error> {
            events.push_back("capture " + std::to_string(at));
            if (captureFailure) return Support::failure(*captureFailure);
            return std::shared_ptr<HandedOverDrive>(enclosure);
        };
        steps.waitForReturn = [this](std::int64_t at, std::int64_t expected, const Checker::Log& log) {
            events.push_back("wait " + std::to_string(at) + " " + std::to_string(expected));
            // Written through the log the step was given, which proves that the wait reports to
            // the same place as the rest of the sequence and shows where its lines fall.
            log("(wait ends)");
        };
        return steps;
    }

    // The outcome in words: the report's source, or the error's description.
    std::string run(const Drive& drive)
    {
        // The release callback is recorded twice: the count shows that it ran once, and the event
        // shows where it ran, which is after the enclosure's own "release".
        const auto result = Checker::handOver(
            drive, [this](const std::string& line) { lines.push_back(line); },
            [this] {
                ++releases;
                events.push_back("onRelease");
            },
            steps());
        if (result.ok()) return "report: " + result.value().source;
        return "error: " + Checker::describe(result.error());
    }
};

const std::string capturing = "capture " + std::to_string(location);
// The trailing 1 is the number of volumes expected back. It fits the drives whose own disk holds
// one volume; cases with another number spell the event out.
const std::string waiting1 = "wait " + std::to_string(location) + " 1";
const std::string unmounting = "Unmounting disk4\u2026";
const std::string takingOver = "Taking over the USB device\u2026";
const std::string givingBack = "Giving the device back to macOS\u2026";
const std::string waitingLine = "Waiting for the drive to come back\u2026";
// Comes from the fake's INQUIRY answer, where vendor and product sit in space-padded fields at
// bytes 8 and 16. The padding after "ASMT" must be cut for the line to have a single space there.
const std::string enclosureLine = "Enclosure reports: ASMT 2115";
// The model is read from the identify page of the fixtures, not taken from the drive description.
// The default enclosure accepts both command sizes, and the 16-byte one is expected to be used.
const std::string driveLine = "Drive: CT1000MX500SSD1 (ATA PASS-THROUGH 16)";
const std::string report = "report: ATA SMART over USB (ASMedia ASM1153 bridge)";
// Ends with the indent of the first holder. A case adds its holder text and then busyEnd, and any
// further holder brings its own newline and indent.
const std::string busy = "error: macOS couldn't unmount the drive because something is using it:\n  ";
const std::string busyEnd = "\nClose those files or windows (or `cd` out of the drive in Terminal) and try again. Or run "
                            "`pelloran watch` and plug the drive in again: it's checked before it mounts.";

Checker::Error refusal(const std::string& text) { return Checker::Error(DiskArb::Failure::unmountRefused(text)); }

} // namespace

// Every path of the sequence, with the steps it calls, the lines it logs and
// what it gives, checked against one table.
TEST(CheckHandOver, RunsTheStepsInOrderOnEveryPath)
{
    struct Case {
        const char* name;
        Drive drive;
        std::function<void(Script&)> setUp;
        std::vector<std::string> events;
        std::vector<std::string> lines;
        std::string outcome;
    };
    // One mounted volume on the drive's own disk, the plainest drive that needs an unmount.
    const auto photos = std::vector<Volume>{volume("disk4s1", "/Volumes/Photos")};
    // The second volume lies on another whole disk, so this drive takes two unmounts, and the
    // second can fail after the first has succeeded.
    const auto twoDisks = std::vector<Volume>{volume("disk4s1", "/Volumes/A"), volume("disk5s1", "/Volumes/B")};
    // The lines of a successful read from the takeover on. Drives with something mounted log the
    // unmounting line before these, which is what the helper below puts in front.
    const std::vector<std::string> fullRead{takingOver, enclosureLine, driveLine, givingBack, waitingLine, "(wait ends)"};
    const auto with = [](std::vector<std::string> first, const std::vector<std::string>& rest) {
        first.insert(first.end(), rest.begin(), rest.end());
        return first;
    };
    const auto nothing = [](Script&) {};

    const Case cases[] = {
        {"a mounted drive is unmounted, read, given back and waited for", usbDrive(photos), nothing,
         {"backup?", "holders /Volumes/Photos", "unmount disk4", "still disk4", capturing, "release", "onRelease", waiting1},
         with({unmounting}, fullRead), report},
        {"no mounted volume: no probe, no unmount, the wait expects one volume",
         usbDrive({volume("disk4s1", std::nullopt)}), nothing,
         {"backup?", capturing, "release", "onRelease", waiting1}, fullRead, report},
        {"no volumes at all: the wait expects none", usbDrive({}), nothing,
         {"backup?", capturing, "release", "onRelease", "wait " + std::to_string(location) + " 0"}, fullRead, report},
        {"indexers' holder lines do not stop the unmount", usbDrive(photos),
         [](Script& s) {
             // One answer with three lines, all from system indexers. The first probe drops such
             // lines, and with none left the sequence goes on to unmount.
             s.holders = {{"mds (PID 88) has /Volumes/Photos/.Spotlight-V100 open",
                           "mdworker_shared (PID 301) has /Volumes/Photos/a.jpg open",
                           "fseventsd (PID 72) has /Volumes/Photos/.fseventsd/0001 open"}};
         },
         {"backup?", "holders /Volumes/Photos", "unmount disk4", "still disk4", capturing, "release", "onRelease", waiting1},
         with({unmounting}, fullRead), report},
        {"other holders stop the check before anything changes, without the indexers' lines", usbDrive(photos),
         [](Script& s) {
             // Two of the three lines remain after the indexer's is dropped, and they alone make
             // up the error. No line is logged, because the probe runs before the unmounting line.
             s.holders = {{"mds (PID 88) has /Volumes/Photos/.Spotlight-V100 open",
                           "Finder (PID 412) has its working folder at /Volumes/Photos",
                           "Preview (PID 77) has /Volumes/Photos/a.jpg open"}};
         },
         {"backup?", "holders /Volumes/Photos"}, {},
         busy + "Finder (PID 412) has its working folder at /Volumes/Photos\n  Preview (PID 77) has /Volumes/Photos/a.jpg open" +
             busyEnd},
        {"volumes on other whole disks unmount those after the drive's own, in text order",
         usbDrive({volume("disk4s1", "/Volumes/A"), volume("disk5s1", "/Volumes/B"), volume("disk10s2", std::nullopt),
                   volume("disk4s2", std::nullopt)}),
         nothing,
         {"backup?", "holders /Volumes/A /Volumes/B", "unmount disk4", "unmount disk10", "unmount disk5", "still disk4",
          capturing, "release", "onRelease", "wait " + std::to_string(location) + " 2"},
         with({unmounting}, fullRead), report},
        {"the second disk refuses before taking anything down: the first is mounted again and the holders are named "
         "unfiltered",
         usbDrive(twoDisks),
         [](Script& s) {
             // disk4 is already down when disk5 refuses, so disk4 has to be mounted again before
             // the error is returned.
             s.unmountFailures.emplace("disk5", refusal("Resource busy"));
             // The first probe finds nothing and lets the unmount begin; the second, made after
             // the refusal, finds mds. Here the indexer's line is kept, since it may be the very
             // thing that caused the refusal.
             s.holders = {{}, {"mds (PID 88) has /Volumes/B/.Spotlight-V100 open"}};
             // /Volumes/B was the only volume mounted on disk5 and it still is, so the refusal
             // took nothing down there and disk5 is not mounted again.
             s.stillMounted = {{"/Volumes/B"}};
         },
         {"backup?", "holders /Volumes/A /Volumes/B", "unmount disk4", "unmount disk5", "still disk5", "mount disk4",
          "holders /Volumes/A /Volumes/B"},
         {unmounting, "Mounting disk4 again\u2026"}, busy + "mds (PID 88) has /Volumes/B/.Spotlight-V100 open" + busyEnd},
        {"a refusal with no holder to name gives the arbiter's own words", usbDrive(twoDisks),
         [](Script& s) {
             // No holders are scripted, so the probe after the refusal comes back empty and the
             // refusal's text takes the place of the holder list.
             s.unmountFailures.emplace("disk5", refusal("Resource busy"));
             s.stillMounted = {{"/Volumes/B"}};
         },
         {"backup?", "holders /Volumes/A /Volumes/B", "unmount disk4", "unmount disk5", "still disk5", "mount disk4",
          "holders /Volumes/A /Volumes/B"},
         {unmounting, "Mounting disk4 again\u2026"}, busy + "Resource busy" + busyEnd},
        {"a refusal part-way through the drive's own disk: what it took down is mounted again",
         usbDrive({volume("disk4s1", "/Volumes/A"), volume("disk4s2", "/Volumes/B")}),
         [](Script& s) {
             // Two volumes were mounted on disk4 and only one is left after the refusal. That
             // difference is what calls for mounting disk4 again, although its unmount failed.
             s.unmountFailures.emplace("disk4", refusal("Resource busy"));
             s.stillMounted = {{"/Volumes/B"}}; // A went down before B refused
         },
         {"backup?", "holders /Volumes/A /Volumes/B", "unmount disk4", "still disk4", "mount disk4",
          "holders /Volumes/A /Volumes/B"},
         {unmounting, "Mounting disk4 again\u2026"}, busy + "Resource busy" + busyEnd},
        {"the drive's own disk refuses before taking anything down: nothing to mount again", usbDrive(twoDisks),
         [](Script& s) {
             // Everything that was mounted on disk4 is still mounted, and disk5 was never tried,
             // so no mount follows.
             s.unmountFailures.emplace("disk4", refusal("Resource busy"));
             s.stillMounted = {{"/Volumes/A"}};
         },
         {"backup?", "holders /Volumes/A /Volumes/B", "unmount disk4", "still disk4", "holders /Volumes/A /Volumes/B"},
         {unmounting}, busy + "Resource busy" + busyEnd},
        {"the second disk times out: its error, after the first is mounted again", usbDrive(twoDisks),
         [](Script& s) { s.unmountFailures.emplace("disk5", Checker::Error(DiskArb::Failure::timeout())); },
         {"backup?", "holders /Volumes/A /Volumes/B", "unmount disk4", "unmount disk5", "mount disk4"},
         {unmounting, "Mounting disk4 again\u2026"}, "error: Timed out waiting for the drive."},
        {"the drive's own disk is not found: nothing was unmounted, nothing to mount again", usbDrive(twoDisks),
         [](Script& s) { s.unmountFailures.emplace("disk4", Checker::Error(DiskArb::Failure::noDisk())); },
         {"backup?", "holders /Volumes/A /Volumes/B", "unmount disk4"}, {unmounting}, "error: The disk wasn't found."},
        {"still mounted after the unmount: busy, after what was unmounted is mounted again", usbDrive(twoDisks),
         [](Script& s) { s.stillMounted = {{"/Volumes/A", "/Volumes/B"}}; },
         {"backup?", "holders /Volumes/A /Volumes/B", "unmount disk4", "unmount disk5", "still disk4", "mount disk5",
          "mount disk4"},
         {unmounting, "Mounting disk5 again\u2026", "Mounting disk4 again\u2026"},
         busy + "Still mounted after unmounting: /Volumes/A, /Volumes/B" + busyEnd},
        {"the capture fails: released at once, no giving back, the wait still runs, then the error", usbDrive(photos),
         [](Script& s) {
             // The enclosure never changes hands, hence no "release" event and no giving-back
             // line, yet onRelease and the wait still run. Only after the wait is the disk looked
             // at again and, with nothing mounted, mounted.
             s.captureFailure = Checker::Error(CapturedUSBDrive::Failure::of(CapturedUSBDrive::Failure::Kind::deviceNotFound));
         },
         {"backup?", "holders /Volumes/Photos", "unmount disk4", "still disk4", capturing, "onRelease", waiting1,
          "still disk4", "mount disk4"},
         {unmounting, takingOver, waitingLine, "(wait ends)", "Mounting disk4 again\u2026"},
         "error: The USB device disappeared."},
        {"the read fails: the device is still given back and waited for, then the read's error", usbDrive(photos),
         [](Script& s) { s.enclosure = FakeEnclosure::ssd(false, false, true); },
         {"backup?", "holders /Volumes/Photos", "unmount disk4", "still disk4", capturing, "release", "onRelease", waiting1,
          "still disk4", "mount disk4"},
         {unmounting, takingOver, enclosureLine, "  refused 133", "  refused 161", givingBack, waitingLine, "(wait ends)",
          "Mounting disk4 again\u2026"},
         "error: This enclosure (ASMedia ASM1153 bridge) doesn't pass health requests through to the drive."},
        {"the drive is unplugged during the read: said so, not blamed on the enclosure", usbDrive(photos),
         [](Script& s) {
             // Answers INQUIRY but refuses both command sizes. The fake notes the first byte of
             // each refused block, 133 and then 161, and the sequence logs those notes indented,
             // which shows that the second size was tried after the first failed.
             s.enclosure = FakeEnclosure::ssd(false, false, true);
             // The commands fail exactly as in the case before; this flag alone turns the
             // enclosure error into the one for a vanished device.
             s.enclosure->gone = true;
         },
         {"backup?", "holders /Volumes/Photos", "unmount disk4", "still disk4", capturing, "release", "onRelease", waiting1,
          "still disk4", "mount disk4"},
         {unmounting, takingOver, enclosureLine, "  refused 133", "  refused 161",
          "The drive was unplugged while it was being read.", givingBack, waitingLine, "(wait ends)",
          "Mounting disk4 again\u2026"},
         "error: The USB device disappeared."},
        {"a command never ends: no report from what came before it, the device is given back", usbDrive(photos),
         [](Script& s) { s.enclosure->stopped = true; },
         {"backup?", "holders /Volumes/Photos", "unmount disk4", "still disk4", capturing, "release", "onRelease", waiting1,
          "still disk4", "mount disk4"},
         {unmounting, takingOver, enclosureLine, driveLine, "The drive stopped answering a command.", givingBack,
          waitingLine, "(wait ends)", "Mounting disk4 again\u2026"},
         "error: USB transfer failed: the drive stopped answering a command"},
        {"the read fails but the drive came back mounted: nothing is mounted again", usbDrive(photos),
         [](Script& s) {
             // The failed read matches the earlier case; only the look after the wait differs.
             s.enclosure = FakeEnclosure::ssd(false, false, true);
             // The first answer serves the look right after the unmount, where the disk must be
             // clear. The second serves the look after the wait and finds the volume back, so
             // mounting it would be needless.
             s.stillMounted = {{}, {"/Volumes/Photos"}};
         },
         {"backup?", "holders /Volumes/Photos", "unmount disk4", "still disk4", capturing, "release", "onRelease", waiting1,
          "still disk4"},
         {unmounting, takingOver, enclosureLine, "  refused 133", "  refused 161", givingBack, waitingLine, "(wait ends)"},
         "error: This enclosure (ASMedia ASM1153 bridge) doesn't pass health requests through to the drive."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Script for each case, so call counters, events and enclosure state start over.
        Script script;
        c.setUp(script);
        EXPECT_EQ(script.run(c.drive), c.outcome);
        EXPECT_EQ(script.events, c.events);
        EXPECT_EQ(script.lines, c.lines);
        // Searches for the attempt, not its success: onRelease is owed as soon as the capture step
        // is called, even when it fails.
        const bool tookDevice = std::find(script.events.begin(), script.events.end(), capturing) != script.events.end();
        EXPECT_EQ(script.releases, tookDevice ? 1 : 0) << "onRelease once, and only once the device was asked for";
        // The enclosure itself can be released only when the capture gave it out, so a failed
        // capture expects one callback but no release.
        const bool gotDevice = tookDevice && !script.captureFailure;
        EXPECT_EQ(script.enclosure->releases, gotDevice ? 1 : 0);
    }
}

// Steps 1 to 4 refuse before anything is looked at or changed.
TEST(CheckHandOver, RefusalsChangeNothing)
{
    struct Case {
        const char* name;
        std::function<void(Drive&, Script&)> setUp;
        std::string outcome;
        std::vector<std::string> events;
    };
    // The order of the checks shows in the cases: unsafe reasons win over missing root rights, and
    // the backup question, the only one here that leaves an event, comes after the others have
    // passed.
    const Case cases[] = {
        {"a drive holding the startup volume",
         [](Drive& d, Script&) { d.hostsBootVolume = true; },
         "error: Pelloran won't take over this drive because it holds the startup volume.", {}},
        {"reasons come before the lack of root rights",
         [](Drive& d, Script& s) {
             d.isRAIDMember = true;
             d.hostsCurrentDirectory = true;
             s.root = false;
         },
         "error: Pelloran won't take over this drive because it is a member of a software RAID set, and it holds the "
         "folder you are working in.",
         {}},
        {"not root", [](Drive&, Script& s) { s.root = false; },
         "error: Reading SMART over USB needs administrator rights. Run with sudo.", {}},
        {"no USB device", [](Drive& d, Script&) { d.usb.reset(); }, "error: No USB device found for this drive.", {}},
        {"a backup is running", [](Drive&, Script& s) { s.backup = true; },
         "error: A Time Machine backup is running. Try again when it finishes.", {"backup?"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Script script;
        // Has a mounted volume on purpose: if a refusal came too late, a holder probe or an
        // unmount would appear in the events.
        Drive drive = usbDrive({volume("disk4s1", "/Volumes/Photos")});
        c.setUp(drive, script);
        EXPECT_EQ(script.run(drive), c.outcome);
        EXPECT_EQ(script.events, c.events);
        EXPECT_TRUE(script.lines.empty());
        EXPECT_EQ(script.releases, 0);
    }
}

TEST(CheckHandOver, ExpectedVolumes)
{
    struct Case {
        std::vector<Volume> volumes;
        std::int64_t expected;
    };
    // Volumes on the drive's own whole disk count, mounted or not. In the last case disk4s1 and
    // disk4s2 count and disk5s1 does not, which gives 2.
    const Case cases[] = {
        {{}, 0},
        {{volume("disk4s1", std::nullopt)}, 1},
        {{volume("disk4s1", "/Volumes/A")}, 1},
        {{volume("disk4s1", "/Volumes/A"), volume("disk4s2", std::nullopt), volume("disk5s1", "/Volumes/B")}, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(Checker::expectedVolumes(usbDrive(c.volumes)), c.expected);
}

// Linux's partition names are not BSD names: every one lies on the drive's own disk.
TEST(CheckHandOver, LinuxPartitionsLieOnTheDrivesOwnDisk)
{
    Script script;
    // The name sds is a trap for BSD rules: cutting "s1" off, as disk4s1 becomes disk4, would turn
    // sds1 into "sd", which is not the drive's disk. The last volume bears the name of the whole
    // disk itself.
    Drive drive = usbDrive({volume("sds1", "/media/ada/Photos"), volume("sds2", "/media/ada/Work"), volume("sds", std::nullopt)});
    drive.bsdName = "sds";
    EXPECT_EQ(script.run(drive), report);
    EXPECT_EQ(std::count(script.events.begin(), script.events.end(), "unmount sds"), 1);
    // Counts every event that starts with "unmount", whatever the disk. Together with the count
    // above this proves that sds was the only disk unmounted.
    EXPECT_EQ(std::count_if(script.events.begin(), script.events.end(),
                            [](const std::string& event) { return event.rfind("unmount", 0) == 0; }),
              1);
}
