#include "Pelloran/rules/model/DriveReadPass.h"

#include "Platform/smart/SimulatedSMARTClients.h"

#include "ReadPassMachines.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

using namespace Pelloran;
using namespace ReadPassMachines;

namespace {

using Platform::IOReturn;
namespace Code = Platform::IOReturnCode;

// What the stand-in drives were sent, and the one drive that never answers.
struct Traffic {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, std::vector<std::string>> served; // disk → commands answered, in order
    std::map<std::string, int> inFlight;
    std::map<std::string, int> mostInFlight;
    std::chrono::milliseconds commandTime{0};
    // The drives that never answer: the commands each got, and whether the
    // others had been read each time one of them was left waiting.
    std::map<std::string, int> silentCommands;
    bool othersReadWhileHanging = true;

    bool othersDone()
    {
        const auto sent = [&](const std::string& disk, const std::string& command) {
            const auto& list = served[disk];
            return std::find(list.begin(), list.end(), command) != list.end();
        };
        // The NVMe read and the live ATA read both end with their identify command.
        return sent("disk0", "identify") && sent("disk6", "identify");
    }
};

// Runs one command of a stand-in drive, keeping count of who talks to it at once.
template <class Command>
IOReturn observed(Traffic& traffic, const std::string& disk, const char* name, Command&& command)
{
    {
        std::lock_guard lock(traffic.mutex);
        auto& now = ++traffic.inFlight[disk];
        traffic.mostInFlight[disk] = std::max(traffic.mostInFlight[disk], now);
    }
    if (traffic.commandTime.count() > 0) std::this_thread::sleep_for(traffic.commandTime);
    const IOReturn status = command();
    {
        std::lock_guard lock(traffic.mutex);
        --traffic.inFlight[disk];
        traffic.served[disk].push_back(name);
    }
    traffic.changed.notify_all();
    return status;
}

class ObservedATA final : public Platform::ATASMARTInterface {
public:
    ObservedATA(std::unique_ptr<Platform::ATASMARTInterface> inner, Traffic& traffic, std::string disk)
        : inner_(std::move(inner)), traffic_(traffic), disk_(std::move(disk))
    {
    }
    IOReturn smartReturnStatus(bool& exceeded) override
    {
        return observed(traffic_, disk_, "status", [&] { return inner_->smartReturnStatus(exceeded); });
    }
    IOReturn smartReadData(std::span<std::uint8_t, 512> page) override
    {
        return observed(traffic_, disk_, "data", [&] { return inner_->smartReadData(page); });
    }
    IOReturn smartReadDataThresholds(std::span<std::uint8_t, 512> page) override
    {
        return observed(traffic_, disk_, "thresholds", [&] { return inner_->smartReadDataThresholds(page); });
    }
    IOReturn smartExecuteOffLineImmediate(bool extended) override
    {
        return observed(traffic_, disk_, "self-test", [&] { return inner_->smartExecuteOffLineImmediate(extended); });
    }
    IOReturn smartReadLogAtAddress(std::uint32_t address, std::span<std::uint8_t> buffer) override
    {
        return observed(traffic_, disk_, "log", [&] { return inner_->smartReadLogAtAddress(address, buffer); });
    }
    IOReturn getATAIdentifyData(std::span<std::uint8_t> buffer, std::uint32_t& size) override
    {
        return observed(traffic_, disk_, "identify", [&] { return inner_->getATAIdentifyData(buffer, size); });
    }
    IOReturn checkPowerMode(std::uint8_t& mode) override
    {
        return observed(traffic_, disk_, "power mode", [&] { return inner_->checkPowerMode(mode); });
    }

private:
    std::unique_ptr<Platform::ATASMARTInterface> inner_;
    Traffic& traffic_;
    std::string disk_;
};

class ObservedNVMe final : public Platform::NVMeSMARTInterface {
public:
    ObservedNVMe(std::unique_ptr<Platform::NVMeSMARTInterface> inner, Traffic& traffic, std::string disk)
        : inner_(std::move(inner)), traffic_(traffic), disk_(std::move(disk))
    {
    }
    IOReturn smartReadData(std::span<std::uint8_t, 512> log) override
    {
        return observed(traffic_, disk_, "log", [&] { return inner_->smartReadData(log); });
    }
    IOReturn getIdentifyData(std::span<std::uint8_t, 4096> identify, std::uint32_t namespaceID) override
    {
        return observed(traffic_, disk_, "identify", [&] { return inner_->getIdentifyData(identify, namespaceID); });
    }

private:
    std::unique_ptr<Platform::NVMeSMARTInterface> inner_;
    Traffic& traffic_;
    std::string disk_;
};

// A drive that takes each command and never answers: the command ends only
// with its time limit, which comes once the other drives were read (or,
// should they never be, after a long while).
IOReturn hang(Traffic& traffic, const std::string& disk)
{
    std::unique_lock lock(traffic.mutex);
    ++traffic.silentCommands[disk];
    const bool othersRead = traffic.changed.wait_for(lock, std::chrono::seconds(60), [&] { return traffic.othersDone(); });
    traffic.othersReadWhileHanging = traffic.othersReadWhileHanging && othersRead;
    return Code::timeout;
}

class SilentNVMe final : public Platform::NVMeSMARTInterface {
public:
    SilentNVMe(Traffic& traffic, std::string disk) : traffic_(traffic), disk_(std::move(disk)) {}
    IOReturn smartReadData(std::span<std::uint8_t, 512>) override { return hang(traffic_, disk_); }
    IOReturn getIdentifyData(std::span<std::uint8_t, 4096>, std::uint32_t) override { return hang(traffic_, disk_); }

private:
    Traffic& traffic_;
    std::string disk_;
};

class SilentATA final : public Platform::ATASMARTInterface {
public:
    SilentATA(Traffic& traffic, std::string disk) : traffic_(traffic), disk_(std::move(disk)) {}
    IOReturn smartReturnStatus(bool&) override { return hang(traffic_, disk_); }
    IOReturn smartReadData(std::span<std::uint8_t, 512>) override { return hang(traffic_, disk_); }
    IOReturn smartReadDataThresholds(std::span<std::uint8_t, 512>) override { return hang(traffic_, disk_); }
    IOReturn smartExecuteOffLineImmediate(bool) override { return hang(traffic_, disk_); }
    IOReturn smartReadLogAtAddress(std::uint32_t, std::span<std::uint8_t>) override { return hang(traffic_, disk_); }
    IOReturn getATAIdentifyData(std::span<std::uint8_t>, std::uint32_t&) override { return hang(traffic_, disk_); }

private:
    Traffic& traffic_;
    std::string disk_;
};

class StandInNode final : public Platform::SMARTNode {
public:
    StandInNode(std::unique_ptr<Platform::SMARTNode> inner, Platform::SMARTProtocol protocol, Traffic& traffic,
                std::string disk, bool silent)
        : inner_(std::move(inner)), protocol_(protocol), traffic_(traffic), disk_(std::move(disk)), silent_(silent)
    {
    }
    Platform::SMARTProtocol protocol() const override { return protocol_; }
    std::string description() const override { return "stand-in " + disk_; }
    Support::Result<std::unique_ptr<Platform::ATASMARTInterface>, IOReturn> openATA() const override
    {
        if (silent_) return std::unique_ptr<Platform::ATASMARTInterface>(std::make_unique<SilentATA>(traffic_, disk_));
        auto opened = inner_->openATA();
        if (!opened.ok()) return Support::failure(opened.error());
        return std::unique_ptr<Platform::ATASMARTInterface>(
            std::make_unique<ObservedATA>(std::move(opened).value(), traffic_, disk_));
    }
    Support::Result<std::unique_ptr<Platform::NVMeSMARTInterface>, IOReturn> openNVMe() const override
    {
        if (silent_) return std::unique_ptr<Platform::NVMeSMARTInterface>(std::make_unique<SilentNVMe>(traffic_, disk_));
        auto opened = inner_->openNVMe();
        if (!opened.ok()) return Support::failure(opened.error());
        return std::unique_ptr<Platform::NVMeSMARTInterface>(
            std::make_unique<ObservedNVMe>(std::move(opened).value(), traffic_, disk_));
    }

private:
    std::unique_ptr<Platform::SMARTNode> inner_;
    Platform::SMARTProtocol protocol_;
    Traffic& traffic_;
    std::string disk_;
    bool silent_;
};

// The machine's simulated drives, watched; the `silent` ones never answer.
class StandInClients final : public Platform::SMARTClients {
public:
    StandInClients(std::shared_ptr<const Platform::SMARTClients> inner, Traffic& traffic, std::set<std::string> silent)
        : inner_(std::move(inner)), traffic_(traffic), silent_(std::move(silent))
    {
    }
    std::unique_ptr<Platform::SMARTNode> findNode(std::string_view bsdName, Platform::SMARTProtocol protocol) const override
    {
        auto node = inner_->findNode(bsdName, protocol);
        if (!node) return nullptr;
        const bool silent = silent_.contains(std::string(bsdName));
        return std::make_unique<StandInNode>(std::move(node), protocol, traffic_, std::string(bsdName), silent);
    }

private:
    std::shared_ptr<const Platform::SMARTClients> inner_;
    Traffic& traffic_;
    std::set<std::string> silent_;
};

// The drives of the read-pass machine, watched.
DriveReadPass::Services watchedDrives(Traffic& traffic, std::set<std::string> silent = {})
{
    auto made = services(machineFile("read-pass.json"));
    made.smart = std::make_shared<StandInClients>(made.smart, traffic, silent);
    return made;
}

} // namespace

// A drive that never answers holds nobody else: the others are read while
// its first command waits out its time limit, it gets no second command, and
// the pass lists it as not answering, its status as unanswered.
TEST(DriveReadPass, ADriveThatNeverAnswersHoldsNoOtherDrive)
{
    Traffic traffic;
    auto made = watchedDrives(traffic, {"disk3", "disk7"});
    made.parallelReads = 4;
    const auto summaries = DriveReadPass(made).readDriveSummaries({}, true);

    std::lock_guard lock(traffic.mutex);
    EXPECT_TRUE(traffic.othersReadWhileHanging) << "the other drives waited for the silent one";
    EXPECT_EQ(traffic.silentCommands, (std::map<std::string, int>{{"disk3", 1}, {"disk7", 1}}))
        << "a drive that timed out is sent nothing more";
    for (const auto* disk : {"disk3", "disk7"}) {
        const auto& silent = summaryNamed(summaries, disk);
        EXPECT_EQ(silent.tier, Tier::limited) << disk;
        EXPECT_EQ(silent.line, "The drive didn't answer when Pelloran asked for its health data." + tracksErrors) << disk;
        EXPECT_EQ(silent.smartStatus, DriveKit::SMARTStatus::notSupported) << disk;
    }
    // The NVMe drive carries no ATA status; the USB drive was asked and got no answer.
    EXPECT_EQ(smartRow(summaryNamed(summaries, "disk3")), "Not supported");
    EXPECT_EQ(smartRow(summaryNamed(summaries, "disk7")), "Didn't answer");
    EXPECT_EQ(summaryNamed(summaries, "disk0").tier, Tier::healthy);
    EXPECT_EQ(summaryNamed(summaries, "disk6").smartStatus, DriveKit::SMARTStatus::verified);
    EXPECT_EQ(summaries.size(), 9u);
}

// Two passes that overlap take turns on each device and come to the same list.
TEST(DriveReadPass, OverlappingPassesNeverTalkToOneDeviceAtOnce)
{
    Traffic traffic;
    traffic.commandTime = std::chrono::milliseconds(3);
    auto made = watchedDrives(traffic);
    made.parallelReads = 2;
    const DriveReadPass pass(made);
    auto first = std::async(std::launch::async, [&] { return pass.readDriveSummaries({}, true); });
    auto second = std::async(std::launch::async, [&] { return pass.readDriveSummaries({}, true); });
    const auto a = first.get();
    const auto b = second.get();
    EXPECT_EQ(bsdNames(a), bsdNames(b));
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) EXPECT_EQ(a[i].tier, b[i].tier) << a[i].bsdName;

    std::lock_guard lock(traffic.mutex);
    ASSERT_FALSE(traffic.mostInFlight.empty());
    for (const auto& [disk, most] : traffic.mostInFlight) EXPECT_EQ(most, 1) << disk;
    EXPECT_GE(traffic.served["disk6"].size(), 8u) << "both passes read the USB drive live";
}

TEST(DriveReadPass, AReadWaitingTooLongForItsDeviceListsTheDriveAsNotAnswering)
{
    Traffic traffic;
    auto made = watchedDrives(traffic);
    made.deviceWaitLimit = std::chrono::milliseconds(0);
    const auto held = made.deviceLocks->acquire("disk0", std::chrono::milliseconds(0));
    ASSERT_TRUE(held);
    const auto summaries = DriveReadPass(made).readDriveSummaries({}, true);
    const auto& busy = summaryNamed(summaries, "disk0");
    EXPECT_EQ(busy.tier, Tier::limited);
    EXPECT_EQ(busy.smartStatus, DriveKit::SMARTStatus::notSupported);
    std::lock_guard lock(traffic.mutex);
    EXPECT_TRUE(traffic.served["disk0"].empty()) << "nothing is sent to a device another read holds";
    EXPECT_EQ(summaryNamed(summaries, "disk10").tier, Tier::failing) << "the other drives are read";
}

namespace {

// The read-pass machine with some of its drives' SMART answers changed.
std::shared_ptr<const Platform::SimulatedMachine> readPassMachineWith(const nlohmann::json& smartChanges)
{
    std::ifstream file(TestSupport::fixturePath("machines/read-pass.json"));
    auto document = nlohmann::json::parse(file);
    for (const auto& [disk, changes] : smartChanges.items()) {
        for (const auto& [key, value] : changes.items()) document["smart"][disk][key] = value;
    }
    return machineText(document);
}

std::vector<std::string> sentTo(Traffic& traffic, const std::string& disk)
{
    std::lock_guard lock(traffic.mutex);
    auto sent = traffic.served[disk];
    traffic.served.clear();
    return sent;
}

} // namespace

// A drive that reports itself failing says so even when a later command
// times out: its verdict is asked first. A verdict that got no answer reads
// "Didn't answer", and a failing drive's score is capped as the judgement
// caps a drive failing now.
TEST(DriveReadPass, TheVerdictComesFirstAndSaysWhenItGotNoAnswer)
{
    const auto machine = readPassMachineWith({
        {"disk10", {{"thresholdExceeded", true}, {"failures", {{"readData", "timeout"}}}}},
        {"disk6", {{"failures", {{"returnStatus", "timeout"}}}}},
    });
    const auto summaries = DriveReadPass(services(machine)).readDriveSummaries({}, true);

    const auto& failing = summaryNamed(summaries, "disk10");
    EXPECT_EQ(smartRow(failing), "Failing");
    EXPECT_EQ(failing.smartStatus, DriveKit::SMARTStatus::failing);
    EXPECT_EQ(failing.tier, Tier::failing);
    EXPECT_EQ(failing.title, "This drive needs attention.");
    EXPECT_EQ(failing.line, failingItself);

    const auto& silent = summaryNamed(summaries, "disk6");
    EXPECT_EQ(smartRow(silent), "Didn't answer");
    EXPECT_EQ(silent.smartStatus, DriveKit::SMARTStatus::notSupported);
    EXPECT_EQ(silent.tier, Tier::limited) << "after a time-out the drive is sent nothing more";
    EXPECT_EQ(silent.line, "The drive didn't answer when Pelloran asked for its health data." + tracksErrors);

    // A drive read whole that says it is failing: its score no better than the judgement's cap.
    const auto passed = readMachine("read-pass.json");
    const auto& selfReported = summaryNamed(passed, "disk7");
    ASSERT_TRUE(selfReported.score);
    EXPECT_LE(*selfReported.score, 20);

    DriveSummary scored;
    scored.tier = Tier::healthy;
    scored.score = 96;
    applyFailingStatus(scored);
    EXPECT_EQ(scored.score, 20);
    scored.score = 7;
    applyFailingStatus(scored);
    EXPECT_EQ(scored.score, 7) << "a lower score stays";
}

// A read nobody asked for does not wake a drive that has spun down: it asks
// the power mode only and keeps what the last read gave; without one, the
// drive is listed as asleep. A read the user asks for wakes it.
TEST(DriveReadPass, ASleepingDriveIsWokenOnlyByAReadSomeoneAskedFor)
{
    Traffic traffic;
    auto made = services(readPassMachineWith({{"disk6", {{"powerMode", "standby"}}}}));
    made.smart = std::make_shared<StandInClients>(made.smart, traffic, std::set<std::string>{});
    const DriveReadPass pass(made);
    DriveReadPass::Options periodic;
    periodic.wakeSleepingDrives = false;

    // Nothing was read before: listed as asleep, its status not asked.
    const auto first = pass.run({}, true, periodic);
    const auto& unread = summaryNamed(first.summaries, "disk6");
    EXPECT_EQ(unread.tier, Tier::limited);
    EXPECT_EQ(unread.line, "The drive is asleep, and Pelloran doesn't wake a drive to check it. Check now in the drive's "
                           "menu reads it at once." + tracksErrors);
    EXPECT_EQ(smartRow(unread), "Not asked: the drive is asleep");
    EXPECT_TRUE(first.unread.empty());
    EXPECT_EQ(sentTo(traffic, "disk6"), (std::vector<std::string>{"power mode"}));

    // Asked for: read whole, waking it.
    const auto asked = pass.run({}, true);
    EXPECT_EQ(summaryNamed(asked.summaries, "disk6").tier, Tier::failing);
    const auto sent = sentTo(traffic, "disk6");
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "power mode"), 0) << "a read asked for does not ask first";
    EXPECT_EQ(sent.front(), "status") << "the verdict comes first";

    // The next timer's pass keeps what was read, and reads nothing more of it.
    periodic.previous = asked.summaries;
    const auto kept = pass.run({}, true, periodic);
    EXPECT_EQ(summaryNamed(kept.summaries, "disk6"), summaryNamed(asked.summaries, "disk6"));
    EXPECT_EQ(kept.unread, (std::vector<std::string>{summaryNamed(asked.summaries, "disk6").id}));
    EXPECT_EQ(sentTo(traffic, "disk6"), (std::vector<std::string>{"power mode"}));
    // The drives that are awake are read as ever.
    EXPECT_EQ(summaryNamed(kept.summaries, "disk10").tier, summaryNamed(asked.summaries, "disk10").tier);
}
