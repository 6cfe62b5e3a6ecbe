/*
 * Sends commands over UAS to a simulated enclosure that has been told to misbehave, then checks
 * the error text, the diagnostic lines and whether the drive takes another command. Each run
 * builds a Rig from a fragment of JSON, captures the drive from it and issues commands that wait
 * in real time. The drive's options hold a pointer to the rig's clock, so the rig is declared
 * first and outlives the drive. Some faults leave the transport usable; others make it refuse all
 * further commands, and both outcomes are tested by sending a second command.
 */
#include "USBRig.h"


#include <chrono>
#include <thread>

using namespace USBRig;
using DriveKit::CapturedUSBDrive;

namespace {

// Real time: stream completions come from the enclosure's own thread.
constexpr double commandSeconds = 0.3;

// When bytes is set the command must succeed with that length and description is ignored; when it
// is empty the command must fail with exactly that description.
struct UASFaultCase {
    const char* name;
    const char* fault;
    std::optional<std::size_t> bytes; // success with this many bytes…
    const char* description;          // …or this failure
    // Each entry must equal a whole diagnostic line. Order and extra lines are not checked, and an
    // empty list checks nothing.
    std::vector<std::string> lines;
    // True means the drive must report that it stopped answering and must refuse the next command
    // without sending it.
    bool wedges = false;
};

// Polls on the steady clock, because the rig's manual clock doesn't move while a completion is on
// its way from another thread. The condition is tested first, so one that already holds returns at
// once; the ten seconds are spent only when a test is about to fail.
bool waitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

TEST(UASFaults, EachFaultEndsAsItShould)
{
    // The "cmd 12" in the expected lines is the INQUIRY operation code 0x12 in hex. Timings are
    // set against commandSeconds: a status 50 ms late still falls inside 300 ms, so that case
    // succeeds with all 36 bytes, while "shortData" succeeds with the 10 that came.
    const std::vector<UASFaultCase> cases{
        {"check condition", R"({"fault": "checkCondition", "command": 1})", std::nullopt,
         "The enclosure rejected the command (SCSI status 2).", {"UAS cmd 12: IU 03, status 2, 36 bytes"}},
        {"busy", R"({"fault": "checkCondition", "command": 1, "status": 8})", std::nullopt,
         "The enclosure rejected the command (SCSI status 8).", {}},
        {"a Response IU", R"({"fault": "responseIU", "command": 1})", std::nullopt,
         "The enclosure rejected the command (SCSI status 255).", {"UAS cmd 12: IU 04, status 255, 36 bytes"}},
        {"a 4-byte status", R"({"fault": "shortStatus", "command": 1})", std::nullopt, "UAS transfer: short status",
         {"UAS cmd 12: status done (0x00000000, 4 bytes), data done (0x00000000, 36 bytes)",
          "UAS cmd 12: short status (4 bytes)"}},
        {"no status", R"({"fault": "statusTimeout", "command": 1})", std::nullopt, "UAS timed out waiting for status.",
         {"UAS cmd 12: status none (0x00000000, 0 bytes), data done (0x00000000, 36 bytes)",
          "UAS: cmd 12: no status; no more commands until the device is reset"},
         true},
        {"status read stalled", R"({"fault": "statusStall", "command": 1})", std::nullopt,
         "UAS transfer: status read 0xE000404F", {"UAS: cmd 12: status read failed; no more commands until the device is reset"}, true},
        {"data stalled, status good", R"({"fault": "dataStall", "command": 1})", std::nullopt,
         "UAS transfer: data read 0xE000404F",
         {"UAS cmd 12: status done (0x00000000, 16 bytes), data done (0xE000404F, 0 bytes)",
          "UAS cmd 12: IU 03, status 0, 0 bytes"}},
        {"data never comes, abort brings it back", R"({"fault": "dataTimeout", "command": 1})", std::nullopt,
         "UAS timed out waiting for data.", {"UAS cmd 12: status done (0x00000000, 16 bytes), data none (0x00000000, 0 bytes)"}},
        {"data never comes, not even after abort", R"({"fault": "dataTimeout", "command": 1, "abortReturns": false})",
         std::nullopt, "UAS timed out waiting for data.",
         {"UAS: data-in read didn't come back after abort; no more commands until the device is reset"},
         true},
        {"Command IU stalled", R"({"fault": "commandStall", "command": 1})", std::nullopt, "UAS transfer: pipe stalled",
         {"UAS cmd 12: command IU: pipe stalled"}, true},
        {"device gone before the status", R"({"fault": "vanish", "command": 1, "phase": "status"})", std::nullopt,
         "UAS transfer: status read 0xE00002C0", {}, true},
        {"short data", R"({"fault": "shortData", "command": 1, "bytes": 10})", 10, "",
         {"UAS cmd 12: IU 03, status 0, 10 bytes"}},
        {"a status late within the time", R"({"fault": "lateStatus", "command": 1, "afterMs": 50})", 36, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case keeps a wedged transport from spilling into the next one. The
        // fault becomes the only element of the "faults" list.
        Rig rig(std::string(R"("settings": ["bulkOnly", "uas"], "faults": [)") + c.fault + "]");
        const auto drive = rig.captured();
        ASSERT_TRUE(drive);
        // Both settings are on offer, so a quiet fallback to Bulk-Only has to be ruled out before
        // the UAS results mean anything.
        ASSERT_TRUE(drive->usesUAS());
        const auto first = drive->command(inquiry, 36, commandSeconds);
        // Tests whether a count is present, not its value, so an expected length of 0 would still
        // count as success.
        if (c.bytes) {
            ASSERT_TRUE(first.ok()) << first.error().description;
            EXPECT_EQ(first->size(), *c.bytes);
        } else {
            ASSERT_FALSE(first.ok());
            EXPECT_EQ(first.error().description, c.description);
        }
        // Taken before the second command, so the lines can come only from the capture and the
        // first command.
        const auto lines = drive->diagnostics();
        for (const auto& line : c.lines) EXPECT_TRUE(holdsLine(lines, line)) << line << "\n" << ::testing::PrintToString(lines);
        EXPECT_EQ(drive->stoppedAnswering(), c.wedges);

        // Read between the two commands: in a wedged case the count must stay the same, which
        // shows the refusal happens on the host side.
        const auto received = rig.target->commandsReceived();
        const auto second = drive->command(inquiry, 36, commandSeconds);
        if (c.wedges) {
            ASSERT_FALSE(second.ok());
            EXPECT_EQ(second.error().description, "UAS transfer: an earlier command didn't finish");
            EXPECT_EQ(rig.target->commandsReceived(), received); // the device was not touched
        } else {
            // The fault names one command only, so after a short status or a stalled data read the
            // same INQUIRY must go through.
            EXPECT_TRUE(second.ok()) << second.error().description;
            // A completion lowers the count just after it has handed its result over.
            EXPECT_TRUE(waitUntil([&] { return drive->readsInFlight() == 0; }));
        }
    }
}

TEST(UASFaults, AStatusThatComesAfterTheCommandGaveUpWritesNowhereItShouldNot)
{
    // The command stops waiting after 50 ms; the status read completes 300 ms
    // later into the buffers and results it was queued with. Under the
    // sanitizers this shows the hand-off is clean.
    Rig rig(R"("settings": ["uas"], "faults": [{"fault": "lateStatus", "command": 1, "afterMs": 300}])");
    auto drive = rig.captured();
    ASSERT_TRUE(drive);
    const auto answer = drive->command(inquiry, 36, 0.05);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().description, "UAS timed out waiting for status.");
    EXPECT_TRUE(drive->stoppedAnswering());
    // The status read is the one still queued; the command has returned but its read hasn't.
    EXPECT_EQ(drive->readsInFlight(), 1);
    // Waiting here makes the late completion run while the drive still exists, after the command
    // gave up and before release() starts taking things down.
    ASSERT_TRUE(waitUntil([&] { return drive->readsInFlight() == 0; }));
    drive->release();
    drive.reset();
}

TEST(UASFaults, EveryCommandLetsGoOfItsReadsBeforeTheNext)
{
    Rig rig(R"("settings": ["uas"], "faults": [{"fault": "dataTimeout", "operation": "0x28", "times": 2}])");
    const auto drive = rig.captured();
    ASSERT_TRUE(drive);
    // READ(10) for one block from block 0, which is why 512 bytes are asked for below. The fault
    // matches its operation code 0x28, so TEST UNIT READY is never hit.
    const Bytes read10{0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    const Bytes testUnitReady{0x00, 0, 0, 0, 0, 0};
    for (int i = 0; i < 6; ++i) {
        const auto answer = i % 2 == 0 ? drive->command(read10, 512, commandSeconds)
                                       : drive->command(testUnitReady, 0, commandSeconds);
        // With "times" at 2, the reads at i = 0 and i = 2 fail and the one at i = 4 succeeds. The
        // odd turns send TEST UNIT READY and succeed throughout, even right after a failed read.
        EXPECT_EQ(answer.ok(), i >= 3 || i % 2 == 1) << i;
        EXPECT_TRUE(waitUntil([&] { return drive->readsInFlight() == 0; })) << i;
        // Checks the device's side as well: the host's count alone wouldn't show a read still
        // queued at the enclosure.
        EXPECT_EQ(rig.target->queuedReads(), 0u) << i;
    }
    // One data read and one status read make two. A read left over from a timed-out command would
    // push the peak higher.
    EXPECT_EQ(rig.target->mostQueuedReads(), 2u);
    EXPECT_FALSE(drive->stoppedAnswering());
}

TEST(UASFaults, SetUpWithoutStreamsFallsBackToBulkOnly)
{
    struct Case {
        const char* extra;
        const char* line;
    };
    const std::vector<Case> cases{
        {R"("speed": "high")", "UAS: streams unavailable (the endpoint has no streams); High-Speed UAS isn't supported yet"},
        {R"("streamsFailure": "unsupported")", "UAS: streams unavailable (unsupported function); High-Speed UAS isn't supported yet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        Rig rig(std::string(R"("settings": ["bulkOnly", "uas"], )") + c.extra);
        // The count is shared by the whole process, so it is compared with its value before the
        // capture and not with zero.
        const auto before = DriveKit::UASTransport::liveCount();
        const auto drive = rig.captured();
        ASSERT_TRUE(drive);
        EXPECT_FALSE(drive->usesUAS());
        const auto lines = drive->diagnostics();
        EXPECT_TRUE(holdsLine(lines, c.line)) << ::testing::PrintToString(lines);
        EXPECT_TRUE(holdsFragment(lines, "; trying Bulk-Only"));
        EXPECT_TRUE(holdsLine(lines, "Bulk-Only setting: alt 0"));
        EXPECT_EQ(DriveKit::UASTransport::liveCount(), before); // the failed transport was freed
        // A real command proves that the fallback left a working drive and not just the right log
        // lines.
        EXPECT_TRUE(drive->inquiry());
    }
}

// The total length 0x3A is 58: 9 for the configuration, 9 for the interface, three endpoints of 7
// + 4 bytes with their pipe usage, and a last one of 7 without. If the descriptor is edited, that
// byte has to follow.
TEST(UASFaults, AMissingPipeFailsTheSetUp)
{
    // A UAS setting whose data-out endpoint has no Pipe Usage descriptor.
    const std::string descriptor =
        "09 02 3A 00 01 01 00 80 32  "
        "09 04 00 00 04 08 06 62 00  "
        "07 05 01 02 00 04 00  04 24 01 00  "
        "07 05 82 02 00 04 00  04 24 02 00  "
        "07 05 83 02 00 04 00  04 24 03 00  "
        "07 05 04 02 00 04 00";
    Rig rig(R"("configurationDescriptor": ")" + descriptor + R"(")");
    // Uses capture() because captured() would itself record a test failure when the set-up fails.
    const auto drive = rig.capture();
    ASSERT_FALSE(drive.ok());
    // The only alternate setting is UAS, so the fallback has nothing to select and this is the
    // failure that reaches the caller.
    EXPECT_EQ(drive.error().kind(), CapturedUSBDrive::Failure::Kind::noBulkOnlySetting);
    // There is no drive object to ask after a failed capture, so the lines come from the static
    // accessor.
    const auto lines = CapturedUSBDrive::lastDiagnostics();
    EXPECT_TRUE(holdsLine(lines, "UAS pipes: 1\u219201 2\u219282 3\u219283")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(holdsLine(lines, "UAS: UAS setup: no data-out pipe; trying Bulk-Only"));
}
