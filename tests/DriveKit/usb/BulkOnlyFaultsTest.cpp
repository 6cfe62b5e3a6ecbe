/*
 * Runs inquiry commands over the Bulk-Only transport against a simulated enclosure with scripted
 * faults, and checks what the caller gets, what the log says and whether the transport repairs
 * itself. A command travels as a command block (CBW), a data phase and a status block (CSW). When
 * these get out of step, a reset recovery becomes due and runs before the next command, not at
 * once. For that reason the tests send a second command and look for the recovery in the events
 * the simulated device recorded.
 */
#include "USBRig.h"


using namespace USBRig;

namespace {

// The expected end of a first command that meets one fault, and of the plain command after it. A
// case that leaves out the two flags expects the next command to work without a reset.
struct FaultCase {
    const char* name;
    const char* fault; // one "faults" entry hitting the first command
    std::optional<std::size_t> bytes; // the first command succeeds with this many bytes…
    const char* description;          // …or fails with this text
    std::vector<std::string> lines;   // diagnostics lines the first command leaves
    bool recovers = true;             // whether the next command succeeds
    bool resetRecovery = false;       // whether a reset recovery runs before it
};

// Captures the drive, sends the command that meets the fault, then a second one to see whether the
// transport recovered.
void runFaultCase(const FaultCase& c)
{
    SCOPED_TRACE(c.name);
    Rig rig(std::string(R"("settings": ["bulkOnly"], "faults": [)") + c.fault + "]");
    const auto drive = rig.captured();
    ASSERT_TRUE(drive);
    // The set-up sends a reset of its own. Its events are cut off here so that it can't pass for
    // the recovery looked for below.
    const auto setUpEvents = rig.target->events().size();
    const auto first = drive->command(inquiry, 36, 4);
    if (c.bytes) {
        ASSERT_TRUE(first.ok()) << first.error().description;
        EXPECT_EQ(first->size(), *c.bytes);
    } else {
        ASSERT_FALSE(first.ok());
        EXPECT_EQ(first.error().description, c.description);
    }
    // Taken before the second command, so that its lines can't stand in for the ones expected from
    // the first. Further lines are allowed.
    const auto lines = drive->diagnostics();
    for (const auto& line : c.lines) EXPECT_TRUE(holdsLine(lines, line)) << line << "\n" << ::testing::PrintToString(lines);

    const auto second = drive->command(inquiry, 36, 4);
    EXPECT_EQ(second.ok(), c.recovers) << (second.ok() ? "" : second.error().description);
    const auto events = rig.target->events();
    const std::vector<std::string> later(events.begin() + static_cast<std::ptrdiff_t>(setUpEvents), events.end());
    // The reset has to come first, then the halts of the IN pipe 81 and the OUT pipe 02 are
    // cleared. The search wants the three next to each other, so an event between them fails the
    // case.
    const std::vector<std::string> recovery{"reset", "clear 81", "clear 02"};
    const bool recovered = std::search(later.begin(), later.end(), recovery.begin(), recovery.end()) != later.end();
    EXPECT_EQ(recovered, c.resetRecovery) << ::testing::PrintToString(later);
    // This holds in every case, even with the device gone: none of these faults counts as a drive
    // that stopped answering.
    EXPECT_FALSE(drive->stoppedAnswering());
}

} // namespace

TEST(BulkOnlyFaults, EachFaultEndsAsItShould)
{
    // Recovery is due when the CBW didn't get through, when no valid status came, or on a phase
    // error (status 2). A failed data phase alone doesn't need it, since the status is still read:
    // status 0 leaves the data error as the result, while status 1 replaces it with a rejection. A
    // stalled status read is tried again, so that case still returns all 36 bytes. A status block
    // with a wrong tag, signature or length is not accepted, and the wait goes on until it times
    // out.
    const std::vector<FaultCase> cases{
        {"CBW stalled", R"({"fault": "commandStall", "command": 1})", std::nullopt,
         "USB transfer failed: command: pipe stalled", {"cmd 12: CBW failed: 0xE000404F pipe stalled"}, true, true},
        {"CBW not taken", R"({"fault": "commandTimeout", "command": 1})", std::nullopt,
         "USB transfer failed: command: timed out", {"cmd 12: CBW failed: 0xE00002D6 timed out"}, true, true},
        {"data stalled, status good", R"({"fault": "dataStall", "command": 1})", std::nullopt,
         "USB transfer failed: data: pipe stalled",
         {"cmd 12: data phase: 0xE000404F pipe stalled", "cmd 12: status 0 after a failed data phase"}},
        {"data stalled, status failed", R"({"fault": "dataStall", "command": 1, "status": 1})", std::nullopt,
         "The enclosure rejected the command (status 1).", {"cmd 12: status 1, 0 bytes"}},
        {"data timed out, status good", R"({"fault": "dataTimeout", "command": 1})", std::nullopt,
         "USB transfer failed: data: timed out", {"cmd 12: data phase: 0xE00002D6 timed out"}},
        {"short data", R"({"fault": "shortData", "command": 1, "bytes": 20})", 20, "", {"cmd 12: status 0, 20 bytes"}},
        {"first status read stalled", R"({"fault": "statusStall", "command": 1})", 36, "", {"cmd 12: status 0, 36 bytes"}},
        {"no status", R"({"fault": "statusTimeout", "command": 1})", std::nullopt, "USB transfer failed: status: timed out",
         {"cmd 12: status: USB transfer failed: status: timed out"}, true, true},
        {"phase error", R"({"fault": "phaseError", "command": 1})", std::nullopt,
         "The enclosure rejected the command (status 2).", {"cmd 12: status 2, 36 bytes"}, true, true},
        {"another tag", R"({"fault": "wrongTag", "command": 1})", std::nullopt, "USB transfer failed: status: timed out",
         {}, true, true},
        {"another signature", R"({"fault": "badSignature", "command": 1})", std::nullopt,
         "USB transfer failed: status: timed out", {}, true, true},
        {"a 12-byte status", R"({"fault": "shortStatus", "command": 1})", std::nullopt,
         "USB transfer failed: status: timed out", {}, true, true},
        {"command failed", R"({"fault": "checkCondition", "command": 1})", std::nullopt,
         "The enclosure rejected the command (status 1).", {"cmd 12: status 1, 36 bytes"}},
        {"device gone in the data phase", R"({"fault": "vanish", "command": 1, "phase": "data"})", std::nullopt,
         "USB transfer failed: status: no such device", {"cmd 12: data phase: 0xE00002C0 no such device"}, false, false},
    };
    for (const auto& c : cases) runFaultCase(c);
}

TEST(BulkOnlyFaults, AStaleStatusIsSkippedForTheCommandsOwn)
{
    // Command 2 finds command 1's CSW still waiting before its own.
    Rig rig(R"("settings": ["bulkOnly"], "faults": [{"fault": "staleStatus", "command": 2}])");
    const auto drive = rig.captured();
    ASSERT_TRUE(drive);
    ASSERT_TRUE(drive->command(inquiry, 36, 4).ok());
    // The leftover block carries the tag of command 1, so it is dropped and the next one read.
    // Accepting it would give this command the result of another and leave each later status one
    // behind.
    const auto second = drive->command(inquiry, 36, 4);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second->size(), 36u);
}

TEST(BulkOnlyFaults, WithoutResetRecoveryTheBridgeWouldRefuseTheNextCommand)
{
    // After a phase error the bridge stalls every CBW until the reset recovery;
    // the recovery goes before the next command, not after every command.
    Rig rig(R"("settings": ["bulkOnly"], "faults": [{"fault": "phaseError", "command": 2}])");
    const auto drive = rig.captured();
    ASSERT_TRUE(drive);
    ASSERT_TRUE(drive->command(inquiry, 36, 4).ok());
    // Counted after a good command, so the reset of the set-up is part of the starting number.
    const auto before = rig.target->events();
    const auto resetsBefore = std::count(before.begin(), before.end(), "reset");
    EXPECT_FALSE(drive->command(inquiry, 36, 4).ok());
    // Three good commands with one more reset in total show that the recovery runs once and is
    // then no longer due.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(drive->command(inquiry, 36, 4).ok()) << i;
    const auto events = rig.target->events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "reset"), resetsBefore + 1);
    // The bridge would note this if a command reached it before the recovery, so its absence
    // proves the order.
    EXPECT_FALSE(rig.saw("CBW refused: reset recovery due"));
    EXPECT_TRUE(holdsLine(drive->diagnostics(), "reset recovery: done"));
}

TEST(BulkOnlyFaults, AFailedResetRecoveryFailsTheCommandAndIsTriedAgain)
{
    Rig rig(R"("settings": ["bulkOnly"], "resetFailure": "stall", "faults": [{"fault": "commandStall", "command": 1}])");
    const auto drive = rig.captured(); // the set-up's own reset failing is only noted
    ASSERT_TRUE(drive);
    EXPECT_TRUE(holdsLine(drive->diagnostics(), "mass storage reset: 0xE000404F pipe stalled"));
    EXPECT_FALSE(drive->command(inquiry, 36, 4).ok());
    // The recovery stays due after it fails. Two rounds show that each command tries it again and
    // reports the recovery's error, not one of its own.
    for (int i = 0; i < 2; ++i) {
        const auto next = drive->command(inquiry, 36, 4);
        ASSERT_FALSE(next.ok());
        EXPECT_EQ(next.error().description, "USB transfer failed: reset recovery: pipe stalled");
    }
    EXPECT_EQ(rig.target->commandsReceived(), 1u); // nothing more was sent to a device in an unknown state
}

TEST(BulkOnlyFaults, SuccessLinesFollowTheLogsSwitchButFailuresAlwaysShow)
{
    Rig rig(R"("settings": ["bulkOnly"], "faults": [{"fault": "checkCondition", "command": 2}])");
    const auto drive = rig.captured();
    ASSERT_TRUE(drive);
    // Switched off after the capture, so just the two commands below are affected. The first
    // succeeds and must leave no status line, the second fails and must leave one.
    drive->log().setNotesSuccesses(false);
    ASSERT_TRUE(drive->command(inquiry, 36, 4).ok());
    EXPECT_FALSE(drive->command(inquiry, 36, 4).ok());
    const auto lines = drive->diagnostics();
    EXPECT_FALSE(holdsFragment(lines, "status 0"));
    EXPECT_TRUE(holdsLine(lines, "cmd 12: status 1, 36 bytes"));
}
