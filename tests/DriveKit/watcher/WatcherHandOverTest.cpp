/*
 * Runs the watcher against a whole simulated machine on one manual clock and checks what happens
 * to each drive that arrives. The fixture starts the watcher at time zero and collects its log
 * lines and check results through callbacks. A test then moves the clock a few seconds past a
 * drive's arrival and compares those records with the arbiter's mount requests and the enclosure's
 * events. Time passes only through the clock, so a test about a later drive also plays through the
 * arrivals before it.
 */
#include "DriveKit/check/Checker.h"
#include "DriveKit/watcher/Watcher.h"
#include "Platform/SimulatedMachine.h"
#include "Platform/diskarb/SimulatedDiskArb.h"
#include "Platform/usbhost/SimulatedUSBHost.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace DriveKit;

namespace {

// usb-hand-over.json, the whole machine on one fake clock: the watcher, the
// disk arbiter's timeline, the device tree that follows it, the USB
// enclosures and the probes. Drives arrive already mounted (seconds after
// start): 10 disk7 (JMicron JMS578, Bulk-Only, 12-byte pass-through only),
// 20 disk6 (ASMedia ASM1153, UAS), 30 disk8 (ASMedia ASM2362 NVMe bridge),
// 40 disk9 (its volume Notes held by Preview and a shell).
class WatcherHandOverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto loaded = Platform::SimulatedMachine::load(TestSupport::fixturePath("machines/usb-hand-over.json"));
        ASSERT_TRUE(loaded.ok()) << loaded.error().description;
        auto made = Platform::StandIns::forMachine(Platform::Machine::simulated(loaded.value()), clock, clock);
        ASSERT_TRUE(made.ok()) << made.error();
        standIns = made.value();
        // The casts are unchecked and rely on the simulated machine above having produced
        // simulated services. The tests need these types for their request and event records.
        arbiter = std::static_pointer_cast<Platform::SimulatedDiskArb>(standIns.arbiter);
        usb = std::static_pointer_cast<Platform::SimulatedUSBHost>(standIns.usbHost);
        ASSERT_TRUE(usb->problems().empty());

        auto services = Checker::Services::of(standIns, clock);
        // Makes the check believe it runs as root, so the tests don't depend on the account they
        // run under.
        services.isRoot = [] { return true; };
        watcher = std::make_unique<Watcher>(
            Watcher::Services{standIns.arbiter, standIns.tree, clock, &clock},
            [this](const std::string& line) { lines.push_back(line); },
            [this](const Watcher::CheckResult& result, const Drive& drive) {
                // emplace keeps the first result for a disk name; a second one for the same name
                // wouldn't replace it.
                results.emplace(drive.bsdName, result);
                // The number of lines logged so far marks where this drive's check ends, and
                // linesOf uses it as the end of its range.
                linesAtResult[drive.bsdName] = lines.size();
            },
            Watcher::standardMac(services));
        ASSERT_TRUE(watcher->start().ok());
    }

    // Takes seconds since the start, not a step: at(16) on a new fixture advances by 16 seconds. A
    // time already reached does nothing, as the clock is never moved back.
    void at(double seconds)
    {
        const auto target = start + std::chrono::duration_cast<Support::Duration>(std::chrono::duration<double>(seconds));
        if (target > clock.uptime()) clock.advance(target - clock.uptime());
    }

    // The log lines from the drive's arrival line to the end of its check.
    std::vector<std::string> linesOf(const std::string& arrival, const std::string& bsdName) const
    {
        // Needs the arrival line to have been logged before the result. If either is missing the
        // answer is empty, so a comparison fails without reading out of range. Lines from another
        // drive logged in between would be included.
        const auto first = std::find(lines.begin(), lines.end(), arrival);
        const auto found = linesAtResult.find(bsdName);
        if (first == lines.end() || found == linesAtResult.end()) return {};
        return std::vector<std::string>(first, lines.begin() + static_cast<std::ptrdiff_t>(found->second));
    }

    // Lists the requests for one disk in the order they were recorded. A remount by the system
    // doesn't appear here, which lets the tests tell it from one the watcher asked for.
    std::vector<std::string> requestsFor(const std::string& disk) const
    {
        std::vector<std::string> made;
        for (const auto& request : arbiter->requests()) {
            if (request.disk != disk) continue;
            made.push_back(request.kind == Platform::SimulatedDiskArb::Request::Kind::unmount ? "unmount" : "mount");
        }
        return made;
    }

    // Declared before start, whose initialiser reads it. The watcher and the services are given
    // this same clock, so one advance moves them all.
    Support::ManualClock clock;
    Support::Duration start = clock.uptime();
    Platform::StandIns standIns;
    std::shared_ptr<Platform::SimulatedDiskArb> arbiter;
    std::shared_ptr<Platform::SimulatedUSBHost> usb;
    std::unique_ptr<Watcher> watcher;
    std::vector<std::string> lines;
    std::map<std::string, Watcher::CheckResult> results;
    std::map<std::string, std::size_t> linesAtResult;
};

// These have to equal the locations in the machine's JSON, because usb->target() finds an
// enclosure by them. In hex, asmedia is 0x0002'0100'0000'0000, the same value as location in
// USBRig.h.
constexpr std::int64_t jmicron = 284773511593984;
constexpr std::int64_t asmedia = 564049465049088;
constexpr std::int64_t nvmeBridge = 565161861578752;

} // namespace

TEST_F(WatcherHandOverTest, ABulkOnlyDriveIsUnmountedReadGivenBackAndComesBack)
{
    // Six seconds after disk7 arrives and four before disk6 does, so the log holds this one check.
    at(16);
    // Stops the test here if no result came, since at() on the map would throw.
    ASSERT_EQ(results.count("disk7"), 1u);
    const auto& result = results.at("disk7");
    ASSERT_TRUE(result.ok()) << result.error().description;
    const auto& report = result.value();
    EXPECT_EQ(report.source, "ATA SMART over USB (JMicron JMS578 bridge)");
    EXPECT_EQ(report.model, "WDC WD40EFRX-68N32N0");
    EXPECT_FALSE(report.attributes.empty());
    EXPECT_EQ(report.drive.bsdName, "disk7");
    ASSERT_TRUE(report.drive.usb.has_value());
    EXPECT_EQ(report.drive.usb->locationID, jmicron) << "the drive as discovered: what a store keys the report by";
    EXPECT_EQ(report.drive.sizeBytes, 4000787030016);

    // Compares the full list, so a step that is added, lost or moved fails the test. Unmounting
    // has to come before the take-over, and the wait for the drive's return after the device is
    // given back.
    EXPECT_EQ(linesOf("WDC WD40EFRX-68N32N0 connected over USB. Checking before it mounts\u2026", "disk7"),
              (std::vector<std::string>{
                  "WDC WD40EFRX-68N32N0 connected over USB. Checking before it mounts\u2026",
                  "Unmounting disk7\u2026",
                  "Taking over the USB device\u2026",
                  "Enclosure reports: JMicron Tech",
                  "Drive: WDC WD40EFRX-68N32N0 (ATA PASS-THROUGH 12)",
                  "Giving the device back to macOS\u2026",
                  "Waiting for the drive to come back\u2026",
                  "Back as disk7, 1 of 1 volumes mounted.",
              }));
    // Unmounted through the arbiter, mounted again by the system once the device was back.
    EXPECT_EQ(requestsFor("disk7"), (std::vector<std::string>{"unmount"}));
    EXPECT_EQ(arbiter->isMounted("disk7s2"), true);
    const auto events = usb->target(jmicron)->events();
    // The search for the attach event begins at the detach, so an attach from before the take-over
    // can't satisfy it.
    const auto detach = std::find(events.begin(), events.end(), "detach usb-storage");
    ASSERT_NE(detach, events.end());
    EXPECT_NE(std::find(detach, events.end(), "attach usb-storage"), events.end()) << "given back to the kernel driver";
    EXPECT_TRUE(usb->target(jmicron)->kernelDriverAttached());
    EXPECT_TRUE(arbiter->refusedMounts().empty()) << "the return mounted after the watcher let go of the drive";
}

TEST_F(WatcherHandOverTest, AUASDriveIsReadTheSameWay)
{
    // disk6 arrives at 20, and disk7's check has already run by then; linesOf picks out the lines
    // of this one.
    at(26);
    ASSERT_EQ(results.count("disk6"), 1u);
    const auto& result = results.at("disk6");
    ASSERT_TRUE(result.ok()) << result.error().description;
    EXPECT_EQ(result.value().source, "ATA SMART over USB (ASMedia ASM1153 bridge)");
    EXPECT_EQ(result.value().model, "CT1000MX500SSD1");
    const auto checkLines = linesOf("CT1000MX500SSD1 connected over USB. Checking before it mounts\u2026", "disk6");
    ASSERT_FALSE(checkLines.empty());
    EXPECT_EQ(checkLines[1], "Unmounting disk6\u2026");
    EXPECT_EQ(checkLines.back(), "Back as disk6, 1 of 1 volumes mounted.");
    EXPECT_NE(std::find(checkLines.begin(), checkLines.end(), "Drive: CT1000MX500SSD1 (ATA PASS-THROUGH 16)"),
              checkLines.end());
    const auto events = usb->target(asmedia)->events();
    EXPECT_NE(std::find(events.begin(), events.end(), "detach uas"), events.end()) << "taken from the UAS driver";
    // A fallback to Bulk-Only could give the same report, so the peak of queued reads is what
    // shows that UAS was used.
    EXPECT_GT(usb->target(asmedia)->mostQueuedReads(), 0u) << "the commands went over bulk streams";
    EXPECT_EQ(arbiter->isMounted("disk6s1"), true);
}

TEST_F(WatcherHandOverTest, AnNVMeEnclosureIsGivenBackAndExplained)
{
    at(36);
    ASSERT_EQ(results.count("disk8"), 1u);
    const auto& result = results.at("disk8");
    // The check fails, yet the device must still go back to the kernel driver and its volume must
    // be mounted again, which the rest of this test confirms.
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, Watcher::CheckFailure::Kind::unsupported);
    EXPECT_EQ(result.error().description, "This is an NVMe enclosure (ASMedia ASM2362). NVMe-over-USB support is the next step.");
    const auto checkLines = linesOf("Samsung SSD 970 EVO Plus 1TB connected over USB. Checking before it mounts\u2026", "disk8");
    ASSERT_GE(checkLines.size(), 2u);
    // Counted from the end, so the lines logged while the bridge is identified can change without
    // touching this test.
    EXPECT_EQ(checkLines[checkLines.size() - 2], "Waiting for the drive to come back\u2026");
    EXPECT_EQ(checkLines.back(), "Back as disk8, 1 of 1 volumes mounted.")
        << "the system mounted it again on its return, so the check asks for no mount of its own";
    // One unmount and no mount: the volume found mounted below was brought back by the system.
    EXPECT_EQ(requestsFor("disk8"), (std::vector<std::string>{"unmount"}));
    EXPECT_TRUE(usb->target(nvmeBridge)->kernelDriverAttached());
    EXPECT_EQ(arbiter->isMounted("disk8s1"), true);
}

TEST_F(WatcherHandOverTest, ADriveInUseIsLeftAloneAndItsHoldersNamed)
{
    at(45);
    ASSERT_EQ(results.count("disk9"), 1u);
    const auto& result = results.at("disk9");
    ASSERT_FALSE(result.ok());
    // The kind is readFailed and not unsupported: the enclosure wasn't judged, the drive was
    // merely busy.
    EXPECT_EQ(result.error().kind, Watcher::CheckFailure::Kind::readFailed);
    // The whole text is compared, including one line for each holder with its process number and
    // path, and the advice that follows.
    EXPECT_EQ(result.error().description,
              "macOS couldn't unmount the drive because something is using it:\n"
              "  Preview (PID 512) has /Volumes/Notes/todo.txt open\n"
              "  zsh (PID 640) has its working folder at /Volumes/Notes/drafts\n"
              "Close those files or windows (or `cd` out of the drive in Terminal) and try again. Or run `pelloran "
              "watch` and plug the drive in again: it's checked before it mounts.");
    // An empty list means the holders were found before the arbiter was asked for anything, so the
    // volume never went away, even briefly.
    EXPECT_TRUE(requestsFor("disk9").empty()) << "nothing was unmounted";
    EXPECT_EQ(arbiter->isMounted("disk9s1"), true);
    // Spotlight's indexer on Photos never stopped disk6's check.
    ASSERT_EQ(results.count("disk6"), 1u);
    // disk6 arrived at 20 on the same timeline, so its result is already stored when the clock
    // reaches 45.
    EXPECT_TRUE(results.at("disk6").ok());
}
