/*
 * Exercises the command-line test hooks from argument list to exit status. Arguments become
 * requests, a request's drive name is checked against the discovered drives, and the matching run
 * function returns an outcome holding an exit status and a line of text. Arbiters, SMART clients,
 * the hand-over and pauses are passed in, so simulated machines and lambdas take the place of
 * hardware and waiting. Most tests are tables in which one row is one launch, and the refusal rows
 * matter as much as the successes, because some hooks act on drives.
 */
#include "Pelloran/state/launch/LaunchHooks.h"

#include "DriveKit/discovery/Discovery.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Platform/Machine.h"
#include "Platform/MountConventions.h"
#include "Platform/diskarb/SimulatedDiskArb.h"
#include "Platform/devicetree/DeviceTree.h"
#include "Platform/smart/SMARTClients.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace Pelloran {
namespace {

using Hook = LaunchHooks::Hook;
using Request = LaunchHooks::Request;

// The parser takes the argument after a flag as its drive name without judging it; checkDrive does
// that later. With --test-remount disk5 before --test-eject disk4 the eject request still comes
// first, so the order of the results is fixed by the hooks and not by the user.
TEST(LaunchHooks, RequestedFromTheArguments)
{
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        // Compared as whole requests, so a wrong hook, flag text or name fails the row, and so
        // does a surplus request or a different order.
        std::vector<Request> expected;
    };
    const std::vector<Case> cases{
        {"no hook", {"pelloran", "--page", "overview"}, {}},
        {"one hook with its name", {"pelloran", "--test-smart", "disk2"}, {{Hook::smart, "--test-smart", "disk2"}}},
        {"the flag as the last argument has no name", {"pelloran", "--test-smart"}, {{Hook::smart, "--test-smart", std::nullopt}}},
        {"the first occurrence counts", {"pelloran", "--test-smart", "disk2", "--test-smart", "disk3"},
         {{Hook::smart, "--test-smart", "disk2"}}},
        {"launch order, not argument order", {"pelloran", "--test-remount", "disk5", "--test-eject", "disk4"},
         {{Hook::eject, "--test-eject", "disk4"}, {Hook::remount, "--test-remount", "disk5"}}},
        {"a whole-argument match only", {"pelloran", "--test-smart=disk2", "--TEST-SMART", "disk2"}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LaunchHooks::requested(c.arguments), c.expected) << c.what;
    }
}

// Unlike requested, this accepts a flag no hook owns: --test-anything counts. Element 0 is the
// program's own path and is skipped, so a program that happens to be called --test-program asks
// for nothing. An empty list has no element 0 and must give false too.
TEST(LaunchHooks, AsksForHookLooksPastTheProgramPath)
{
    EXPECT_TRUE(LaunchHooks::asksForHook({"pelloran", "--test-anything"}));
    EXPECT_FALSE(LaunchHooks::asksForHook({"--test-program", "--page", "overview"}));
    EXPECT_FALSE(LaunchHooks::asksForHook({}));
}

// Sets the two fields the name check depends on, the disk name and whether the disk holds the root
// file system; the rest keep their defaults.
DriveKit::Drive drive(const std::string& name, bool boot)
{
    DriveKit::Drive d;
    d.bsdName = name;
    d.hostsBootVolume = boot;
    return d;
}

// The form of the name is judged before the drive list: "../sda" and "Disk4" are not attached
// either, yet they are refused as not plain. Whether the root disk is refused depends on the hook:
// disk0 passes for smart and selfTest but not for eject, scan or remount. A new hook that changes
// a disk needs its own disk0 row here.
TEST(LaunchHooks, DriveNamesAreCheckedAndTheRootDiskIsKept)
{
    const std::vector<DriveKit::Drive> drives{drive("disk0", true), drive("disk4", false)};
    struct Case {
        Hook hook;
        std::optional<std::string> name;
        std::optional<std::string> accepted; // none: refused
        // Part of the expected error text; rows with an accepted name leave it empty, and it is
        // not read for them.
        const char* refusalMentions;
    };
    const std::vector<Case> cases{
        {Hook::smart, "disk4", "disk4", ""},
        {Hook::smart, "disk0", "disk0", ""}, // reading the root disk changes nothing
        {Hook::selfTest, "disk0", "disk0", ""},
        {Hook::eject, "disk0", std::nullopt, "root file system"},
        {Hook::scan, "disk0", std::nullopt, "root file system"},
        {Hook::remount, "disk0", std::nullopt, "root file system"},
        {Hook::eject, "disk4", "disk4", ""},
        {Hook::smart, std::nullopt, std::nullopt, "needs a drive name"},
        {Hook::smart, "disk9", std::nullopt, "no attached drive is called \"disk9\""},
        {Hook::smart, "../sda", std::nullopt, "not a plain disk name"},
        {Hook::eject, "Disk4", std::nullopt, "not a plain disk name"},
        {Hook::smart, "", std::nullopt, "not a plain disk name"},
        {Hook::smart, "disk4 ", std::nullopt, "not a plain disk name"},
    };
    for (const auto& c : cases) {
        // The flag text comes from LaunchHooks itself, so the prefix test on the error below
        // follows the real flag if it is ever renamed.
        const Request request{c.hook, std::string(LaunchHooks::flag(c.hook)), c.name};
        const auto result = LaunchHooks::checkDrive(request, drives);
        const std::string what = request.flag + " " + c.name.value_or("<none>");
        if (c.accepted) {
            // An assertion that ends the test, because the value is read on the next line and a
            // refused result has none.
            ASSERT_TRUE(result.ok()) << what << ": " << result.error();
            EXPECT_EQ(result.value(), *c.accepted) << what;
        } else {
            ASSERT_FALSE(result.ok()) << what;
            EXPECT_NE(result.error().find(c.refusalMentions), std::string::npos) << what << ": " << result.error();
            // rfind with position 0 can match only at the start, which makes it a prefix test;
            // find would also accept the flag in the middle of the line.
            EXPECT_EQ(result.error().rfind(request.flag, 0), 0u) << what << ": the line names its hook";
        }
    }
}

// The command line's texts are the catalog's, so a language can translate
// them: each line the hooks and the entry write is a key of the English
// catalog (a lookup of a missing key would quietly give the key back).
TEST(LaunchHooks, TheirLinesAreCatalogTexts)
{
    // Keys must match character for character, placeholders and punctuation included. Rewording a
    // line therefore means changing it in the code, in the catalog and in this list together.
    const std::vector<std::string_view> keys{
        "test-smart %@: status %@, attributes %@",
        "not readable",
        "test hook: quit the other Pelloran first",
        "%@ needs a drive name, such as disk4",
        "%1$@: no attached drive is called \"%2$@\"",
        "%@: the drive name is not a plain disk name (letters a-z and digits only)",
        "%1$@: %2$@ holds the system's root file system; refused",
        "test-smart: the drives cannot be listed: %@",
        "test-eject: the drives cannot be listed: %@",
        "another copy of Pelloran runs but did not take this launch's request: %@",
        "pelloran: the single-instance lock cannot be used (%@); running anyway",
        "--page: no page has that name, so the window opens on the overview; the pages are %@",
        "test-selftest %@: short %@ min, extended %@ min, now %@",
        "unreadable",
        "test-selftest: didn't start",
        "test-selftest: unreadable",
        "test-selftest: %@ %d%%",
        "test-selftest log: %@",
        "test-selftest: real drives are not used under tests",
        "test-selftest: the drives cannot be listed: %@",
        "test-remount: no %@",
        "test-remount %@: %@",
        "handed over and back",
        "not handed over",
        "test-remount: real drives are not used under tests",
        "test-remount: the drives cannot be listed: %@",
    };
    for (const auto key : keys) EXPECT_TRUE(texts().hasKey(key, "en")) << key;

    // The list above cannot show that a key is filled in properly, so one line is followed
    // through: in "%1$@: %2$@ holds the system's root file system; refused" the first value is the
    // flag --test-eject and the second is disk0.
    const std::vector<DriveKit::Drive> drives{drive("disk0", true)};
    const auto refused = LaunchHooks::checkDrive(Request{Hook::eject, "--test-eject", "disk0"}, drives);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "--test-eject: disk0 holds the system's root file system; refused");
}

// The eject hook, on a simulated arbiter: a name discovery does not list and
// the disk holding "/" end with 1 before any request; a refusal prints the
// arbiter's line and the outcome; a drive that goes prints only the outcome.
TEST(LaunchHooks, EjectHook)
{
    Support::ManualClock clock;
    // disk4 has no scripted answer and lets go, while disk5 refuses its unmount. The status and
    // text given for disk5 come back in the printed line, and the text again in the outcome.
    const auto section = nlohmann::json::parse(R"({"disks": {
        "disk4": {"volumes": [{"bsdName": "disk4s1", "mountPoint": "/Volumes/Backup"}]},
        "disk5": {"volumes": [{"bsdName": "disk5s1", "mountPoint": "/Volumes/Busy"}],
                  "unmount": {"answer": "refuse", "status": "0xF8DA0002", "text": "Resource busy"}}}})");
    // One arbiter serves the whole table, so its request list grows from row to row and is counted
    // once at the end.
    auto arbiter = Platform::SimulatedDiskArb::fromSection(section, clock, clock);
    ASSERT_TRUE(arbiter.ok());
    // disk0 is listed here but not in the arbiter's section: the root check has to stop it before
    // the arbiter is asked.
    const std::vector<DriveKit::Drive> drives{drive("disk0", true), drive("disk4", false), drive("disk5", false)};
    const auto conventions = Platform::MountConventions::mac();
    struct Case {
        std::optional<std::string> name;
        int status;
        // Lines sent to the print callback while the hook runs. The final line is not among them;
        // it comes back in the outcome.
        std::vector<std::string> printed;
        std::string line;
    };
    const std::vector<Case> cases{
        {"disk9", 1, {}, "--test-eject: no attached drive is called \"disk9\""},
        {"disk0", 1, {}, "--test-eject: disk0 holds the system's root file system; refused"},
        {std::nullopt, 1, {}, "--test-eject needs a drive name, such as disk4"},
        {"disk5", 1, {"  unmount status 0xF8DA0002 text Resource busy"}, "eject disk5: busy(\"Resource busy\")"},
        {"disk4", 0, {}, "eject disk4: ejected"},
    };
    // The rows run in order against the same arbiter, and the three refused names come first.
    // disk5 stays attached after its refusal, so the row for disk4 does not depend on it.
    for (const auto& c : cases) {
        std::vector<std::string> printed;
        const auto outcome = LaunchHooks::runEject(
            Request{Hook::eject, "--test-eject", c.name}, drives, conventions, *arbiter.value(), clock,
            [](const std::string&) { return true; }, [&](const std::string& line) { printed.push_back(line); });
        EXPECT_EQ(outcome.exitStatus, c.status) << c.line;
        EXPECT_EQ(outcome.line, c.line);
        EXPECT_EQ(printed, c.printed) << c.line;
    }
    // The total covers all five rows, and the three requests belong to disk5 and disk4. A fourth
    // would mean that a refused name got through or that an accepted drive was asked once too
    // often.
    EXPECT_EQ(arbiter.value()->requests().size(), 3u) << "refused names reach no arbiter";
}

// The remount hook: refused names never reach the hand-over, the disk
// holding "/" included; a handed-over drive ends with 0, one not handed over with 1.
TEST(LaunchHooks, RemountHook)
{
    const std::vector<DriveKit::Drive> drives{drive("disk0", true), drive("disk4", false), drive("disk5", false)};
    struct Case {
        std::optional<std::string> name;
        int status;
        std::string line;
    };
    // A well-formed name that is not attached gets this hook's own short line, "test-remount: no
    // disk9", and not the wording checkDrive uses. The other refusals start with the flag, dashes
    // included.
    const std::vector<Case> cases{
        {"disk9", 1, "test-remount: no disk9"},
        {"../sda", 1, "--test-remount: the drive name is not a plain disk name (letters a-z and digits only)"},
        {"disk0", 1, "--test-remount: disk0 holds the system's root file system; refused"},
        {std::nullopt, 1, "--test-remount needs a drive name, such as disk4"},
        {"disk5", 1, "test-remount disk5: not handed over"},
        {"disk4", 0, "test-remount disk4: handed over and back"},
    };
    // Declared outside the loop to collect the names from all six rows. The final comparison then
    // shows both that the four refused ones never arrived and that the two others arrived once
    // each, in table order.
    std::vector<std::string> handedOver;
    for (const auto& c : cases) {
        const auto outcome = LaunchHooks::runRemount(Request{Hook::remount, "--test-remount", c.name}, drives,
                                                     [&](const DriveKit::Drive& d) {
                                                         handedOver.push_back(d.bsdName);
                                                         // The callback's answer alone separates the last two
                                                         // rows: false for disk5 gives status 1, true for
                                                         // disk4 gives 0.
                                                         return d.bsdName == "disk4";
                                                     });
        EXPECT_EQ(outcome.exitStatus, c.status) << c.line;
        EXPECT_EQ(outcome.line, c.line);
    }
    EXPECT_EQ(handedOver, (std::vector<std::string>{"disk5", "disk4"}));
}

// The text is a count, a colon, then id=value/raw for each attribute. No list at all means the
// read failed and says so, while an empty list is a successful read of nothing and gives "0: ".
TEST(LaunchHooks, AttributeText)
{
    using DriveKit::ATAAttribute;
    EXPECT_EQ(LaunchHooks::attributeText(std::nullopt), "not readable");
    EXPECT_EQ(LaunchHooks::attributeText(std::vector<ATAAttribute>{}), "0: ");
    ATAAttribute first;
    first.id = 5;
    first.value = 100;
    // The sum is 4294967301, and its low 32 bits are 5, hence "5=100/5". The 1 is widened first
    // because shifting a 32-bit int by 32 is undefined.
    first.raw = (std::uint64_t{1} << 32) + 5; // only the low 32 bits are shown
    ATAAttribute second;
    second.id = 194;
    second.value = 64;
    // All 48 bits are set, so the low 32 give 4294967295, the largest figure the text can show for
    // a raw value.
    second.raw = 0xFFFF'FFFF'FFFFu;
    EXPECT_EQ(LaunchHooks::attributeText(std::vector<ATAAttribute>{first, second}), "2: 5=100/5 194=64/4294967295");
}

// The SMART hook end to end on a simulated Mac: discovery, the name check,
// the drive's verdict and its attributes, and the exit status.
TEST(LaunchHooks, SmartHookOnASimulatedMachine)
{
    const auto simulated = Platform::SimulatedMachine::load(TestSupport::fixturePath("machines/read-pass.json"));
    ASSERT_TRUE(simulated.ok());
    const auto machine = Platform::Machine::simulated(simulated.value());
    const auto tree = Platform::DeviceTree::forMachine(machine);
    ASSERT_TRUE(tree.ok()) << tree.error();
    // The same discovery code runs as on a real machine; the simulation ends at the device tree,
    // so the names in the table must be disks the fixture describes.
    const auto drives = DriveKit::Discovery(*tree.value()).allDrives();
    const auto clients = Platform::SMARTClients::forMachine(machine);

    struct Case {
        std::vector<std::string> arguments;
        int exitStatus;
        std::string lineStart;
        std::string lineHas;
    };
    // The exit status tells whether the hook could do its work, not how the drive is: disk7
    // reports Failing and still ends with 0. Status 1 is kept for a name that is refused or
    // absent.
    const std::vector<Case> cases{
        {{"pelloran", "--test-smart", "disk6"}, 0, "test-smart disk6: status Verified, attributes ", "=100/"},
        {{"pelloran", "--test-smart", "disk7"}, 0, "test-smart disk7: status Failing, attributes ", ": "},
        // An NVMe drive has no ATA SMART: nothing could be read, and the hook still ends well.
        {{"pelloran", "--test-smart", "disk0"}, 0, "test-smart disk0: status Not supported, attributes not readable", ""},
        {{"pelloran", "--test-smart", "disk99"}, 1, "--test-smart: no attached drive is called \"disk99\"", ""},
        {{"pelloran", "--test-smart", "/dev/sda"}, 1, "--test-smart: the drive name is not a plain disk name", ""},
        {{"pelloran", "--test-smart"}, 1, "--test-smart needs a drive name", ""},
    };
    for (const auto& c : cases) {
        const auto requests = LaunchHooks::requested(c.arguments);
        // Must stop the test when it fails, since front() on an empty vector is undefined.
        ASSERT_EQ(requests.size(), 1u);
        const auto outcome = LaunchHooks::runSmart(requests.front(), drives, *clients);
        // The last row has no third argument, so indexing without this size check would read past
        // the end.
        const std::string what = c.arguments.size() > 2 ? c.arguments[2] : "<none>";
        EXPECT_EQ(outcome.exitStatus, c.exitStatus) << what << ": " << outcome.line;
        EXPECT_EQ(outcome.line.rfind(c.lineStart, 0), 0u) << what << ": " << outcome.line;
        // Rows with nothing more to look for leave lineHas empty; find returns 0 for an empty
        // string, so they pass here.
        EXPECT_NE(outcome.line.find(c.lineHas), std::string::npos) << what << ": " << outcome.line;
    }
}

} // namespace
// The self-test hook on the simulated drives that script their tests: every
// reading logged, the drive's newest three log entries at the end, and the
// exit status; real drives are refused under tests before anything is sent.
TEST(LaunchHooks, SelfTestHookOnASimulatedMachine)
{
    const auto simulated = Platform::SimulatedMachine::load(TestSupport::fixturePath("machines/selftests.json"));
    ASSERT_TRUE(simulated.ok());
    const auto machine = Platform::Machine::simulated(simulated.value());
    const auto tree = Platform::DeviceTree::forMachine(machine);
    ASSERT_TRUE(tree.ok()) << tree.error();
    const auto drives = DriveKit::Discovery(*tree.value()).allDrives();

    struct Case {
        std::string disk;
        int exitStatus;
        std::vector<std::string> lines;
    };
    // A test that reaches an end gives 0 even when that end is Cancelled, as on disk6. disk7 loses
    // its readings after 30% and disk0 never starts, and both give 1. Times that cannot be read
    // appear as question marks.
    const std::vector<Case> cases{
        {"disk6", 0,
         {"test-selftest disk6: short 2 min, extended 30 min, now Passed", "test-selftest: Running 10%",
          "test-selftest: Running 20%", "test-selftest: Cancelled 100%",
          "test-selftest log: Short Cancelled at 1200h; Short Failed: read at 1200h; Extended Passed at 1100h"}},
        {"disk7", 1,
         {"test-selftest disk7: short 2 min, extended 30 min, now Passed", "test-selftest: Running 10%",
          "test-selftest: Running 20%", "test-selftest: Running 30%", "test-selftest: unreadable"}},
        {"disk0", 1, {"test-selftest disk0: short ? min, extended ? min, now unreadable", "test-selftest: didn't start"}},
        {"disk99", 1, {"--test-selftest: no attached drive is called \"disk99\""}},
    };
    for (const auto& c : cases) {
        // Made anew for each row, so no row works with clients that an earlier row has already
        // driven.
        const auto clients = Platform::SMARTClients::forMachine(machine);
        std::vector<std::string> lines;
        int pauses = 0;
        // The pause returns at once, so the test does not wait, but it still checks that the hook
        // asks for ten seconds between readings.
        LaunchHooks::SelfTestHookServices services{[&pauses](std::chrono::seconds pause) {
                                                       EXPECT_EQ(pause, std::chrono::seconds(10));
                                                       ++pauses;
                                                   },
                                                   [&lines](const std::string& line) { lines.push_back(line); }};
        const Request request{Hook::selfTest, "--test-selftest", c.disk};
        // The two flags are whether the drives are real and whether this is a test run. Only the
        // first differs in the refused call further down, so it is the combination of both that
        // refuses.
        const auto outcome = LaunchHooks::runSelfTest(request, drives, *clients, false, true, services);
        EXPECT_EQ(outcome.exitStatus, c.exitStatus) << c.disk;
        EXPECT_EQ(lines, c.lines) << c.disk;
        // This hook logs its final line as well as returning it, unlike the eject hook, so a
        // caller that prints both would show it twice.
        EXPECT_EQ(outcome.line, lines.empty() ? "" : lines.back()) << c.disk;
    }

    std::vector<std::string> lines;
    const auto clients = Platform::SMARTClients::forMachine(machine);
    // disk4 is a well-formed name, yet the line speaks of real drives. The pause callback is null,
    // so the refusal has to come before any wait.
    const auto refused = LaunchHooks::runSelfTest(Request{Hook::selfTest, "--test-selftest", "disk4"}, drives, *clients,
                                                  true, true, {nullptr, [&lines](const std::string& line) { lines.push_back(line); }});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(lines, std::vector<std::string>{"test-selftest: real drives are not used under tests"});
}

} // namespace Pelloran
