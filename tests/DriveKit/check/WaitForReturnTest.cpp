/*
 * Exercises Checker::waitForReturn, which watches a USB location until a drive and its volumes are
 * back or the time is up, and then logs one line. A machine is built in memory from JSON, with a
 * timeline saying when the disk appears and its volumes mount. Waiting puts that machine, a manual
 * clock and a snapshot-counting device tree together, and its wait() returns the simulated seconds
 * that passed. The tests compare the line, the duration and the mount requests the arbiter
 * received; the pure rule behind "back" is tested separately through isBack.
 */
#include "DriveKit/check/Checker.h"

#include "Platform/SimulatedMachine.h"
#include "Platform/diskarb/SimulatedDiskArb.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace DriveKit;
using nlohmann::json;

namespace {

// Used both as the location of the device in the tree and as the default place to watch, so the
// two agree unless a test passes another.
constexpr std::int64_t enclosureLocation = 0x0002'0100'0000'0000;

// A USB enclosure at `location` holding disk6 with the volumes A (disk6s1)
// and B (disk6s2); the arbiter's disk6 as given, its timeline as given.
std::shared_ptr<const Platform::SimulatedMachine> machine(const json& disk6, const json& timeline)
{
    // The whole disk with its two partitions as children. The names disk6, disk6s1 and disk6s2
    // must match those in `bothVolumes` and in the timelines, which refer to the same media by
    // name.
    const json media = {{"class", "IOMedia"},
                        {"properties", {{"BSD Name", "disk6"}, {"Whole", true}, {"Size", 1000204886016}}},
                        {"volume", json::object()},
                        {"children",
                         {{{"class", "IOMedia"},
                           {"properties", {{"BSD Name", "disk6s1"}, {"Whole", false}}},
                           {"volume", {{"name", "A"}, {"mountPoint", "/Volumes/A"}, {"kind", "exfat"}}}},
                          {{"class", "IOMedia"},
                           {"properties", {{"BSD Name", "disk6s2"}, {"Whole", false}}},
                           {"volume", {{"name", "B"}, {"mountPoint", "/Volumes/B"}, {"kind", "exfat"}}}}}}};
    // The chain from the USB device through the storage driver down to the media. The location
    // sits on the outermost entry, so a wait has to get from there to disk6 below it.
    const json device = {
        {"class", "IOUSBHostDevice"},
        {"properties", {{"idVendor", 5964}, {"idProduct", 4435}, {"locationID", enclosureLocation}}},
        {"children",
         {{{"class", "IOUSBMassStorageUASDriver"},
           {"children",
            {{{"class", "IOSCSIPeripheralDeviceType00"},
              {"conformsTo", {"IOBlockStorageDevice"}},
              {"properties", {{"Protocol Characteristics", {{"Physical Interconnect", "USB"},
                                                            {"Physical Interconnect Location", "External"}}},
                              {"Device Characteristics", {{"Product Name", "CT1000MX500SSD1"}}}}},
              {"children", {{{"class", "IOBlockStorageDriver"}, {"children", {media}}}}}}}}}}}};
    const json file = {{"format", "pelloran-machine"},
                       {"version", 1},
                       {"name", "wait"},
                       {"deviceTree", {{"entries", {device}}}},
                       {"diskArbitration", {{"disks", {{"disk6", disk6}}}, {"timeline", timeline}}}};
    auto loaded = Platform::SimulatedMachine::parse(file.dump(), TestSupport::fixturePath("machines/wait.json"));
    // EXPECT instead of ASSERT, because GoogleTest's ASSERT macros return without a value and
    // can't be used in a function that returns one.
    EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? "" : loaded.error().description);
    return loaded.ok() ? loaded.value() : nullptr;
}

const json bothVolumes = json::array({{{"bsdName", "disk6s1"}, {"mountPoint", "/Volumes/A"}},
                                      {{"bsdName", "disk6s2"}, {"mountPoint", "/Volumes/B"}}});

// Counts the snapshots taken, to tell whether a wait looked at all.
struct CountingTree final : Platform::DeviceTree {
    std::shared_ptr<const Platform::DeviceTree> inner;
    // Mutable because snapshot() is const, and atomic so that the count stays right if snapshots
    // are taken on another thread.
    mutable std::atomic<int> snapshots{0};
    Platform::DeviceSnapshot snapshot() const override
    {
        ++snapshots;
        return inner->snapshot();
    }
};

// One simulated machine and the record of a wait on it. The cases build a new one each time, so
// clock, lines and requests start afresh.
struct Waiting {
    Support::ManualClock clock;
    Platform::StandIns standIns;
    std::shared_ptr<CountingTree> tree = std::make_shared<CountingTree>();
    std::vector<std::string> lines;

    Waiting(const json& disk6, const json& timeline)
    {
        auto made = Platform::StandIns::forMachine(Platform::Machine::simulated(machine(disk6, timeline)), clock, clock);
        EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error());
        if (made.ok()) standIns = made.value();
        tree->inner = standIns.tree;
    }

    // Waits from now; the seconds it took.
    double wait(std::int64_t expected, double timeout, std::int64_t at = enclosureLocation)
    {
        auto services = Checker::Services::of(standIns, clock);
        services.tree = tree;
        const auto start = clock.uptime();
        Checker::waitForReturn(services, at, expected, timeout, [this](const std::string& line) { lines.push_back(line); });
        // Read from the manual clock, so a wait of 120 s is measured in simulated time.
        return clock.secondsSince(start);
    }

    std::vector<Platform::SimulatedDiskArb::Request> mountRequests() const
    {
        // A copy, so dropping the requests that aren't mounts leaves the arbiter's own record
        // alone.
        auto requests = std::static_pointer_cast<Platform::SimulatedDiskArb>(standIns.arbiter)->requests();
        std::erase_if(requests, [](const auto& request) { return request.kind != Platform::SimulatedDiskArb::Request::Kind::mount; });
        return requests;
    }
};

// The expected time-out line in the Mac wording; the test that switches to the host wording spells
// its line out. `seconds` is a whole number, so a time-out of 25.9 is reported as 25.
std::string timeOutLine(bool seen, int seconds)
{
    const auto number = std::to_string(seconds);
    if (seen) {
        return "The drive is back, but macOS hadn't mounted it after " + number +
               " s. If it doesn't appear, unplug it and plug it back in.";
    }
    return "The drive hadn't come back after " + number + " s. If it doesn't appear, unplug it and plug it back in.";
}

} // namespace

TEST(CheckWaitForReturn, IsBack)
{
    using namespace std::chrono_literals;
    struct Case {
        std::int64_t mounted, expected;
        // When a volume was first seen mounted; unset while none has been.
        std::optional<Support::Duration> firstMount;
        Support::Duration now;
        bool back;
    };
    // The last argument below is a grace of 5 s. With 1 of 2 volumes first seen at 10 s, 14 s is
    // too early and 15 s is enough, so the limit is inclusive. The last case has a first mount but
    // nothing mounted now, and that is not back however long it lasts. With nothing expected, 0
    // mounted is back at once.
    const Case cases[] = {
        {2, 2, std::nullopt, 0s, true},   {0, 0, std::nullopt, 0s, true}, {3, 2, 1s, 1s, true},
        {0, 1, std::nullopt, 60s, false}, {1, 2, std::nullopt, 60s, false},
        {1, 2, 10s, 14s, false},          {1, 2, 10s, 15s, true},         {0, 2, 10s, 60s, false},
    };
    for (const auto& c : cases) EXPECT_EQ(Checker::isBack(c.mounted, c.expected, c.firstMount, c.now, 5), c.back);
}

TEST(CheckWaitForReturn, EndsWithOneLineThatSaysWhatWasSeen)
{
    struct Case {
        const char* name;
        json disk6;
        json timeline;
        std::int64_t expected;
        double timeout;
        std::string line;
        // The wait looks at intervals, so its end is given as a window of about half a second
        // after the moment that should end it.
        double fromSeconds, toSeconds; // when the wait ends
        std::size_t mountRequests;
    };
    const json detached = {{"attached", false}, {"volumes", bothVolumes}};
    const json refusesMounts = {{"attached", false}, {"volumes", bothVolumes}, {"mount", {{"answer", "refuse"}}}};
    const json appearsAt1 = json::array({{{"at", 1}, {"event", "appeared"}, {"disk", "disk6"}}});
    // The partly mounted case ends at 9 s because the first mount at 4 s starts the 5 s grace. The
    // refusing disk shows that the mount is asked for once and not repeated in the 30 s that are
    // left before the time-out.
    const Case cases[] = {
        {"both volumes mount", detached,
         json::array({{{"at", 1}, {"event", "appeared"}, {"disk", "disk6"}},
                      {{"at", 2}, {"event", "mount"}, {"volume", "disk6s1"}},
                      {{"at", 2}, {"event", "mount"}, {"volume", "disk6s2"}}}),
         2, 120, "Back as disk6, 2 of 2 volumes mounted.", 2, 2.5, 0},
        {"nothing expected: the first sight ends it, mounted or not", detached, appearsAt1, 0, 120, "Back as disk6.", 1,
         1.5, 0},
        {"one of two mounts: it is back 5 s after that one was first seen", detached,
         json::array({{{"at", 1}, {"event", "appeared"}, {"disk", "disk6"}},
                      {{"at", 4}, {"event", "mount"}, {"volume", "disk6s1"}}}),
         2, 120, "Back as disk6, 1 of 2 volumes mounted.", 9, 9.5, 0},
        {"present but never mounted: one request to mount, after 30 s", refusesMounts, appearsAt1, 1, 60,
         timeOutLine(true, 60), 60, 60.5, 1},
        {"a time-out under 30 s asks for no mount", refusesMounts, appearsAt1, 1, 25.9, timeOutLine(true, 25), 25.9, 26.5, 0},
        {"a drive never seen again is not said to be back", detached, json::array(), 1, 10, timeOutLine(false, 10), 10,
         10.5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Waiting waiting(c.disk6, c.timeline);
        const double took = waiting.wait(c.expected, c.timeout);
        // Compares the whole list, so an extra progress line would fail as well as a wrong one.
        EXPECT_EQ(waiting.lines, (std::vector<std::string>{c.line}));
        EXPECT_GE(took, c.fromSeconds);
        EXPECT_LE(took, c.toSeconds);
        const auto requests = waiting.mountRequests();
        EXPECT_EQ(requests.size(), c.mountRequests);
        // Taking off an hour presumes that the manual clock starts at one hour; what is left is
        // the time since the start, which must be past 30 s.
        for (const auto& request : requests) EXPECT_GT(request.startedAt - std::chrono::hours(1), std::chrono::seconds(30));
    }
}

TEST(CheckWaitForReturn, ANudgedMountEndsTheWait)
{
    // Present from 1 s, never mounted by itself: the request at 30 s mounts it.
    Waiting waiting({{"attached", false}, {"volumes", bothVolumes}},
                    json::array({{{"at", 1}, {"event", "appeared"}, {"disk", "disk6"}}}));
    const double took = waiting.wait(2, 120);
    EXPECT_EQ(waiting.lines, (std::vector<std::string>{"Back as disk6, 2 of 2 volumes mounted."}));
    // Past 30 s shows that the request ended the wait, and the upper limit shows that the mount
    // was noticed soon after, well before the time-out of 120 s. One request is enough for both
    // volumes.
    EXPECT_GT(took, 30);
    EXPECT_LT(took, 31.5);
    EXPECT_EQ(waiting.mountRequests().size(), 1u);
}

TEST(CheckWaitForReturn, AZeroTimeOutEndsAtOnceWithoutLooking)
{
    // NaN needs its own case: it compares false with everything, so a plain `timeout <= 0` would
    // let it through.
    for (const double timeout : {0.0, -3.0, std::nan("")}) {
        Waiting waiting({{"attached", true}, {"volumes", bothVolumes}}, json::array());
        EXPECT_EQ(waiting.wait(1, timeout), 0);
        // The disk is attached and mounted, yet the line says it hadn't come back: without a look,
        // nothing was seen.
        EXPECT_EQ(waiting.lines, (std::vector<std::string>{timeOutLine(false, 0)}));
        EXPECT_EQ(waiting.tree->snapshots.load(), 0);
    }
}

TEST(CheckWaitForReturn, OnTheHostTheTimeOutLineSpeaksOfNoMac)
{
    // Holds for this scope, so the other tests keep the Mac wording.
    const TestSupport::ScopedWording host(Support::Wording::host);
    Waiting waiting({{"attached", true}, {"volumes", bothVolumes}, {"mount", {{"answer", "refuse"}}}}, json::array());
    // Mounted at the start: unmount it, so the drive is present but not back.
    ASSERT_TRUE(std::static_pointer_cast<Platform::SimulatedDiskArb>(waiting.standIns.arbiter)
                    ->unmountWhole("disk6", [](std::optional<Platform::Dissenter>) {})
                    .ok());
    waiting.clock.advance(std::chrono::seconds(0));
    // The 3 s end before the mount request due after 30 s, so the volumes stay unmounted. The disk
    // itself is seen, which selects the "is back" line.
    waiting.wait(1, 3);
    EXPECT_EQ(waiting.lines, (std::vector<std::string>{"The drive is back, but it hadn't been mounted again after 3 s. If "
                                                       "it doesn't appear, unplug it and plug it back in."}));
}
