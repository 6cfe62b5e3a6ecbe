/*
 * Checks that a quit asked for during a stalled USB surface scan does not wait out the store's
 * time limit. SetUp edits a machine fixture so that one disk stops answering, builds the simulated
 * host and block devices from it, and wraps env.scanOverUSB before the store is made. That wrapper
 * sees the scan report its reading step and schedules quit(), which records two clock times: when
 * it was asked for and when the store let it go on. The test body compares them, then looks at the
 * simulated target and the store's drive list.
 */
#include "StoreWorld.h"
#include "Pelloran/rules/handover/ScriptedAccessoryAccess.h"
#include "Pelloran/rules/scan/ScanLog.h"
#include "Pelloran/state/store/MachineReading.h"
#include "Pelloran/state/store/USBHandOverWiring.h"
#include "Platform/Machine.h"
#include "Platform/SimulatedMachine.h"
#include "Platform/StandIns.h"
#include "Platform/usbhost/SimulatedUSBHost.h"
#include "TestSupport/TestSupport.h"

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stop_token>
#include <string>

using namespace StoreWorld;
using DriveKit::SurfaceScan::Mode;

using TestSupport::seconds;

namespace {

// disk is the key into the fixture's blockDevices and the bsdName drive() looks for; locationID
// finds the enclosure on the simulated USB host. Both must name one device, or the test would
// stall one and check another.
struct Enclosure {
    const char* disk;
    std::int64_t locationID;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Enclosure's namespace;
// without it a failing parameter is printed as raw bytes.
void PrintTo(const Enclosure& enclosure, std::ostream* out) { *out << enclosure.disk; }

// The limit the quit question gives the store to stop its scans.
constexpr double quitLimitSeconds = 15;

// The application's quit while a scan waits on an enclosure of usb-scan.json
// whose disk stopped answering: the store, the hand-over and the transport
// as the application wires them, on one fake clock.
class QuitDuringUSBScan : public ::testing::TestWithParam<Enclosure> {
protected:
    void SetUp() override
    {
        std::ifstream in(TestSupport::fixturePath("machines/usb-scan.json"));
        std::stringstream text;
        text << in.rdbuf();
        auto json = nlohmann::json::parse(text.str());
        // The count is 0 so that the scan's very first read is already the one that waits. Only
        // the copy in memory changes, and only for this parameter's disk.
        json["blockDevices"][GetParam().disk]["stopsAnsweringAfterReads"] = 0;
        auto loaded = Platform::SimulatedMachine::parse(json.dump(), TestSupport::fixturePath("machines/usb-scan.json"));
        ASSERT_TRUE(loaded.ok()) << loaded.error().description;
        const auto machine = Platform::Machine::simulated(loaded.value());
        auto made = Platform::StandIns::forMachine(machine, world.clock, world.clock);
        ASSERT_TRUE(made.ok()) << made.error();
        standIns = made.value();
        target = std::dynamic_pointer_cast<Platform::SimulatedUSBHost>(standIns.usbHost)->target(GetParam().locationID);
        ASSERT_TRUE(target);

        auto env = world.environment();
        env.usbAvailable = true;
        env.scanLog = std::make_shared<Pelloran::ScanLog>(nullptr);
        ASSERT_TRUE(Pelloran::readMachine(env, machine, world.clock, standIns.tree).ok());
        auto script = Pelloran::ScriptedAccessoryAccess::script(loaded.value()->section("accessoryAccess"));
        ASSERT_TRUE(script.ok()) << script.error();
        // This has to come before the wrapper below, which copies env.scanOverUSB as wired here,
        // and the wrapper before the store is built from env.
        Pelloran::wireUSBHandOver(env, standIns,
                                  std::make_shared<Pelloran::ScriptedAccessoryAccess>(script.value(), world.clock),
                                  Platform::BlockDevices::forMachine(machine, world.clock), world.clock, ending.get_token());
        // The quit comes while the scan's first read waits: 12 s after the drive was taken.
        env.scanOverUSB = [this, scan = env.scanOverUSB](const DriveKit::Drive& drive, const std::string& name,
                                                         bool approved, bool available, Mode mode,
                                                         std::function<void(Pelloran::USBStep)> onStep,
                                                         std::function<void(const DriveKit::SurfaceScan::Result&)> progress,
                                                         std::stop_token stop) {
            const auto watched = [this, onStep](Pelloran::USBStep step) {
                if (step == Pelloran::USBStep::reading) world.clock.schedule(seconds(12), [this] { quit(); });
                onStep(step);
            };
            return scan(drive, name, approved, available, mode, watched, progress, std::move(stop));
        };
        store = std::make_unique<DriveStore>(env, false);
        // drive() searches the store's list, so a refresh must have filled it before the test body
        // runs.
        world.refresh(*store);
        world.advance(21);
    }

    // "Stop and quit": the store stops its scans and lets the quit go on once they ended or the limit passed.
    void quit()
    {
        quitAt = world.clock.uptime();
        store->stopScans(quitLimitSeconds, [this] {
            // Keeps the first time only, so a repeated call could not make the wait look longer.
            if (!quitGoesOnAt) quitGoesOnAt = world.clock.uptime();
        });
    }

    DriveSummary drive() const
    {
        const auto& drives = store->allDrives();
        const auto found = std::find_if(drives.begin(), drives.end(),
                                        [&](const DriveSummary& d) { return d.bsdName == GetParam().disk; });
        // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void. The
        // result is a copy: it keeps the drive's state at the time of the call while the store's
        // list moves on.
        EXPECT_NE(found, drives.end());
        return found == drives.end() ? DriveSummary{} : *found;
    }

    World world;
    Platform::StandIns standIns;
    std::shared_ptr<Platform::SimulatedUSBTarget> target;
    // The hand-over holds this source's token, but no stop is requested on it here: the scan has
    // to end through stopScans alone.
    std::stop_source ending;
    std::unique_ptr<DriveStore> store;
    std::optional<Support::Duration> quitAt;
    std::optional<Support::Duration> quitGoesOnAt;
};

} // namespace

// The scan ends at once, the drive is given back and mounted again, its
// partial scan is kept, and the quit goes on long before the store's limit.
TEST_P(QuitDuringUSBScan, StopAndQuitGivesTheDriveBackAndQuitsWellBeforeTheLimit)
{
    const auto scanned = drive();
    ASSERT_TRUE(scanned.usbKey);
    ASSERT_TRUE(store->startUSBScan(scanned, Mode::quick));
    world.settle();
    ASSERT_TRUE(quitAt.has_value()) << "the scan ended before the quit came";
    ASSERT_TRUE(quitGoesOnAt.has_value()) << "the quit is still waiting";
    const double waited = std::chrono::duration<double>(*quitGoesOnAt - *quitAt).count();
    // A quit released by the limit would have waited 15 s, so the 5 s bound tells a scan that
    // really ended from one that was given up on.
    EXPECT_LT(waited, 5.0) << "the quit waited " << waited << " s of its " << quitLimitSeconds << " s";
    EXPECT_FALSE(store->isReadingOverUSB(*scanned.usbKey));
    EXPECT_TRUE(target->kernelDriverAttached()) << ::testing::PrintToString(target->events());
    // Looked up again because scanned is a copy from before the scan and cannot show the new
    // mount.
    const auto back = drive();
    EXPECT_TRUE(back.mountPoint.has_value()) << "mounted again";
    const auto result = store->usbScan(back);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->cancelled, std::optional<bool>(true));
}

INSTANTIATE_TEST_SUITE_P(Transports, QuitDuringUSBScan,
                         ::testing::Values(Enclosure{"disk7", 284773511593984}, Enclosure{"disk6", 564049465049088}),
                         [](const ::testing::TestParamInfo<Enclosure>& param) {
                             // Names the suite's instances. Every disk but disk7 becomes UAS, so a
                             // third enclosure needs its own name here: GoogleTest refuses
                             // duplicates.
                             return std::string(param.param.disk) == "disk7" ? "BulkOnly" : "UAS";
                         });
