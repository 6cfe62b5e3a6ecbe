/*
 * Follows a USB drive from its capture to its release: who may take it, when the kernel driver is
 * detached and comes back, and who closes the device. capture() finds and opens the device by its
 * location, so the drive closes it again, while wrap() borrows a device the caller has opened and
 * gives back only the interface. The simulated target records each step as an event, and most
 * tests compare these events with the failure and the log lines the caller sees. The last tests
 * cover the classing and wording of failures.
 */
#include "USBRig.h"


#include <fmt/format.h>

using namespace USBRig;
using DriveKit::CapturedUSBDrive;
using Kind = CapturedUSBDrive::Failure::Kind;

namespace {

// Opens the device the way a caller of wrap() does. EXPECT is used because ASSERT can't return
// from a function with a result, so a failed open gives null and the tests have to check for it.
std::shared_ptr<Platform::USBDevice> openDevice(Rig& rig, Platform::USBHost::DetachCheck check = {})
{
    Platform::USBHost::OpenOptions options;
    options.capture = true;
    options.detachCheck = std::move(check);
    auto device = rig.host->open(location, options);
    EXPECT_TRUE(device.ok());
    return device.ok() ? device.value() : nullptr;
}

} // namespace

TEST(CaptureLifecycle, TheLocationWayNeedsRootAndADevice)
{
    Rig rig(R"("settings": ["bulkOnly"])");
    auto options = rig.options();
    options.isRoot = [] { return false; };
    const auto notRoot = CapturedUSBDrive::capture(*rig.host, location, options);
    ASSERT_FALSE(notRoot.ok());
    EXPECT_EQ(notRoot.error().kind(), Kind::notRoot);
    EXPECT_EQ(notRoot.error().description(), "Reading SMART over USB needs administrator rights. Run with sudo.");
    EXPECT_TRUE(rig.target->events().empty()); // nothing was looked up
    EXPECT_TRUE(CapturedUSBDrive::lastDiagnostics().empty()); // a fresh log, replacing the last one

    // The offset is 2^40, which makes a location that matches no device on the rig.
    const auto nowhere = CapturedUSBDrive::capture(*rig.host, location + 0x0100'0000'0000, rig.options());
    ASSERT_FALSE(nowhere.ok());
    EXPECT_EQ(nowhere.error().kind(), Kind::deviceNotFound);
    EXPECT_EQ(nowhere.error().description(), "The USB device disappeared.");

    // A null device is answered with a failure of the same kind as a device that isn't found.
    const auto none = CapturedUSBDrive::wrap(nullptr, rig.options());
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().kind(), Kind::deviceNotFound);
}

TEST(CaptureLifecycle, ReleaseGivesTheInterfaceBackToTheKernelDriver)
{
    // The drive offers both transports, and the stream event after the release shows that UAS was
    // the one chosen.
    Rig rig(R"("settings": ["bulkOnly", "uas"])");
    auto drive = rig.captured();
    ASSERT_TRUE(drive);
    EXPECT_TRUE(rig.saw("detach usb-storage"));
    EXPECT_FALSE(rig.target->kernelDriverAttached());
    drive->release();
    EXPECT_TRUE(rig.target->kernelDriverAttached());
    // Streams are set up for UAS only, and have to be switched off again when the interface is
    // given back.
    EXPECT_TRUE(rig.saw("streams off 82"));
    EXPECT_TRUE(rig.saw("close"));
    // The number of events is kept because a second detach, attach or close would add to it.
    const auto eventsAfterRelease = rig.target->events().size();
    drive->release(); // a second release does nothing
    drive.reset();    // nor does freeing it
    EXPECT_EQ(rig.target->events().size(), eventsAfterRelease);
}

TEST(CaptureLifecycle, ACommandAfterReleaseFindsNoPipes)
{
    // Both transports have to end the same way: with the pipes error, and without marking the
    // drive as one that stopped answering, since no command reached it.
    for (const char* settings : {R"("settings": ["bulkOnly"])", R"("settings": ["uas"])"}) {
        SCOPED_TRACE(settings);
        Rig rig(settings);
        const auto drive = rig.captured();
        ASSERT_TRUE(drive);
        drive->release();
        const auto answer = drive->command(inquiry, 36, 4);
        ASSERT_FALSE(answer.ok());
        EXPECT_EQ(answer.error().description, "Couldn't open the enclosure's data pipes.");
        EXPECT_FALSE(drive->stoppedAnswering());
    }
}

TEST(CaptureLifecycle, AWrappedDeviceStaysTheCallers)
{
    Rig rig(R"("settings": ["bulkOnly"])");
    const auto device = openDevice(rig);
    ASSERT_TRUE(device);
    {
        // The inner scope ends the drive object too, so what follows holds after its destruction
        // as well as after release().
        const auto drive = CapturedUSBDrive::wrap(device, rig.options());
        ASSERT_TRUE(drive.ok());
        EXPECT_FALSE(rig.saw("configure 1")); // handed over configured: no configure, no polling
        EXPECT_TRUE(holdsLine((*drive)->diagnostics(), "interface nub: found"));
        EXPECT_TRUE((*drive)->inquiry());
        (*drive)->release();
    }
    EXPECT_TRUE(rig.saw("release"));
    // Closing is up to the caller, who still holds the device. A close here would make the second
    // wrap below fail.
    EXPECT_FALSE(rig.saw("close"));
    EXPECT_TRUE(rig.target->kernelDriverAttached());
    // The caller can take the interface again through the same device.
    const auto again = CapturedUSBDrive::wrap(device, rig.options());
    // Taking the interface a second time shows that the first release left nothing claimed.
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE((*again)->inquiry());
}

TEST(CaptureLifecycle, AFailedWrapLeavesItsLinesAndOnlyTheCallersDeviceOpen)
{
    // The same settings work at the rig's usual speed in other tests. At high speed UAS is given
    // up, and as the device has no Bulk-Only setting to fall back on, the wrap fails with that as
    // its reason.
    Rig rig(R"("settings": ["uas"], "speed": "high")");
    const auto device = openDevice(rig);
    ASSERT_TRUE(device);
    const auto drive = CapturedUSBDrive::wrap(device, rig.options());
    ASSERT_FALSE(drive.ok());
    EXPECT_EQ(drive.error().kind(), Kind::noBulkOnlySetting);
    // There is no drive object to ask after a failure, so the lines are read from the log of the
    // last attempt.
    const auto lines = CapturedUSBDrive::lastDiagnostics();
    EXPECT_TRUE(holdsLine(lines, "interface nub: found"));
    EXPECT_TRUE(holdsFragment(lines, "; trying Bulk-Only"));
    EXPECT_TRUE(rig.saw("release"));
    EXPECT_FALSE(rig.saw("close"));
    EXPECT_TRUE(rig.target->kernelDriverAttached());
}

TEST(CaptureLifecycle, TheDetachCanBeRefusedAtTheLastMoment)
{
    // The caller's check sees the interface right before its driver would be
    // detached, and can refuse (a file system of the drive got mounted).
    Rig rig(R"("settings": ["bulkOnly"])");
    std::vector<std::uint8_t> asked;
    auto options = rig.options();
    // Returning a text refuses the detach, and the text ends up in the log line as the reason.
    options.detachCheck = [&](std::uint8_t interface) -> std::optional<std::string> {
        asked.push_back(interface);
        return std::string("/media/alex/Work is mounted");
    };
    const auto drive = CapturedUSBDrive::capture(*rig.host, location, options);
    ASSERT_FALSE(drive.ok());
    EXPECT_EQ(drive.error().kind(), Kind::notAllowed);
    // The check is asked once, for interface 0.
    EXPECT_EQ(asked, (std::vector<std::uint8_t>{0}));
    EXPECT_TRUE(holdsLine(CapturedUSBDrive::lastDiagnostics(), "interface open: 0xE00002E2 /media/alex/Work is mounted"));
    EXPECT_TRUE(rig.target->kernelDriverAttached());
    // The refusal has to come before the detach. Attaching the driver again afterwards would also
    // leave it attached, so the event is checked as well.
    EXPECT_FALSE(rig.saw("detach usb-storage"));
}

// A command that never ended leaves reads queued on the drive's streams: the
// device is reset, which ends them, and then given back to its kernel driver,
// whether or not the reset went through. Nothing stays taken.
TEST(CaptureLifecycle, AWedgedTransportIsResetAndGivenBack)
{
    for (const bool resetRefused : {false, true}) {
        SCOPED_TRACE(resetRefused ? "the reset is refused" : "the reset goes through");
        Rig rig(std::string(R"("settings": ["uas"], "faults": [{"fault": "statusTimeout", "command": 1}])") +
                (resetRefused ? R"(, "portResetFailure": "0xE00002ED")" : ""));
        auto drive = rig.captured();
        ASSERT_TRUE(drive);
        // The status never comes, so the command runs into its timeout. It is kept at 0.05 seconds
        // because the test has to wait for it.
        EXPECT_FALSE(drive->command(inquiry, 36, 0.05).ok());
        EXPECT_TRUE(drive->stoppedAnswering());
        EXPECT_EQ(rig.target->queuedReads(), 1u) << "the status read is still queued";
        drive->release();
        // The rest of the release is the same in both rounds: a refused reset is logged and must
        // not keep the interface from going back.
        EXPECT_TRUE(rig.saw(resetRefused ? "port reset refused" : "port reset"));
        EXPECT_TRUE(rig.saw("release"));
        EXPECT_TRUE(rig.saw("close"));
        EXPECT_TRUE(rig.target->kernelDriverAttached());
        // No read may be left over, even when the reset that should have ended it was refused.
        EXPECT_EQ(rig.target->queuedReads(), 0u);
        const auto lines = drive->diagnostics();
        EXPECT_TRUE(holdsLine(lines, "UAS: streams still busy; resetting the device before it is given back"));
        EXPECT_TRUE(holdsLine(lines, resetRefused ? "device reset: 0xE00002ED device not responding" : "device reset: done"))
            << ::testing::PrintToString(lines);
        // A device that doesn't answer, or refuses a reset, is not taken for one that was pulled
        // out.
        EXPECT_FALSE(drive->unplugged());
    }
}

// A command that fails because the device was unplugged says so, and keeps saying so after the release.
TEST(CaptureLifecycle, ACommandFindsTheDeviceUnplugged)
{
    // The device vanishes in the second command, so the first one shows the state before. Both
    // transports have to notice it.
    for (const char* setting : {"bulkOnly", "uas"}) {
        SCOPED_TRACE(setting);
        Rig rig(std::string(R"("settings": [")") + setting +
                R"("], "faults": [{"fault": "vanish", "command": 2, "phase": "data"}])");
        auto drive = rig.captured();
        ASSERT_TRUE(drive);
        EXPECT_TRUE(drive->command(inquiry, 36, 0.3).ok());
        EXPECT_FALSE(drive->unplugged()) << "a device that answers is plugged in";
        EXPECT_FALSE(drive->command(inquiry, 36, 0.3).ok());
        EXPECT_TRUE(drive->unplugged());
        EXPECT_TRUE(holdsLine(drive->diagnostics(), "the device was unplugged"));
        drive->release();
        EXPECT_TRUE(drive->unplugged());
    }
}

TEST(CaptureLifecycle, RefusalsAreToldFromOtherFailures)
{
    struct Case {
        Platform::IOReturn code;
        bool refusal;
    };
    // 0xE00002E2 is the code logged above when the detach is refused, and 0xE00002D6 the one
    // logged for a timeout, which must not be shown as a matter of rights. 0 is no refusal either.
    const std::vector<Case> cases{
        {static_cast<Platform::IOReturn>(0xE00002E2), true}, {static_cast<Platform::IOReturn>(0xE00002C1), true},
        {static_cast<Platform::IOReturn>(0xE00002C5), false}, {static_cast<Platform::IOReturn>(0xE00002D6), false},
        {0, false},
    };
    for (const auto& c : cases) {
        // The cast to an unsigned type makes the message show the same eight hex digits as the
        // table.
        EXPECT_EQ(CapturedUSBDrive::isNotPermitted(c.code), c.refusal) << fmt::format("{:08X}", static_cast<std::uint32_t>(c.code));
    }
}

TEST(CaptureLifecycle, FailuresReadAsSentences)
{
    using Failure = CapturedUSBDrive::Failure;
    struct Case {
        Failure failure;
        const char* description;
    };
    // The status number and the reason text are put into the sentence, so these cases pin both the
    // wording and the place of the value. The plain and the English description have to agree
    // here.
    const std::vector<Case> cases{
        {Failure::captureFailed("exclusive access"), "macOS wouldn't hand over the device: exclusive access"},
        {Failure::transport("bad status block"), "USB transfer failed: bad status block"},
        {Failure::commandFailed(1), "The enclosure rejected the command (status 1)."},
        {Failure::of(Kind::noMassStorageInterface), "No USB mass-storage interface found."},
        {Failure::of(Kind::pipes), "Couldn't open the enclosure's data pipes."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.failure.description(), c.description);
        EXPECT_EQ(c.failure.englishDescription(), c.description);
    }
    // UAS reports the SCSI status itself and says so, which keeps it apart from the Bulk-Only
    // status in the similar sentence above.
    EXPECT_EQ(DriveKit::UASTransport::Failure::status(255).description(),
              "The enclosure rejected the command (SCSI status 255).");
}
