/*
 * Drives the capture's set-up against a simulated enclosure and checks the outcome from several
 * sides: the result or failure kind, the diagnostic lines, and the events the enclosure saw. A
 * table row holds JSON members that shape the enclosure, plus what is expected of it; runSetUpCase
 * builds a new Rig from them, captures, and compares. The later tests hand over raw configuration
 * descriptors: malformed ones that must end the set-up with a reason, and one with two bulk-in
 * endpoints. Waits are read from the rig's clock, so they can be stated exactly.
 */
#include "USBRig.h"

#include <chrono>

using namespace USBRig;
using DriveKit::CapturedUSBDrive;
using Kind = CapturedUSBDrive::Failure::Kind;

namespace {

// One row of the set-up table. An empty description, list or wait means that nothing is checked
// there, but an empty failure demands a successful capture. Lines must come in order; events are
// looked up singly, so their order in a row says nothing.
struct SetUpCase {
    const char* name;
    std::string extra;
    std::optional<Kind> failure;           // nothing: the capture succeeds
    std::string description;               // of the failure, when given
    std::vector<std::string> lines;        // in this order among the diagnostics
    std::vector<std::string> events;       // each seen by the enclosure
    std::vector<std::string> absentEvents; // none of these
    std::optional<double> waitedSeconds;   // the set-up's waits on the clock, when it matters
};

// Searches for each wanted line from just after the previous match, so other lines may lie
// between, but a repeated line needs a second occurrence. For lines A, B, C, wanted A, C passes,
// while C, A fails: after C nothing is left to search. The first miss ends the check, because
// there is no position to go on from.
void expectInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted)
{
    auto from = lines.begin();
    for (const auto& line : wanted) {
        const auto found = std::find(from, lines.end(), line);
        EXPECT_NE(found, lines.end()) << "missing or out of order: " << line << "\n" << ::testing::PrintToString(lines);
        if (found == lines.end()) return;
        from = found + 1;
    }
}

void runSetUpCase(const SetUpCase& c)
{
    SCOPED_TRACE(c.name);
    Rig rig(c.extra);
    const auto start = rig.clock.uptime();
    auto drive = rig.capture();
    // Taken before the inquiry below, so that the figure covers the set-up alone.
    const double waited = std::chrono::duration<double>(rig.clock.uptime() - start).count();
    if (c.failure) {
        // A failed ASSERT returns from this helper alone: the remaining rows still run, but this
        // row's diagnostics and events go unchecked.
        ASSERT_FALSE(drive.ok());
        EXPECT_EQ(drive.error().kind(), *c.failure);
        if (!c.description.empty()) {
            EXPECT_EQ(drive.error().description(), c.description);
        }
        // Nothing stays open on the location way after a failed set-up.
        if (rig.saw("detach usb-storage") || rig.saw("detach uas")) {
            // A detached kernel driver has to be back even though the capture failed; a row that
            // stops before the detach has nothing to restore.
            EXPECT_TRUE(rig.target->kernelDriverAttached());
        }
        if (rig.saw("open device (capture)")) {
            EXPECT_TRUE(rig.saw("close"));
        }
    } else {
        ASSERT_TRUE(drive.ok()) << drive.error().description() << "\n"
                                << ::testing::PrintToString(CapturedUSBDrive::lastDiagnostics());
        EXPECT_TRUE((*drive)->inquiry());
    }
    // Asked of the class and not of the drive, since a failed capture leaves no drive to ask.
    expectInOrder(CapturedUSBDrive::lastDiagnostics(), c.lines);
    for (const auto& event : c.events) EXPECT_TRUE(rig.saw(event)) << event << "\n" << ::testing::PrintToString(rig.target->events());
    for (const auto& event : c.absentEvents) EXPECT_FALSE(rig.saw(event)) << event;
    if (c.waitedSeconds) {
        EXPECT_NEAR(waited, *c.waitedSeconds, 1e-6);
    }
}

// `count` plain opens that fail as busy, then one that fails with `last` if given.
std::string busyTimes(int count, const std::string& last = {})
{
    std::string list;
    for (int i = 0; i < count; ++i) list += i == 0 ? R"("busy")" : R"(, "busy")";
    // Adds its own leading comma, so count has to be at least 1 here. A count of 2 with "timeout"
    // lists "busy", "busy", "timeout".
    if (!last.empty()) list += R"(, ")" + last + "\"";
    return R"("interfaceOpenFailures": [)" + list + "]";
}

} // namespace

// The waits add up from 100 ms for each interface poll, 250 ms after each busy or timed-out plain
// open, and 100 ms settling at the end of a Bulk-Only set-up. Success on the 5th poll gives 0.5 +
// 0.1 = 0.6 s; seven busy opens give 0.1 + 1.75 + 0.1 = 1.95 s; an interface that never appears is
// given up at 3.0 s. A permission refusal is not retried, so it costs the first poll alone, 0.1 s.
TEST(InterfaceSetUp, FindsOpensAndChoosesTheTransport)
{
    const std::string bothSettings = R"("settings": ["bulkOnly", "uas"])";
    // Sixteen plain opens are tried before the seize. In the failed-seize row, 15 busy answers and
    // a final time-out fill all sixteen, and the failure's description names that time-out, not
    // the seize's own busy. The wait is 0.1 + 16 × 0.25 = 4.1 s, with no settling because nothing
    // was captured.
    const std::vector<SetUpCase> cases{
        {"Bulk-Only only",
         R"("settings": ["bulkOnly"])",
         std::nullopt,
         "",
         {"interface nub: found", "interface 0: class 08 subclass 06 protocol 50, alt 0",
          "  alt 0 protocol 50 endpoints 81/2/1024 02/2/1024", "Bulk-Only setting: alt 0", "pipe 81: max packet 1024",
          "pipe 02: max packet 1024", "pipes: in ok, out ok", "now at alt 0", "mass storage reset: ok", "max LUN: 0"},
         {"configure 1", "open 1000", "reset", "clear 02", "clear 81", "get max LUN"},
         {"select 0"},
         // 100 ms settling at the end; the nub is there at the first poll.
         0.2},
        {"UAS with both settings",
         bothSettings,
         std::nullopt,
         "",
         {"interface 0: class 08 subclass 06 protocol 50, alt 0", "  alt 0 protocol 50 endpoints 81/2/1024 02/2/1024",
          "  alt 1 protocol 62 endpoints 01/2/1024 82/2/1024 83/2/1024 04/2/1024", "UAS setting selected: alt 1",
          "UAS pipes: 1\u219201 2\u219282 3\u219283 4\u219204", "UAS: streams on"},
         {"select 1", "streams on 82", "streams on 83", "streams on 04"},
         {"select 0", "reset"},
         std::nullopt},
        {"an enclosure left in its UAS setting is selected afresh",
         bothSettings + R"(, "currentSetting": 1)",
         std::nullopt,
         "",
         {"interface 0: class 08 subclass 06 protocol 62, alt 1", "UAS setting selected: alt 1"},
         {"select 0", "select 1", "detach uas"},
         {},
         // 100 ms poll, 50 ms after selecting Bulk-Only, 100 ms after selecting UAS.
         0.25},
        {"the UAS setting refused",
         bothSettings + R"(, "selectFailures": {"1": "busy"})",
         std::nullopt,
         "",
         {"UAS: 0xE00002D5 device busy; trying Bulk-Only", "Bulk-Only setting: alt 0"},
         {"select 1 refused"},
         {},
         std::nullopt},
        {"UAS only, no streams at High-Speed",
         R"("settings": ["uas"], "speed": "high")",
         Kind::noBulkOnlySetting,
         "This enclosure only speaks UAS; no Bulk-Only fallback found.",
         {"UAS: UAS setup: streams: the endpoint has no streams; trying Bulk-Only"},
         {},
         {},
         std::nullopt},
        {"Bulk-Only refused after UAS failed in its UAS setting",
         bothSettings + R"(, "currentSetting": 1, "speed": "high", "selectFailures": {"0": "busy"})",
         Kind::transport,
         "USB transfer failed: select Bulk-Only setting: device busy",
         {"Bulk-Only setting: alt 0"},
         {},
         {},
         std::nullopt},
        {"the interface appears on the 5th poll",
         R"("interfaceAppearsAfterPolls": 4)",
         std::nullopt,
         "",
         {"interface nub: found"},
         {"configure 1"},
         {},
         0.6},
        {"the interface never appears",
         R"("interfaceAppearsAfterPolls": 1000)",
         Kind::noMassStorageInterface,
         "No USB mass-storage interface found.",
         {"interface nub: none"},
         {},
         {"open 1000"},
         3.0},
        {"two mass-storage interfaces: the newest",
         R"("massStorageNubs": 2)",
         std::nullopt,
         "",
         {},
         {"open 1001"},
         {"open 1000"},
         std::nullopt},
        {"the 8th plain open succeeds",
         busyTimes(7),
         std::nullopt,
         "",
         {"interface open: ok after 7 retries"},
         {"open 1000"},
         {"seize 1000"},
         0.1 + 7 * 0.25 + 0.1},
        {"a refusal stops at once",
         R"("interfaceOpenFailures": ["notPermitted"])",
         Kind::notAllowed,
         "macOS didn't allow Pelloran to read the drive.",
         {"interface open: 0xE00002E2 not permitted"},
         {},
         {"open 1000", "seize 1000"},
         0.1},
        {"not privileged stops at once too",
         R"("interfaceOpenFailures": ["notPrivileged"])",
         Kind::notAllowed,
         "",
         {"interface open: 0xE00002C1 not privileged"},
         {},
         {},
         0.1},
        {"16 refusals, then a seize",
         busyTimes(16),
         std::nullopt,
         "",
         {"interface open: 0xE00002D5 device busy", "interface open with seize: ok"},
         {"seize 1000"},
         {},
         std::nullopt},
        {"16 refusals and a failed seize",
         busyTimes(15, "timeout") + R"(, "seizeFailure": "busy")",
         Kind::captureFailed,
         "macOS wouldn't hand over the device: interface: timed out",
         {"interface open: 0xE00002D6 timed out", "interface open with seize: 0xE00002D5 device busy"},
         {},
         {},
         0.1 + 16 * 0.25},
        {"a stalled reset and no LUN byte",
         R"("resetFailure": "stall", "maxLUN": "none")",
         std::nullopt,
         "",
         {"mass storage reset: 0xE000404F pipe stalled", "max LUN: 0"},
         {},
         {},
         std::nullopt},
        {"Get Max LUN refused",
         R"("maxLUN": 3, "maxLUNFailure": "stall")",
         std::nullopt,
         "",
         {"max LUN: 0xE000404F pipe stalled"},
         {},
         {},
         std::nullopt},
        {"a LUN count",
         R"("maxLUN": 3)",
         std::nullopt,
         "",
         {"max LUN: 3"},
         {},
         {},
         std::nullopt},
        {"a pipe that cannot be had",
         R"("pipeFailures": {"0x02": "noMemory"})",
         Kind::pipes,
         "Couldn't open the enclosure's data pipes.",
         {"pipe 02: 0xE00002BD can't allocate memory", "pipes: in ok, out missing"},
         {},
         {"reset"},
         std::nullopt},
        {"no configuration descriptor",
         R"("reportsConfiguration": false)",
         Kind::noMassStorageInterface,
         "",
         {"interface nub: found"},
         {"open 1000"},
         {},
         std::nullopt},
    };
    for (const auto& c : cases) runSetUpCase(c);
}

TEST(InterfaceSetUp, WalksOnlyTheDescriptorBytesItHas)
{
    // Each configuration below would take a walk by the claimed lengths out of
    // the bytes read; the set-up stops with the reason instead.
    struct Case {
        const char* name;
        const char* descriptor;
        const char* line;
    };
    // In the first two rows the configuration descriptor fills bytes 0 to 8 and the interface
    // descriptor bytes 9 to 17, so the bad endpoint starts at byte 18. A length of 0 there would
    // never move a walk forward. The second row declares 0x19 = 25 bytes in all, which leaves 25 -
    // 18 = 7 for a descriptor claiming 255. In the last row the interface descriptor itself, at
    // byte 9, ends after 5 bytes, before its class, subclass and protocol.
    const std::vector<Case> cases{
        {"a descriptor of length 0", "09 02 20 00 01 01 00 80 32  09 04 00 00 02 08 06 50 00  00 05 81 02",
         "configuration descriptor: a descriptor of length 0 at byte 18"},
        {"an endpoint running past the end", "09 02 19 00 01 01 00 80 32  09 04 00 00 02 08 06 50 00  FF 05 81 02 00 02 00",
         "configuration descriptor: the descriptor at byte 18 claims 255 bytes, 7 are left"},
        {"an interface descriptor of 5 bytes", "09 02 0E 00 01 01 00 80 32  05 04 00 00 02",
         "configuration descriptor: at byte 9: interface descriptor of 5 bytes, shorter than 9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(std::string(R"("configurationDescriptor": ")") + c.descriptor + "\"");
        const auto drive = rig.capture();
        ASSERT_FALSE(drive.ok());
        // The kind is the same as for an enclosure without a mass-storage interface; what tells
        // these cases apart is the diagnostic line.
        EXPECT_EQ(drive.error().kind(), Kind::noMassStorageInterface);
        const auto lines = CapturedUSBDrive::lastDiagnostics();
        EXPECT_TRUE(holdsLine(lines, c.line)) << ::testing::PrintToString(lines);
    }
}

TEST(InterfaceSetUp, TheLaterOfTwoBulkInEndpointsIsTheOneUsed)
{
    // The total length 0x27 is 39: 9 + 9 bytes, then three endpoints of 7. Endpoints 81 and 83 are
    // both bulk-in, 02 is the bulk-out.
    const std::string descriptor = "09 02 27 00 01 01 00 80 32  09 04 00 00 03 08 06 50 00  "
                                   "07 05 81 02 00 02 00  07 05 83 02 00 02 00  07 05 02 02 00 02 00";
    Rig rig(R"("configurationDescriptor": ")" + descriptor + "\"");
    const auto drive = rig.captured();
    ASSERT_TRUE(drive);
    // The Bulk-Only set-up clears the pipes it is going to use, so the clear shows which bulk-in
    // endpoint was chosen.
    EXPECT_TRUE(rig.saw("clear 83"));
    EXPECT_FALSE(rig.saw("clear 81"));
    EXPECT_TRUE(drive->inquiry());
}
