#pragma once

#include "Platform/diskarb/DiskArb.h"
#include "Platform/diskarb/HostDiskArb.h"
#include "Platform/diskarb/UDisks.h"

#include "FakeUDisks.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A machine of USB disks as udisks2 and the kernel's sysfs show it, for the
// host arbiter to ask, and a wait for the arbiter's answers.
namespace UDisksMachine {

using namespace Platform;

inline const std::string blocks = "/org/freedesktop/UDisks2/block_devices/";

// A USB disk sdb with a mounted partition, an unmounted one, an unlocked
// encrypted one, an LVM logical volume inside its encrypted fifth partition and a mirror
// (md127) of its fourth partition and one of sdd's; a disk sdc formatted
// without partitions; a partition of another disk; a disk sde whose unmounted
// partitions udisks2 would mount by itself (sde1) or not (an EFI system
// partition, one hinted to be ignored, one not to be mounted automatically);
// and an object that is not a block device. udisks2 names neither the logical
// volume nor the mirror as being on sdb: only the kernel's stacking does.
inline std::vector<FakeUDisks::Object> machineObjects()
{
    using Points = std::vector<std::string>;
    using Number = UDisks::DeviceNumber;
    const auto none = std::nullopt;
    return {
        {blocks + "sdb", true, none, none, none, true, false, false, Number{8, 16}},
        {blocks + "sdb1", true, blocks + "sdb", none, Points{"/media/ada/Work"}, true, false, false, Number{8, 17}},
        {blocks + "sdb2", true, blocks + "sdb", none, Points{}, true, false, false, Number{8, 18}},
        {blocks + "sdb3", true, blocks + "sdb", none, none, true, false, false, Number{8, 19}},
        {blocks + "sdb4", true, blocks + "sdb", none, none, true, false, false, Number{8, 20}},
        {blocks + "sdb5", true, blocks + "sdb", none, none, true, false, false, Number{8, 21}},
        {blocks + "dm_2d1", true, none, blocks + "sdb3", Points{"/media/ada/Secret"}, true, false, false, Number{253, 1}},
        {blocks + "dm_2d3", true, none, none, Points{"/media/ada/Data"}, true, false, false, Number{253, 3}},
        {blocks + "md127", true, none, none, Points{"/srv/mirror"}, true, false, false, Number{9, 127}},
        {blocks + "sdc", true, none, none, Points{"/media/ada/Whole"}, true, false, false, Number{8, 32}},
        {blocks + "sdd1", true, blocks + "sdd", none, Points{"/media/ada/Other"}, true, false, false, Number{8, 49}},
        {blocks + "sde", true, none, none, none, true, false, false, Number{8, 64}},
        {blocks + "sde1", true, blocks + "sde", none, Points{}, true, false, false, Number{8, 65}},
        {blocks + "sde2", true, blocks + "sde", none, Points{}, true, false, true, Number{8, 66}},
        {blocks + "sde3", true, blocks + "sde", none, Points{}, true, true, false, Number{8, 67}},
        {blocks + "sde4", true, blocks + "sde", none, Points{}, false, false, false, Number{8, 68}},
        {blocks + "sde5", true, blocks + "sde", none, Points{"/media/ada/Photos"}, true, false, false, Number{8, 69}},
        {blocks + "sdf", true, none, none, none, true, false, false, Number{8, 80}},
        {"/org/freedesktop/UDisks2/drives/Samsung_SSD", false, none, none, none, true, false, false, none},
    };
}

// The kernel's view of the same disks: /sys/block with partitions and the
// layers stacked on them (holders and slaves).
inline void writeSysfs(const std::filesystem::path& sys)
{
    namespace fs = std::filesystem;
    const auto device = [&](const fs::path& folder, const std::string& number) {
        fs::create_directories(folder);
        TestSupport::writeFile(folder / "dev", number + "\n");
    };
    const auto disk = [&](const std::string& name, const std::string& number,
                          std::vector<std::pair<std::string, std::string>> partitions) {
        device(sys / "block" / name, number);
        for (const auto& [partition, partitionNumber] : partitions) {
            device(sys / "block" / name / partition, partitionNumber);
            TestSupport::writeFile(sys / "block" / name / partition / "partition", "1\n");
        }
    };
    const auto stack = [&](const fs::path& below, const std::string& layer) {
        fs::create_directories(below / "holders" / layer);
        fs::create_directories(sys / "block" / layer / "slaves" / below.filename());
    };
    disk("sdb", "8:16", {{"sdb1", "8:17"}, {"sdb2", "8:18"}, {"sdb3", "8:19"}, {"sdb4", "8:20"}, {"sdb5", "8:21"}});
    disk("sdc", "8:32", {});
    disk("sdd", "8:48", {{"sdd1", "8:49"}, {"sdd2", "8:50"}});
    disk("sde", "8:64", {{"sde1", "8:65"}, {"sde2", "8:66"}, {"sde3", "8:67"}, {"sde4", "8:68"}, {"sde5", "8:69"}});
    disk("sdf", "8:80", {{"sdf1", "8:81"}});
    disk("sdh", "8:112", {{"sdh1", "8:113"}});
    device(sys / "block/dm-1", "253:1");
    device(sys / "block/dm-2", "253:2");
    device(sys / "block/dm-3", "253:3");
    device(sys / "block/md127", "9:127");
    stack(sys / "block/sdb/sdb3", "dm-1");
    stack(sys / "block/sdb/sdb5", "dm-2"); // LUKS …
    stack(sys / "block/dm-2", "dm-3");     // … holding an LVM physical volume with the logical volume dm-3
    stack(sys / "block/sdb/sdb4", "md127");
    stack(sys / "block/sdd/sdd2", "md127");
}

// A host arbiter asking `fake`, reading a copied sysfs and the fake's mount table.
struct FakeMachine {
    TestSupport::TemporaryFolder folder;
    FakeUDisks fake{machineObjects()};

    explicit FakeMachine(std::string otherMounts = {})
    {
        writeSysfs(folder / "sys");
        fake.mirrorMountsTo((folder / "mountinfo").string(), std::move(otherMounts));
    }

    HostDiskArb::Sources sources()
    {
        HostDiskArb::Sources made;
        made.sys = (folder / "sys").string();
        made.mountInfo = (folder / "mountinfo").string();
        made.connect = [this] { return fake.connect(); };
        return made;
    }
};

// Waits (on the real clock, with a generous bound) for a request's answer.
class AnswerWaiter {
public:
    DiskArb::Completion completion()
    {
        return [this](std::optional<Dissenter> answer) {
            std::lock_guard lock(mutex_);
            answer_ = std::move(answer);
            answered_.notify_all();
        };
    }
    std::optional<Dissenter> wait()
    {
        auto answer = waitFor(std::chrono::seconds(20));
        EXPECT_TRUE(answer.has_value()) << "no answer";
        return answer.value_or(Dissenter{});
    }
    // The answer, if one comes within `limit`.
    std::optional<std::optional<Dissenter>> waitFor(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(mutex_);
        answered_.wait_for(lock, limit, [&] { return answer_.has_value(); });
        return std::exchange(answer_, std::nullopt);
    }

private:
    std::mutex mutex_;
    std::condition_variable answered_;
    std::optional<std::optional<Dissenter>> answer_;
};

} // namespace UDisksMachine
