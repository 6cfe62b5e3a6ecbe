/*
 * Runs scripted JSON sections through the simulated arbiter and checks what watchers and
 * requesters hear. A section lists disks with their volumes and scripted answers, and may add a
 * timeline of events. One manual clock serves as both time arguments, so reports, timeline events
 * and answers arrive only when a test advances it, and advancing by zero delivers what is already
 * due. A direct attemptMount is the exception: it asks and tells the watchers before it returns.
 */
#include "Platform/SimulatedMachine.h"
#include "Platform/diskarb/SimulatedDiskArb.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace Platform;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Returns null when the section is refused, so callers must assert on the pointer before using it.
// EXPECT is used because gtest's ASSERT macros need a function that returns void.
std::shared_ptr<SimulatedDiskArb> arbiterFrom(const json& section, Support::ManualClock& clock)
{
    auto made = SimulatedDiskArb::fromSection(section, clock, clock);
    EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error());
    return made.ok() ? made.value() : nullptr;
}

// What a registration hears, in order, as "appeared disk4", "mounted disk4s1 /Volumes/X", …
struct Recorder {
    std::vector<std::string> heard;
    // Left empty, it approves every mount. It is looked up at the time of asking, so a test may
    // set it after callbacks() was called.
    std::function<std::optional<Dissenter>(const DiskArb::MountEvent&)> approver;

    // The callbacks capture this recorder's address, so it must stay in place and outlive the
    // registration. The tests declare the recorder before the registration, which is therefore
    // destroyed first.
    DiskArb::Callbacks callbacks()
    {
        DiskArb::Callbacks callbacks;
        callbacks.diskAppeared = [this](const DiskArb::DiskEvent& e) {
            heard.push_back("appeared " + e.bsdName + (e.isWhole ? "" : " (partition)"));
        };
        callbacks.diskDisappeared = [this](const DiskArb::DiskEvent& e) {
            heard.push_back("disappeared " + e.bsdName + (e.isWhole ? "" : " (partition)"));
        };
        // The question is noted before it is answered, so a refused mount leaves an "asked" entry
        // with no "mounted" entry after it.
        callbacks.approveMount = [this](const DiskArb::MountEvent& e) -> std::optional<Dissenter> {
            heard.push_back("asked " + e.bsdName);
            return approver ? approver(e) : std::nullopt;
        };
        callbacks.mounted = [this](const DiskArb::MountEvent& e) { heard.push_back("mounted " + e.bsdName + " " + e.mountPoint); };
        callbacks.unmounted = [this](const DiskArb::MountEvent& e) {
            heard.push_back("unmounted " + e.bsdName + " " + e.mountPoint);
        };
        return callbacks;
    }
};

// The "at" values are seconds after the clock's starting point. disk6 begins detached, arrives at
// 5, has a mount attempted at 5.5 and leaves at 9; disk2 is there throughout.
const json timelineSection = json::parse(R"({
    "disks": {
        "disk2": {"volumes": [{"bsdName": "disk2s1", "mountPoint": "/Volumes/Data"}]},
        "disk6": {"attached": false, "volumes": [{"bsdName": "disk6s2", "mountPoint": "/Volumes/Work"}]}
    },
    "timeline": [
        {"at": 5, "event": "appeared", "disk": "disk6"},
        {"at": 5.5, "event": "mount", "volume": "disk6s2"},
        {"at": 9, "event": "disappeared", "disk": "disk6"}
    ]})");

} // namespace

TEST(SimulatedDiskArb, RefusesSectionsThatBreakTheFormat)
{
    // The reason is a fragment searched for in the error, so the wording around it may change
    // without breaking a row.
    struct Case {
        const char* section;
        const char* reason;
    };
    const Case cases[] = {
        {R"([])", "diskArbitration must be an object"},
        {R"({"disks": {"Disk4": {}}})", "a disk's name must be plain"},
        {R"({"disks": {"disk4": {"unmount": {"answer": "maybe"}}}})", "disk4.unmount.answer must be"},
        {R"({"disks": {"disk4": {"unmount": {"answer": "refuse", "status": "busy"}}}})", "disk4.unmount.status must be"},
        {R"({"disks": {"disk4": {"unmount": {"answer": "approve", "text": "why"}}}})", "only a refusal has a status or a text"},
        {R"({"disks": {"disk4": {"mount": {"answer": "none", "afterSeconds": -1}}}})", "disk4.mount.afterSeconds"},
        {R"({"disks": {"disk4": {"mount": []}}})", "disk4.mount must not be an empty list"},
        {R"({"disks": {"disk4": {"volumes": [{"bsdName": "disk4s1"}]}}})", "disk4.volumes[0]"},
        {R"({"disks": {"disk4": {"volumes": [{"bsdName": "../etc", "mountPoint": "/x"}]}}})", "plain disk name"},
        {R"({"disks": {"disk4": {"attached": false, "volumes": [{"bsdName": "disk4s1", "mountPoint": "/x", "mounted": true}]}}})",
         "cannot be mounted on a disk that is not attached"},
        {R"({"disks": {"disk4": {}}, "timeline": [{"at": 1, "event": "appeared", "disk": "disk9"}]})",
         "timeline[0].disk names no disk listed"},
        {R"({"disks": {"disk4": {}}, "timeline": [{"at": 1, "event": "explode", "disk": "disk4"}]})", "timeline[0].event must be"},
        {R"({"disks": {"disk4": {}}, "timeline": [{"event": "appeared", "disk": "disk4"}]})", "timeline[0].at is required"},
    };
    Support::ManualClock clock;
    for (const auto& c : cases) {
        // json::parse throws on malformed text, so each row has to be valid JSON that breaks only
        // the section's own rules.
        const auto made = SimulatedDiskArb::fromSection(json::parse(c.section), clock, clock);
        ASSERT_FALSE(made.ok()) << c.section;
        EXPECT_NE(made.error().find(c.reason), std::string::npos) << c.section << " gave: " << made.error();
    }
}

TEST(SimulatedDiskArb, PlaysItsTimelineToWatchersAndAsksBeforeMounting)
{
    // The arbiter works with this clock by reference, so the clock is declared first and destroyed
    // last.
    Support::ManualClock clock;
    auto arbiter = arbiterFrom(timelineSection, clock);
    ASSERT_TRUE(arbiter);
    Recorder first, second;
    second.approver = [](const DiskArb::MountEvent&) { return Dissenter{0xF8DA0002, std::string("no")}; };
    auto a = arbiter->watch(first.callbacks());
    ASSERT_TRUE(a.ok());
    clock.advance(0s);
    EXPECT_EQ(first.heard, (std::vector<std::string>{"appeared disk2", "appeared disk2s1 (partition)"}))
        << "the disks attached at registration come first";

    auto b = arbiter->watch(second.callbacks());
    // Six seconds passes the events at 5 and 5.5 but stops short of the departure at 9, so disk6
    // is still attached for the mount attempted by hand below.
    clock.advance(6s);
    EXPECT_EQ(first.heard, (std::vector<std::string>{"appeared disk2", "appeared disk2s1 (partition)", "appeared disk6",
                                                     "appeared disk6s2 (partition)", "asked disk6s2"}));
    // The second watcher refused: the mount did not happen and is on record.
    EXPECT_EQ(arbiter->isMounted("disk6s2"), false);
    ASSERT_EQ(arbiter->refusedMounts().size(), 1u);
    EXPECT_EQ(arbiter->refusedMounts()[0].volume, (DiskArb::MountEvent{"disk6s2", "/Volumes/Work"}));
    EXPECT_EQ(arbiter->refusedMounts()[0].dissenter, (Dissenter{0xF8DA0002, std::string("no")}));
    // The clock starts at one hour. The refusal carries the event's own time, 5.5 seconds later,
    // although the advance ran on to 6 seconds.
    EXPECT_EQ(arbiter->refusedMounts()[0].at, std::chrono::hours(1) + 5500ms);

    // Once the refusing watcher is gone, the system may mount it.
    b.value().reset();
    first.heard.clear();
    // An empty result means nobody objected and the volume is mounted. The watcher has heard both
    // steps by the time the call returns, without the clock moving.
    EXPECT_EQ(arbiter->attemptMount("disk6s2"), std::nullopt);
    EXPECT_EQ(first.heard, (std::vector<std::string>{"asked disk6s2", "mounted disk6s2 /Volumes/Work"}));

    // Leaving: its mounted volume is unmounted first, then the partition and the disk go.
    first.heard.clear();
    // This takes the clock from 6 to 11 seconds, past the departure at 9.
    clock.advance(5s);
    EXPECT_EQ(first.heard, (std::vector<std::string>{"unmounted disk6s2 /Volumes/Work", "disappeared disk6s2 (partition)",
                                                     "disappeared disk6"}));
    EXPECT_FALSE(arbiter->isAttached("disk6"));
    EXPECT_EQ(arbiter->attemptMount("disk6s2"), (Dissenter{DAReturn::notFound, std::nullopt}));
    // No value means the volume is not in the script at all; a listed volume that is not mounted
    // gives false.
    EXPECT_EQ(arbiter->isMounted("disk99s1"), std::nullopt);
}

TEST(SimulatedDiskArb, AnswersRequestsAsScripted)
{
    Support::ManualClock clock;
    auto arbiter = arbiterFrom(json::parse(R"({"disks": {
        "disk4": {"volumes": [{"bsdName": "disk4s1", "mountPoint": "/Volumes/A"}],
                  "unmount": [{"answer": "refuse", "text": "Resource busy"}, {"answer": "approve", "afterSeconds": 3}]},
        "disk5": {"unmount": {"answer": "none"}},
        "disk6": {"attached": false}
    }})"),
                               clock);
    ASSERT_TRUE(arbiter);
    // The two levels differ: an empty list means no answer has come yet, while an element without
    // a value is an answer that reports success.
    std::vector<std::optional<Dissenter>> answers;
    auto record = [&](std::optional<Dissenter> answer) { answers.push_back(answer); };

    ASSERT_TRUE(arbiter->unmountWhole("disk4", record).ok());
    EXPECT_TRUE(answers.empty()) << "answers come from the scheduler, never from inside the call";
    clock.advance(0s);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], (Dissenter{DAReturn::busy, std::string("Resource busy")})) << "a refusal's status defaults to busy";
    // disk4s1 has no "mounted" key, yet it counts as mounted from the start because its disk is
    // attached. The refusal leaves it that way.
    EXPECT_EQ(arbiter->isMounted("disk4s1"), true);

    // The second answer is the last of the list, and it repeats.
    for (int round = 0; round < 2; ++round) {
        answers.clear();
        ASSERT_TRUE(arbiter->unmountWhole("disk4", record).ok());
        // One millisecond short of the scripted 3 seconds nothing may arrive; the next millisecond
        // completes the delay.
        clock.advance(2999ms);
        EXPECT_TRUE(answers.empty());
        clock.advance(1ms);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0], std::nullopt);
        EXPECT_EQ(arbiter->isMounted("disk4s1"), false);
        // No mount answers scripted: carried out at once.
        answers.clear();
        // Mounting again restores the state the round began with, so the second round tests the
        // repeated answer under the same conditions.
        ASSERT_TRUE(arbiter->mountWhole("disk4", record).ok());
        clock.advance(0s);
        EXPECT_EQ(answers, (std::vector<std::optional<Dissenter>>{std::nullopt}));
        EXPECT_EQ(arbiter->isMounted("disk4s1"), true);
    }

    answers.clear();
    const auto silent = arbiter->unmountWhole("disk5", record);
    ASSERT_TRUE(silent.ok());
    // Cancelling does not call the completion either; it only marks the request, as the record
    // below shows.
    arbiter->cancel(silent.value());
    clock.advance(1h);
    EXPECT_TRUE(answers.empty());
    const auto requests = arbiter->requests();
    // One refused unmount, two rounds of an unmount and a mount, and the silent request make 1 + 4
    // + 1 = 6. They are kept in starting order, so index 1 is the first approved unmount.
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_TRUE(requests.back().cancelled);
    EXPECT_FALSE(requests.back().answeredAt);
    EXPECT_EQ(requests[0].refusal, (Dissenter{DAReturn::busy, std::string("Resource busy")}));
    EXPECT_EQ(*requests[1].answeredAt - requests[1].startedAt, 3s);

    // disk6 is listed but detached, disk9 is not listed, and the last two are not plain names. All
    // fail in the call itself with the same kind, so the completion is not used.
    for (const char* name : {"disk6", "disk9", "../disk4", ""}) {
        const auto refused = arbiter->unmountWhole(name, record);
        ASSERT_FALSE(refused.ok()) << name;
        EXPECT_EQ(refused.error().kind, DiskArb::StartFailure::Kind::noDisk) << name;
    }
    EXPECT_EQ(arbiter->requests().size(), 6u) << "refused starts leave no request behind";
}

TEST(SimulatedDiskArb, CallsNobodyAfterUnregisteringOrBeingDestroyed)
{
    Support::ManualClock clock;
    auto arbiter = arbiterFrom(timelineSection, clock);
    ASSERT_TRUE(arbiter);
    Recorder recorder;
    auto registration = arbiter->watch(recorder.callbacks());
    ASSERT_TRUE(registration.ok());
    // The registration goes before the clock moves, so even the opening report of attached disks
    // is still pending and must be dropped, along with the timeline up to 9 seconds.
    registration.value().reset();
    clock.advance(10s);
    EXPECT_TRUE(recorder.heard.empty());

    int completions = 0;
    ASSERT_TRUE(arbiter->unmountWhole("disk2", [&](auto) { ++completions; }).ok());
    // disk2 has no scripted unmount, so its answer is due at once, but it waits for the next
    // advance. Destroying the arbiter first must leave that answer undelivered.
    arbiter.reset();
    clock.advance(10s); // the timeline and the answer were scheduled; the backend is gone
    EXPECT_EQ(completions, 0);
}

TEST(SimulatedDiskArb, MachineWithoutTheSectionKnowsNoDisks)
{
    auto machine = SimulatedMachine::load(TestSupport::fixturePath("machines/basic.json"));
    ASSERT_TRUE(machine.ok());
    Support::ManualClock clock;
    auto arbiter = SimulatedDiskArb::fromMachine(*machine.value(), clock, clock);
    // A missing section is no error: it gives an arbiter that knows no disks, so a request for
    // disk0 fails to start.
    ASSERT_TRUE(arbiter.ok());
    EXPECT_FALSE(arbiter.value()->unmountWhole("disk0", {}).ok());

    // The fixtures of this area load.
    for (const char* file : {"machines/arrivals.json", "machines/unmount-answers.json"}) {
        auto loaded = SimulatedMachine::load(TestSupport::fixturePath(file));
        ASSERT_TRUE(loaded.ok()) << file;
        // These go through DiskArb::forMachine, which also checks that a simulated machine's
        // section is accepted by way of the general interface.
        auto made = DiskArb::forMachine(Machine::simulated(loaded.value()), clock, clock);
        EXPECT_TRUE(made.ok()) << file << ": " << (made.ok() ? "" : made.error());
    }
}
