#include "Platform/diskarb/HostDiskArb.h"
#include "Platform/diskarb/UDisks.h"
#include "Platform/diskarb/UdevDiskEvents.h"

#include "TestSupport/TestSupport.h"
#include "UDisksMachine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>

using namespace Platform;
using namespace UDisksMachine;

TEST(HostDiskArb, ReportsTheDisksAttachedWhenWatchingBegins)
{
    // Whole disks as sysfs lists them; the watch reports each, then its partitions.
    std::set<std::string> disks;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/block", error)) {
        const auto name = entry.path().filename().string();
        if (UDisks::blockObjectPath(name)) disks.insert(name);
    }
    std::mutex mutex;
    std::condition_variable heard;
    std::set<std::string> wholes;
    DiskArb::Callbacks callbacks;
    callbacks.diskAppeared = [&](const DiskArb::DiskEvent& event) {
        std::lock_guard lock(mutex);
        if (event.isWhole) wholes.insert(event.bsdName);
        heard.notify_all();
    };
    HostDiskArb arbiter;
    auto watch = arbiter.watch(callbacks);
    if (!watch.ok()) GTEST_SKIP() << "this machine offers no udev monitor: " << watch.error();
    {
        std::unique_lock lock(mutex);
        heard.wait_for(lock, std::chrono::seconds(20), [&] { return wholes.size() >= disks.size(); });
        EXPECT_EQ(wholes, disks);
    }
    watch.value().reset(); // unregisters and joins its thread
}

TEST(HostDiskArb, UdevEventsBecomeArrivalsAndDepartures)
{
    // Each row runs on the media state left by the rows before it: sdb is a
    // card reader, empty at first; sdc a disk with media all along.
    struct Case {
        const char* action;
        const char* devtype;
        const char* name;
        std::optional<std::uint64_t> size;
        std::vector<DiskChange> changes;
        const char* what;
    };
    const DiskArb::DiskEvent sdb{"sdb", true};
    const DiskArb::DiskEvent sdc{"sdc", true};
    const Case cases[] = {
        {"add", "disk", "sdb", 0, {{true, sdb}}, "a reader without a card arrives"},
        {"add", "disk", "sdc", 1953525168, {{true, sdc}}, "a disk arrives"},
        {"add", "partition", "sdc1", 2048, {{true, {"sdc1", false}}}, "its partition arrives"},
        {"change", "disk", "sdb", 0, {}, "still empty"},
        {"change", "disk", "sdb", 62333952, {{false, sdb}, {true, sdb}}, "a card is put in: a new drive"},
        {"change", "disk", "sdb", 62333952, {}, "the same card, changed again"},
        {"change", "disk", "sdb", std::nullopt, {}, "no size to go by"},
        {"change", "partition", "sdb1", 0, {}, "a partition changing is no arrival"},
        {"change", "disk", "sdb", 0, {{false, sdb}}, "the card is taken out"},
        {"change", "disk", "sdb", 0, {}, "empty stays empty"},
        {"change", "disk", "sdc", 1953525168, {}, "a disk with media all along"},
        {"remove", "partition", "sdc1", std::nullopt, {{false, {"sdc1", false}}}, "a partition leaves"},
        {"remove", "disk", "sdc", std::nullopt, {{false, sdc}}, "the disk leaves"},
        {"change", "disk", "sdc", 1953525168, {{false, sdc}, {true, sdc}}, "back with media after leaving"},
        {"move", "disk", "sdb", 62333952, {}, "other actions mean nothing here"},
        {"add", "disk", "dm-0", 100, {}, "not a plain disk name"},
    };
    std::set<std::string> withMedia;
    for (const auto& c : cases) {
        EXPECT_EQ(diskChangesOf(UdevBlockEvent{c.action, c.devtype, c.name, c.size}, withMedia), c.changes) << c.what;
    }
}

TEST(HostDiskArb, AWatchMayBeDestroyedFromItsOwnCallback)
{
    TestSupport::TemporaryFolder sys;
    for (const char* disk : {"sdx", "sdy", "sdz"}) std::filesystem::create_directories(sys / "block" / disk);
    HostDiskArb::Sources sources;
    sources.sys = sys.path().string();
    sources.mountInfo = (sys / "absent-mountinfo").string();
    HostDiskArb arbiter(sources);

    std::mutex mutex;
    std::condition_variable heard;
    std::unique_ptr<DiskArb::Registration> watch;
    int appeared = 0;
    bool destroyed = false;
    DiskArb::Callbacks callbacks;
    callbacks.diskAppeared = [&](const DiskArb::DiskEvent&) {
        std::unique_lock lock(mutex);
        ++appeared;
        heard.wait(lock, [&] { return watch != nullptr; });
        watch.reset(); // from inside its own callback
        destroyed = true;
        heard.notify_all();
    };
    {
        std::lock_guard lock(mutex);
        auto made = arbiter.watch(callbacks);
        if (!made.ok()) GTEST_SKIP() << "this machine offers no udev monitor: " << made.error();
        watch = std::move(made).value();
        heard.notify_all();
    }
    std::unique_lock lock(mutex);
    ASSERT_TRUE(heard.wait_for(lock, std::chrono::seconds(20), [&] { return destroyed; }));
    // The thread goes on after the callback returns; it must neither call
    // again nor touch what the watch freed (the sanitizers see that).
    heard.wait_for(lock, std::chrono::milliseconds(200), [&] { return appeared > 1; });
    EXPECT_EQ(appeared, 1);
}

// Runs only where a system bus with udisks2 is there. It asks udisks2 about
// this machine's disks and about one that does not exist; it never asks for
// a real disk to be unmounted or mounted.
TEST(HostDiskArb, AsksUDisks2AboutThisMachinesDisks)
{
    auto connection = UDisks::Connection::openSystem();
    if (!connection.ok()) GTEST_SKIP() << "no system D-Bus on this machine (" << connection.error().message << ")";
    const auto running = connection->serviceIsRunning();
    if (!running.ok()) GTEST_SKIP() << "the system bus does not answer: " << running.error().message;
    if (!running.value()) GTEST_SKIP() << "udisks2 is not running on this machine's system bus";

    // A disk udisks2 does not know.
    const auto missing = connection->fileSystemsOf(*UDisks::blockObjectPath("pelloranabsent0"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(UDisks::outcomeOf(UDisks::Step::lookUp, missing.error()).kind, UDisks::Outcome::Kind::noDisk);
    HostDiskArb arbiter;
    AnswerWaiter answer;
    ASSERT_TRUE(arbiter.unmountWhole("pelloranabsent0", answer.completion()).ok());
    EXPECT_EQ(answer.wait(), DiskArb::noSuchDisk());
    ASSERT_TRUE(arbiter.ejectWhole("pelloranabsent0", {}, answer.completion()).ok());
    EXPECT_EQ(answer.wait(), DiskArb::noSuchDisk()) << "an eject of a disk the system does not have";
    const auto listedBlocks = connection->blocks();
    ASSERT_TRUE(listedBlocks.ok()) << listedBlocks.error().message;

    // Every disk udisks2 lists has a block device, and its file systems' mount
    // points are absolute paths.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/block", error)) {
        const auto path = UDisks::blockObjectPath(entry.path().filename().string());
        if (!path) continue;
        const auto listed = connection->fileSystemsOf(*path);
        if (!listed.ok()) continue; // udisks2 leaves some disks out (zram, loop devices without backing)
        for (const auto& fileSystem : listed.value()) {
            for (const auto& point : fileSystem.mountPoints) EXPECT_EQ(point.front(), '/') << fileSystem.objectPath;
        }
    }

    // While tests run, the system bus connection refuses to unmount or mount
    // anything, before a call leaves this process.
    const auto refused = connection->unmount(*UDisks::blockObjectPath("pelloranabsent0"));
    EXPECT_EQ(refused.message, "Pelloran doesn't unmount or mount real disks while its tests run");
    for (const auto& call : {connection->eject("/org/freedesktop/UDisks2/drives/pelloranabsent"),
                             connection->lock(*UDisks::blockObjectPath("pelloranabsent0")),
                             connection->stopArray("/org/freedesktop/UDisks2/mdraid/pelloranabsent"),
                             connection->deactivate("/org/freedesktop/UDisks2/lvm/pelloranabsent/lv")}) {
        EXPECT_EQ(call.message, "Pelloran doesn't unmount or mount real disks while its tests run");
    }
    EXPECT_EQ(UDisks::outcomeOf(UDisks::Step::unmount, refused).kind, UDisks::Outcome::Kind::refused);
}
