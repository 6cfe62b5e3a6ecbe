#include "USBRig.h"


#include <chrono>
#include <thread>

using namespace USBRig;

using TestSupport::seconds;

namespace {

double secondsOf(Support::Duration duration) { return std::chrono::duration<double>(duration).count(); }

} // namespace

// A Bulk-Only command that waited out its time-out gets its reset recovery
// at once; an enclosure that does not take it has stopped answering: the
// scan learns it from this one command, nothing more is sent, and the device
// is reset before it goes back. A failure other than a time-out, or a
// recovery that works, leaves the enclosure answering.
TEST(BulkOnlyStoppedAnswering, ATimedOutCommandWithoutAResetRecoveryStopsTheEnclosure)
{
    struct Case {
        const char* name;
        const char* keys;
        bool stops;
    };
    const std::vector<Case> cases{
        {"no status, no reset recovery", R"("resetFailure": "timeout", "faults": [{"fault": "statusTimeout", "times": 0}])", true},
        {"CBW not taken, no reset recovery", R"("resetFailure": "timeout", "faults": [{"fault": "commandTimeout", "times": 0}])", true},
        {"no status, the reset recovery works", R"("faults": [{"fault": "statusTimeout", "command": 1}])", false},
        {"CBW stalled, no reset recovery", R"("resetFailure": "stall", "faults": [{"fault": "commandStall", "command": 1}])", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(std::string(R"("settings": ["bulkOnly"], )") + c.keys);
        const auto drive = rig.captured();
        ASSERT_TRUE(drive);
        EXPECT_FALSE(drive->command(inquiry, 36, 4).ok());
        EXPECT_EQ(drive->stoppedAnswering(), c.stops);
        if (!c.stops) continue;
        EXPECT_TRUE(holdsLine(drive->diagnostics(),
                              "cmd 12: no answer, and no reset recovery either: the enclosure stopped answering"))
            << ::testing::PrintToString(drive->diagnostics());
        const auto received = rig.target->commandsReceived();
        const auto next = drive->command(inquiry, 36, 4);
        ASSERT_FALSE(next.ok());
        EXPECT_EQ(next.error().description, "USB transfer failed: the enclosure stopped answering");
        EXPECT_EQ(rig.target->commandsReceived(), received) << "nothing more was sent";
        drive->release();
        EXPECT_TRUE(rig.saw("port reset"));
        EXPECT_TRUE(rig.saw("release"));
    }
}

// Giving up while a Bulk-Only command waits for a status that never comes:
// the command ends at once (on the enclosure's clock, within a slice of its
// wait), every later one fails without reaching the device, and the device,
// which may still be busy with the command, is reset before it goes back to
// its kernel driver.
TEST(GiveUp, ABulkOnlyCommandWaitingForItsStatusEndsAtOnce)
{
    Rig rig(R"("settings": ["bulkOnly"], "kernelDriver": "usb-storage", "faults": [{"fault": "statusTimeout", "times": 0}])");
    const auto drive = rig.captured();
    ASSERT_TRUE(drive);
    const auto start = rig.clock.uptime();
    std::optional<Support::Duration> gaveUpAt;
    rig.clock.schedule(seconds(5), [&] {
        gaveUpAt = rig.clock.uptime();
        drive->giveUp();
    });
    const auto answer = drive->command(inquiry, 36, 30);
    ASSERT_FALSE(answer.ok());
    ASSERT_TRUE(gaveUpAt.has_value());
    EXPECT_LE(secondsOf(rig.clock.uptime() - *gaveUpAt), 0.1) << "the command went on after the give-up";
    EXPECT_LT(secondsOf(rig.clock.uptime() - start), 6.0);
    EXPECT_TRUE(drive->stoppedAnswering());

    const auto received = rig.target->commandsReceived();
    EXPECT_FALSE(drive->command(inquiry, 36, 30).ok());
    EXPECT_EQ(rig.target->commandsReceived(), received) << "nothing more was sent";
    drive->release();
    EXPECT_TRUE(rig.saw("port reset"));
    EXPECT_TRUE(rig.saw("release"));
    EXPECT_TRUE(rig.target->kernelDriverAttached());
}

// Giving up while a USB Attached SCSI command waits for its status (on the
// enclosure's completion thread, in real time): the wait ends at once, the
// command's reads are aborted, and the device is reset before it goes back.
TEST(GiveUp, AUASCommandWaitingForItsStatusEndsAtOnce)
{
    Rig rig(R"("settings": ["uas"], "kernelDriver": "uas", "faults": [{"fault": "statusTimeout", "times": 0}])");
    const auto drive = rig.captured();
    ASSERT_TRUE(drive);
    ASSERT_TRUE(drive->usesUAS());
    const auto received = rig.target->commandsReceived();
    std::optional<Support::Result<std::vector<std::uint8_t>, DriveKit::SCSIDrive::CommandFailure>> answer;
    const auto began = std::chrono::steady_clock::now();
    std::thread sending([&] { answer = drive->command(inquiry, 36, 30); });
    // Once the enclosure has the command, the sender waits for its status.
    const auto deadline = began + std::chrono::seconds(10);
    while (rig.target->commandsReceived() == received && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    drive->giveUp();
    sending.join();
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_LT(waited, 15.0) << "the command waited out its 30 s";
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->ok());
    EXPECT_TRUE(drive->stoppedAnswering());
    EXPECT_EQ(rig.target->queuedReads(), 0u) << "the command's reads were aborted";
    drive->release();
    EXPECT_TRUE(rig.saw("port reset"));
    EXPECT_TRUE(rig.saw("release"));
    EXPECT_TRUE(rig.target->kernelDriverAttached());
}

// Giving up between commands sends nothing more and leaves nothing to reset.
TEST(GiveUp, BetweenCommandsNothingMoreIsSent)
{
    for (const char* settings : {R"("settings": ["bulkOnly"])", R"("settings": ["uas"])"}) {
        SCOPED_TRACE(settings);
        Rig rig(settings);
        const auto drive = rig.captured();
        ASSERT_TRUE(drive);
        ASSERT_TRUE(drive->command(inquiry, 36, 4).ok());
        drive->giveUp();
        drive->giveUp();
        const auto received = rig.target->commandsReceived();
        EXPECT_FALSE(drive->command(inquiry, 36, 4).ok());
        EXPECT_EQ(rig.target->commandsReceived(), received);
        EXPECT_TRUE(drive->stoppedAnswering());
        drive->release();
        EXPECT_FALSE(rig.saw("port reset"));
        EXPECT_TRUE(rig.saw("release"));
    }
}
