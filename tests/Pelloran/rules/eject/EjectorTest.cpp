/*
 * Runs eject sequences against a simulated disk arbiter and checks the outcome, the requests it
 * received and, for some cases, the simulated time taken. Each disk in the first list is only
 * unmounted. The disks in the second are then unmounted and ejected, and the first failure ends
 * the sequence. The arbiter and the eject share one manual clock, so a wait of 30 seconds passes
 * in simulated time. The last tests need no arbiter: they compare the sentences, descriptions and
 * equality of outcomes and intent problems.
 */
#include "Pelloran/rules/eject/Ejector.h"
#include "Pelloran/rules/eject/IntentProblem.h"
#include "Pelloran/rules/eject/MachineEjector.h"
#include "Platform/diskarb/SimulatedDiskArb.h"

#include "TestSupport/TestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>

using Pelloran::Ejector;
using Pelloran::IntentProblem;
using Outcome = Pelloran::Ejector::Outcome;
using nlohmann::json;

namespace {

// Disks whose unmounts and ejects are answered as the table of each case says.
const json section = json::parse(R"({"disks": {
    "disk2": {"volumes": [{"bsdName": "disk2s1", "mountPoint": "/Volumes/On Top"}]},
    "disk4": {"volumes": [{"bsdName": "disk4s1", "mountPoint": "/Volumes/Backup"}]},
    "disk5": {"volumes": [{"bsdName": "disk5s1", "mountPoint": "/Volumes/Busy"}],
              "unmount": {"answer": "refuse", "status": "0xF8DA0002", "text": "Resource busy"}},
    "disk6": {"volumes": [{"bsdName": "disk6s1", "mountPoint": "/Volumes/Plain"}],
              "unmount": {"answer": "refuse", "status": "0xF8DA0002"}},
    "disk7": {"volumes": [{"bsdName": "disk7s1", "mountPoint": "/Volumes/Locked"}],
              "eject": {"answer": "refuse", "status": "0xF8DA0009", "text": "Not privileged"}},
    "disk8": {"volumes": [{"bsdName": "disk8s1", "mountPoint": "/Volumes/Silent"}], "unmount": {"answer": "none"}},
    "disk9": {"volumes": [{"bsdName": "disk9s1", "mountPoint": "/Volumes/Mach"}],
              "unmount": {"answer": "refuse", "status": "0x0000C010"}},
    "disk10": {"volumes": [{"bsdName": "disk10s1", "mountPoint": "/Volumes/Zero"}],
               "unmount": {"answer": "refuse", "status": 0}},
    "disk11": {"volumes": [{"bsdName": "disk11s1", "mountPoint": "/Volumes/Other"}],
               "eject": {"answer": "refuse", "status": "0xF8DA000C", "text": "Unsupported media"}}
}})");

// One simulated world: a clock and the arbiter that runs on it. The clock is declared first, so it
// exists before the constructor body hands it to the arbiter and is destroyed only after this
// struct lets go of the arbiter.
struct Arbiter {
    Support::ManualClock clock;
    std::shared_ptr<Platform::SimulatedDiskArb> arb;
    // Without an argument the world holds the disks of the shared table; a test that needs its own
    // delays passes its own JSON.
    explicit Arbiter(const json& disks = section)
    {
        // The same clock fills both clock parameters, so advancing it once moves everything the
        // arbiter times.
        auto made = Platform::SimulatedDiskArb::fromSection(disks, clock, clock);
        EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error());
        arb = made.value();
    }
    // Flattens the arbiter's request log, in order, into strings such as "unmount disk4", so that
    // a case can state kind, disk and sequence in one plain list.
    std::vector<std::string> requests() const
    {
        std::vector<std::string> seen;
        for (const auto& r : arb->requests()) {
            // Whatever is neither unmount nor mount reads as an eject, so a new request kind needs
            // its own branch here or it will show up under the wrong word. The trailing space in
            // each literal separates the verb from the disk name.
            const char* kind = r.kind == Platform::SimulatedDiskArb::Request::Kind::unmount ? "unmount "
                               : r.kind == Platform::SimulatedDiskArb::Request::Kind::mount ? "mount "
                                                                                             : "eject ";
            seen.push_back(kind + r.disk);
        }
        return seen;
    }
};

} // namespace

TEST(Ejector, OutcomesOfTheArbitersAnswers)
{
    struct Case {
        const char* name;
        // Disks stacked on the drive: they are unmounted before the drive's own disks, and no
        // eject is expected for them.
        std::vector<std::string> onTop;
        std::vector<std::string> own;
        Outcome outcome;
        std::vector<std::string> requests;
        // What the dissent callback reported, one string a call. It stays empty when each step
        // succeeds.
        std::vector<std::string> dissents;
    };
    // In the Mach case, 0x0000C010 is 0xC000 plus 0x10, and 0x10 is 16, the value of EBUSY, so the
    // outcome is busy and not refused. A refusal with status 0 counts as success: disk10 goes on
    // to its eject and no dissent is reported. When disk5 on top refuses, disk4 gets neither an
    // unmount nor an eject.
    const std::vector<Case> cases{
        {"nothing asked", {}, {}, Outcome::ejected(), {}, {}},
        {"stacked disk first, then unmount and eject", {"disk2"}, {"disk4"}, Outcome::ejected(),
         {"unmount disk2", "unmount disk4", "eject disk4"}, {}},
        {"busy with the system's words", {}, {"disk5"}, Outcome::busy("Resource busy"), {"unmount disk5"},
         {"unmount status 0xF8DA0002 text Resource busy"}},
        {"busy without words", {}, {"disk6"}, Outcome::busy(std::nullopt), {"unmount disk6"},
         {"unmount status 0xF8DA0002 text nil"}},
        {"EBUSY in a Mach code is busy", {}, {"disk9"}, Outcome::busy(std::nullopt), {"unmount disk9"},
         {"unmount status 0x0000C010 text nil"}},
        {"a dissenter of status 0 is success", {}, {"disk10"}, Outcome::ejected(), {"unmount disk10", "eject disk10"}, {}},
        {"an eject refused after the unmount", {}, {"disk7"}, Outcome::refused(0xF8DA0009, "Not privileged"),
         {"unmount disk7", "eject disk7"}, {"eject status 0xF8DA0009 text Not privileged"}},
        {"the first refusal stops the rest", {"disk5"}, {"disk4"}, Outcome::busy("Resource busy"), {"unmount disk5"},
         {"unmount status 0xF8DA0002 text Resource busy"}},
    };
    for (const auto& c : cases) {
        // A fresh world for each case, because the request log and the mount state would otherwise
        // carry over into the next comparison.
        Arbiter world;
        Ejector::Options options;
        std::vector<std::string> dissents;
        // Formats status and text as the cases spell them: eight hex digits with leading zeros,
        // and "nil" for a missing text. The lambda writes to the local list by reference, so that
        // list has to outlive the eject call.
        options.dissent = [&](const std::string& step, std::uint32_t status, const std::optional<std::string>& text) {
            dissents.push_back(fmt::format("{} status 0x{:08X} text {}", step, status, text.value_or("nil")));
        };
        EXPECT_EQ(Ejector::eject(*world.arb, world.clock, c.onTop, c.own, options), c.outcome) << c.name;
        EXPECT_EQ(world.requests(), c.requests) << c.name;
        EXPECT_EQ(dissents, c.dissents) << c.name;
    }
}

TEST(Ejector, AnEjectRefusedLeavesTheDiskUnmounted)
{
    Arbiter world;
    // The options are left at their defaults, so a refusal also has to work when the test supplies
    // no dissent or holders callback. Only the eject of disk11 is refused; its unmount goes
    // through and is not undone afterwards.
    EXPECT_EQ(Ejector::eject(*world.arb, world.clock, {}, {"disk11"}, {}).kind, Outcome::Kind::refused);
    EXPECT_EQ(world.arb->isMounted("disk11s1"), false);
    EXPECT_FALSE(world.arb->isEjected("disk11"));

    // Runs in the same world on purpose: a refusal for one disk must not stand in the way of a
    // later eject of another.
    EXPECT_EQ(Ejector::eject(*world.arb, world.clock, {}, {"disk4"}, {}), Outcome::ejected());
    EXPECT_TRUE(world.arb->isEjected("disk4"));
    EXPECT_TRUE(world.arb->isAttached("disk4")) << "an ejected disk stays attached, so it can be mounted again";
}

TEST(Ejector, ARequestWithoutAnswerGivesUpAfterItsLimit)
{
    Arbiter world;
    const auto started = world.clock.uptime();
    Ejector::Options options;
    // The unmount of disk8 is never answered, and nothing in the test advances the clock, so the
    // wait inside the eject has to move it forward itself.
    EXPECT_EQ(Ejector::eject(*world.arb, world.clock, {}, {"disk8", "disk4"}, options), Outcome::noAnswer());
    EXPECT_GE(world.clock.uptime() - started, std::chrono::seconds(30));
    EXPECT_LT(world.clock.uptime() - started, std::chrono::seconds(31));
    EXPECT_EQ(world.requests(), std::vector<std::string>{"unmount disk8"}) << "the disks after it are not tried";
    // Giving up also cancels the pending request instead of leaving it open.
    EXPECT_TRUE(world.arb->requests().front().cancelled);
}

// Each request waits for its answer, up to its own limit, on the injected
// clock: the eject ends the moment the last answer lands.
TEST(Ejector, EachRequestWaitsForItsAnswerUpToItsLimit)
{
    using namespace std::chrono_literals;
    // Builds a table with a single disk whose two answers arrive after the given delays. Doubled
    // braces are literal braces to fmt. The delays are passed as text, so the JSON holds exactly
    // the digits a case spells out.
    const auto disk = [](const char* unmountAfter, const char* ejectAfter) {
        return json::parse(fmt::format(R"({{"disks": {{"disk3": {{
            "volumes": [{{"bsdName": "disk3s1", "mountPoint": "/Volumes/Slow"}}],
            "unmount": {{"answer": "approve", "afterSeconds": {}}},
            "eject": {{"answer": "approve", "afterSeconds": {}}}}}}}}})",
                                       unmountAfter, ejectAfter));
    };
    struct Case {
        const char* name;
        const char* unmountAfter;
        const char* ejectAfter;
        Outcome outcome;
        // Simulated time the whole eject should take, both waits added together.
        Support::Duration took;
        std::vector<std::string> requests;
    };
    // The expected times are sums: 0.015625 s and 0.00390625 s are 15625000 ns and 3906250 ns,
    // together 19531250 ns. With 20 s and 29.9921875 s the total passes 30 s, yet neither request
    // does, so the eject succeeds. An answer at exactly 30 s still counts. One at 30.0078125 s
    // does not, and the wait then ends at 30 s, without an eject request.
    const std::vector<Case> cases{
        {"answered at once", "0", "0", Outcome::ejected(), 0s, {"unmount disk3", "eject disk3"}},
        // Times a double holds exactly, so the clock's nanoseconds are exact too.
        {"answered within milliseconds", "0.015625", "0.00390625", Outcome::ejected(), 19531250ns,
         {"unmount disk3", "eject disk3"}},
        {"each request has its own limit", "20", "29.9921875", Outcome::ejected(), 49992187500ns,
         {"unmount disk3", "eject disk3"}},
        {"answered at the limit", "30", "0", Outcome::ejected(), 30s, {"unmount disk3", "eject disk3"}},
        {"answered past the limit", "30.0078125", "0", Outcome::noAnswer(), 30s, {"unmount disk3"}},
    };
    for (const auto& c : cases) {
        Arbiter world(disk(c.unmountAfter, c.ejectAfter));
        const auto started = world.clock.uptime();
        EXPECT_EQ(Ejector::eject(*world.arb, world.clock, {}, {"disk3"}, {}), c.outcome) << c.name;
        // Compared for equality, so a wait that moved the clock in coarse steps and overshot the
        // answer would fail here.
        EXPECT_EQ(world.clock.uptime() - started, c.took) << c.name;
        EXPECT_EQ(world.requests(), c.requests) << c.name;
        // The first request is the unmount, the one that times out in the last case; an answered
        // request must not be marked cancelled.
        EXPECT_EQ(world.arb->requests().front().cancelled, c.outcome == Outcome::noAnswer()) << c.name;
        // An answer after the wait ended lands on nobody.
        world.clock.advance(1min);
        // In the late case the extra minute carries the clock from 30 s past 30.0078125 s. The
        // arbiter still records its answer to the cancelled request, while the outcome has already
        // been returned.
        EXPECT_TRUE(world.arb->requests().front().answeredAt) << c.name;
    }
}

// A name the arbiter does not know is no reason to say "safe to unplug":
// only a disk discovery listed and that has left since is passed over.
TEST(Ejector, NamesThatDoNotResolve)
{
    // The disk asked for, disk40, is missing from the shared table, so the arbiter cannot resolve
    // it. What differs is whether it was listed before and whether it is still present.
    struct Case {
        const char* name;
        std::set<std::string> listed;
        bool present;
        Outcome outcome;
    };
    // Both conditions are needed to pass a disk over: it was listed, and it is no longer present.
    // If either fails, the result is a refusal with the not-found status and no text.
    const std::vector<Case> cases{
        {"never listed", {}, false, Outcome::refused(Platform::DAReturn::notFound, std::nullopt)},
        {"listed and still in the tree", {"disk40"}, true, Outcome::refused(Platform::DAReturn::notFound, std::nullopt)},
        {"listed and gone since", {"disk40"}, false, Outcome::ejected()},
    };
    for (const auto& c : cases) {
        Arbiter world;
        Ejector::Options options;
        options.listed = c.listed;
        options.present = [&](const std::string&) { return c.present; };
        EXPECT_EQ(Ejector::eject(*world.arb, world.clock, {}, {"disk40"}, options), c.outcome) << c.name;
        // The world can be reused because the first call never names disk4. Only success or
        // failure is compared here, not the exact refusal: a missing stacked disk must stop the
        // eject of disk4 in the same cases in which it fails as an own disk.
        EXPECT_EQ(Ejector::eject(*world.arb, world.clock, {"disk40"}, {"disk4"}, options).kind == Outcome::Kind::ejected,
                  c.outcome.kind == Outcome::Kind::ejected)
            << c.name << ", as a stacked disk";
    }
}

// The refusal names the programs that hold the drive, as a list in the
// language, and asks to quit it or them by how many there are.
TEST(Ejector, ABusyRefusalNamesWhatHoldsTheDrive)
{
    struct Case {
        const char* locale;
        std::vector<std::string> holders;
        std::string message;
    };
    // With two holders, English joins the names with a comma and German with "und", and both
    // switch from the singular to the plural request. The names arrive already formatted with
    // their PID and are inserted as they are.
    const std::vector<Case> cases{
        {"en_US", {"Preview (PID 77)"}, "In use by Preview (PID 77). Quit it or close its files on the drive, then try again."},
        {"en_US", {"Preview (PID 77)", "zsh (PID 9)"},
         "In use by Preview (PID 77), zsh (PID 9). Quit them or close their files on the drive, then try again."},
        {"de_DE", {"Preview (PID 77)"},
         "Wird von Preview (PID 77) verwendet. Beenden Sie das Programm oder schließen Sie seine Dateien auf dem "
         "Laufwerk und versuchen Sie es dann erneut."},
        {"de_DE", {"Preview (PID 77)", "zsh (PID 9)"},
         "Wird von Preview (PID 77) und zsh (PID 9) verwendet. Beenden Sie die Programme oder schließen Sie ihre "
         "Dateien auf dem Laufwerk und versuchen Sie es dann erneut."},
    };
    // A simulated Mac's texts and this computer's say it alike.
    for (const auto wording : {Support::Wording::mac, Support::Wording::host}) {
        // This guard and the locale guard below stay alive through both the eject and the call to
        // message(), so the test holds whichever of the two builds the text.
        const TestSupport::ScopedWording words(wording);
        for (const auto& c : cases) {
            // The inner parentheses make a std::string first; without them two character pointers
            // would be added, which does not compile. A trace reads "de_DE 2".
            SCOPED_TRACE(c.locale + (" " + std::to_string(c.holders.size())));
            const TestSupport::ScopedLocale language(c.locale);
            Arbiter world;
            Ejector::Options options;
            options.holders = [&] { return c.holders; };
            // disk5 refuses with the text "Resource busy", yet the expected message leaves it out:
            // known holders take precedence over the system's words.
            const auto outcome = Ejector::eject(*world.arb, world.clock, {}, {"disk5"}, options);
            EXPECT_EQ(outcome.kind, Outcome::Kind::busy);
            EXPECT_EQ(outcome.message(), c.message);
        }
    }

    Arbiter world;
    Ejector::Options options;
    options.holders = [] { return std::vector<std::string>{}; };
    EXPECT_EQ(Ejector::eject(*world.arb, world.clock, {}, {"disk5"}, options).message(), "Resource busy")
        << "nobody found: the system's own words";
}

TEST(Ejector, MessagesAndDescriptions)
{
    struct Case {
        Outcome outcome;
        const char* message;
        const char* description;
    };
    // A busy text is passed on unchanged, while a refusal's text gains a full stop. Statuses
    // 0xF8DA0008 and 0xF8DA0009 share one fixed sentence, even when a text such as "Not
    // privileged" came along; the description still keeps the code and the text. No wording is set
    // here, so the sentences naming macOS rely on the Mac wording being in force by default.
    const std::vector<Case> cases{
        {Outcome::busy("Files are open"), "Files are open", R"(busy("Files are open"))"},
        {Outcome::busy(std::nullopt), "Something is still using this drive. Close any files or windows on it, then try again.",
         "busy(nil)"},
        {Outcome::refused(0xF8DA0008, std::nullopt), "macOS didn't let Pelloran eject this drive. Eject it in Finder.",
         "refused(0xF8DA0008, nil)"},
        {Outcome::refused(0xF8DA0009, "Not privileged"), "macOS didn't let Pelloran eject this drive. Eject it in Finder.",
         R"(refused(0xF8DA0009, "Not privileged"))"},
        {Outcome::refused(0xF8DA0001, "The disk is locked"), "The disk is locked.", R"(refused(0xF8DA0001, "The disk is locked"))"},
        {Outcome::refused(0xF8DA0001, std::nullopt), "The drive couldn't be ejected.", "refused(0xF8DA0001, nil)"},
        {Outcome::ejected(), "Safe to unplug.", "ejected"},
        {Outcome::noAnswer(), "macOS didn't answer in time. Try again.", "noAnswer"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.outcome.message(), c.message) << c.description;
        EXPECT_EQ(c.outcome.description(), c.description);
    }
    // Equality covers the text and the status, not just the kind. The outcome tables above depend
    // on this to tell one refusal from another.
    EXPECT_NE(Outcome::busy("a"), Outcome::busy(std::nullopt));
    EXPECT_NE(Outcome::refused(1, "a"), Outcome::refused(2, "a"));
}

TEST(Ejector, TheHostsWordsForTheMacsSentences)
{
    // The guard needs a name: an unnamed temporary would be destroyed at the end of its own
    // statement, before the messages are built.
    TestSupport::ScopedWording host(Support::Wording::host);
    EXPECT_EQ(Outcome::noAnswer().message(), "The system didn't answer in time. Try again.");
    EXPECT_EQ(Outcome::refused(0xF8DA0008, std::nullopt).message(),
              "The system didn't let Pelloran eject this drive. Eject it in the file manager.");
}

TEST(IntentProblem, Messages)
{
    struct Case {
        IntentProblem problem;
        const char* message;
    };
    // The flag of cannotEject picks between two sentences: false says nothing on the drive is
    // mounted, true says it is already safe to unplug. ejectFailed returns the given text
    // untouched, so "%@ 100%" comes back as it went in. These sentences use the curly apostrophe,
    // unlike the outcome messages with their straight one, and the comparison is exact.
    const std::vector<Case> cases{
        {IntentProblem::notConnected("Backup"), "Backup isn’t connected."},
        {IntentProblem::startupDisk("Macintosh HD"), "Macintosh HD is the startup disk. Pelloran never ejects it."},
        {IntentProblem::cannotEject("Backup", false), "Pelloran can’t eject Backup: nothing on it is mounted."},
        {IntentProblem::cannotEject("Backup", true), "Backup isn’t mounted, so it’s already safe to unplug."},
        {IntentProblem::partOfRAID("Member"),
         "Member is part of a RAID set Pelloran can’t see whole, and it never ejects part of a set. Eject the set in "
         "Finder."},
        {IntentProblem::checking("Backup"), "A health check is using Backup. Let it finish, then eject it."},
        {IntentProblem::ejecting("Raid2TB"), "Pelloran is already ejecting Raid2TB."},
        {IntentProblem::ejectFailed("macOS didn't answer in time. Try again."), "macOS didn't answer in time. Try again."},
        {IntentProblem::ejectFailed("%@ 100%"), "%@ 100%"},
        {IntentProblem::unknownDrive(), "Pelloran doesn’t know that drive. Choose one of the drives Pelloran shows."},
        {IntentProblem::appNotReady(),
         "Pelloran needs to be open to eject a drive. Open Pelloran, then run the shortcut again."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.problem.message(), c.message);
    // The flag takes part in equality, so the same name with a different flag is a different
    // problem.
    EXPECT_NE(IntentProblem::cannotEject("Backup", true), IntentProblem::cannotEject("Backup", false));
    EXPECT_EQ(IntentProblem::notConnected("%@").message(), "%@ isn’t connected.") << "a name is never a format";
}
