// Times whole drive read passes.
//
//   1. A simulated Mac with 32 drives (made here: NVMe drives inside and over
//      Thunderbolt, USB SATA drives read live, SATA disks with ATA SMART in
//      place, USB NVMe enclosures and SD cards) whose every drive command
//      takes `commandMs` milliseconds, as a real drive's does: the pass as
//      the app runs it (drives read side by side) and one drive at a time.
//      Prints each pass's wall time and the process's peak resident size.
//   2. This computer's own drives, read through the SMART helper (as the
//      application and every program of a user read them) and in-process
//      (which needs CAP_SYS_RAWIO and CAP_SYS_ADMIN: run with sudo). Skipped,
//      with a line saying why, where no drive offers SMART through the
//      system or the helper is not installed.
//
//   pelloran-readpass-bench [commandMs] [rounds]

#include "DriveKit/discovery/Discovery.h"
#include "Pelloran/rules/model/DriveReadPass.h"
#include "Platform/SimulatedMachine.h"
#include "Platform/devicetree/DeviceTree.h"
#include "Platform/filesystem/FileSystemSpace.h"
#include "Platform/smart/BlockStatistics.h"
#include "Platform/smart/HostSMARTClients.h"
#include "Platform/smart/ProcessCapabilities.h"
#include "Platform/smart/SMARTHelperClient.h"

#include <nlohmann/json.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Platform::IOReturn;
using nlohmann::json;

// ---- The simulated machine.

json media(const std::string& disk, std::int64_t size, const std::string& volume)
{
    // The volume sits on the one partition, not on the whole disk: "disk3" gets a child "disk3s1"
    // mounted at "/Volumes/NVMe 3". That path must equal the key machineOf32Drives() gives the
    // volume's free space, or the two do not match up.
    return {{"class", "IOMedia"},
            {"properties", {{"BSD Name", disk}, {"Whole", true}, {"Size", size}, {"Preferred Block Size", 512}}},
            {"volume", json::object()},
            {"children",
             {{{"class", "IOMedia"},
               {"properties", {{"BSD Name", disk + "s1"}, {"Whole", false}}},
               {"volume", {{"name", volume}, {"mountPoint", "/Volumes/" + volume}, {"kind", "apfs"}}}}}}};
}

// Wraps a disk from media() in the chain storage device, block storage driver, medium. Callers put
// the result under a bus entry (PCI or USB) or, for SATA, straight at the top level.
json storage(const std::string& className, const std::string& interconnect, const std::string& location,
             const std::string& product, json mediaEntry, json extra = json::object())
{
    json properties = {{"Protocol Characteristics", {{"Physical Interconnect", interconnect}, {"Physical Interconnect Location", location}}},
                       {"Device Characteristics", {{"Product Name", product}}}};
    // A key in `extra` replaces a property of the same name whole, without merging what is nested
    // in it; the SATA disks use this to add "SMART Capable".
    properties.update(extra);
    return {{"class", className},
            {"conformsTo", {"IOBlockStorageDevice", "IOService"}},
            {"properties", properties},
            {"children", {{{"class", "IOBlockStorageDriver"}, {"children", {std::move(mediaEntry)}}}}}};
}

// Pages are named by paths relative to the machines folder, which simulated() supplies as the
// location of the machine text. Disks and SSDs differ in their first three pages and share one
// self-test log.
json ataPages(bool hardDisk)
{
    const std::string kind = hardDisk ? "hdd" : "ssd";
    return {{"protocol", "ata"},
            {"identify", "file:../pages/ata/" + kind + "-identify.hex"},
            {"data", "file:../pages/ata/" + kind + "-data.hex"},
            {"thresholds", "file:../pages/ata/" + kind + "-thresholds.hex"},
            {"logs", {{"6", "file:../pages/ata/selftest-log.hex"}}}};
}

// 32 drives: 8 NVMe (one inside), 12 USB SATA read live, 4 SATA disks in place,
// 4 USB NVMe enclosures, 4 SD cards.
json machineOf32Drives()
{
    // Three tables that refer to each other by name: `smart` is keyed by the disk name,
    // `fileSystems` by the mount path, and `entries` holds both inside the device tree.
    json entries = json::array();
    json smart = json::object();
    json fileSystems = json::object();
    int disk = 0;
    // Call this once per drive: each call uses up a disk number and records the volume's space.
    // The loops below therefore name NVMe drives disk0 to disk7, USB SATA disk8 to disk19, SATA
    // disk20 to disk23, enclosures disk24 to disk27 and cards disk28 to disk31.
    const auto next = [&](const std::string& volume) {
        const std::string name = "disk" + std::to_string(disk++);
        fileSystems["/Volumes/" + volume] = {{"available", 400000000000LL}, {"total", 1000000000000LL}};
        return name;
    };
    for (int i = 0; i < 8; ++i) {
        const std::string volume = "NVMe " + std::to_string(i);
        const auto name = next(volume);
        const std::string location = i == 0 ? "Internal" : "External";
        entries.push_back({{"class", "IOPCIDevice"},
                           {"properties", {{"IOPCIExpressLinkStatus", 67}, {"IOPCIExpressLinkCapabilities", 68}}},
                           {"children",
                            {{{"class", "IONVMeController"},
                              {"properties", {{"NVMe SMART Capable", true}}},
                              {"children", {storage("IONVMeBlockStorageDevice", "PCI-Express", location,
                                                    "Example NVMe SSD 2TB", media(name, 2000398934016LL, volume))}}}}}});
        // Odd drives get the worn log and even ones the healthy log, so a pass meets both kinds.
        smart[name] = {{"protocol", "nvme"},
                       {"log", i % 2 ? "file:../pages/nvme/worn-log.hex" : "file:../pages/nvme/healthy-log.hex"},
                       {"identify", "file:../pages/nvme/identify.hex"}};
    }
    // Returns the disk name and leaves SMART pages to the caller, so the same helper serves USB
    // drives with pages and enclosures without. The location is taken after next() has moved the
    // counter on, which keeps it different for each drive: disk8 gets 0x20000000 + 9 * 0x10000 =
    // 0x20090000.
    const auto usb = [&](int vendor, int product, const std::string& model, const std::string& volume) {
        const auto name = next(volume);
        entries.push_back({{"class", "IOUSBHostDevice"},
                           {"properties",
                            {{"UsbLinkSpeed", 5000000000LL}, {"idVendor", vendor}, {"idProduct", product},
                             {"locationID", 0x20000000 + 0x10000 * disk}}},
                           {"children", {storage("IOSCSIPeripheralDeviceType00", "USB", "External", model,
                                                 media(name, 1000204886016LL, volume))}}});
        return name;
    };
    // The call inside the brackets adds the drive to the tree and yields the key its pages are
    // stored under. Drives 0, 3, 6 and 9 get hard disk pages, the other eight SSD pages.
    for (int i = 0; i < 12; ++i) smart[usb(0x174C, 0x1153, "Samsung SSD 870 EVO 1TB", "USB " + std::to_string(i))] = ataPages(i % 3 == 0);
    for (int i = 0; i < 4; ++i) {
        const std::string volume = "SATA " + std::to_string(i);
        const auto name = next(volume);
        entries.push_back(storage("IOAHCIBlockStorageDevice", "SATA", "Internal", "Example HDD 4TB",
                                  media(name, 4000787030016LL, volume), {{"SMART Capable", true}}));
        smart[name] = ataPages(true);
    }
    // The returned name is dropped on purpose: with no entry in `smart`, an enclosure is in the
    // tree but has no pages to read. The cards below are the same, which leaves 8 + 12 + 4 = 24
    // drives with pages.
    for (int i = 0; i < 4; ++i) usb(0x0BDA, 0x9210, "Realtek RTL9210 NVME", "Enclosure " + std::to_string(i));
    for (int i = 0; i < 4; ++i) {
        const std::string volume = "CARD" + std::to_string(i);
        const auto name = next(volume);
        entries.push_back({{"class", "IOPCIDevice"},
                           {"children", {storage("AppleSDXCBlockStorageDevice", "Secure Digital", "Internal", "SDXC Reader",
                                                 media(name, 63864569856LL, volume))}}});
    }
    return {{"format", "pelloran-machine"}, {"version", 1}, {"name", "32 drives"},
            {"deviceTree", {{"entries", entries}}}, {"smart", smart}, {"fileSystems", fileSystems}};
}

// ---- Drive commands that take a device's time.

class SlowATA final : public Platform::ATASMARTInterface {
public:
    // Takes over the opened interface and forwards each command to it after a pause. Results,
    // buffers and error codes pass through unchanged, so only the timing differs from the plain
    // simulated drive.
    SlowATA(std::unique_ptr<Platform::ATASMARTInterface> inner, std::chrono::milliseconds time) : inner_(std::move(inner)), time_(time) {}
    IOReturn smartReturnStatus(bool& exceeded) override { wait(); return inner_->smartReturnStatus(exceeded); }
    IOReturn smartReadData(std::span<std::uint8_t, 512> page) override { wait(); return inner_->smartReadData(page); }
    IOReturn smartReadDataThresholds(std::span<std::uint8_t, 512> page) override { wait(); return inner_->smartReadDataThresholds(page); }
    IOReturn smartExecuteOffLineImmediate(bool extended) override { wait(); return inner_->smartExecuteOffLineImmediate(extended); }
    IOReturn smartReadLogAtAddress(std::uint32_t address, std::span<std::uint8_t> buffer) override
    {
        wait();
        return inner_->smartReadLogAtAddress(address, buffer);
    }
    IOReturn getATAIdentifyData(std::span<std::uint8_t> buffer, std::uint32_t& size) override
    {
        wait();
        return inner_->getATAIdentifyData(buffer, size);
    }

private:
    // Sleeping uses no processor time, so the waits of drives read on different threads overlap,
    // as those of real devices do. Reads on one thread add up: four commands of 5 ms take at least
    // 20 ms.
    void wait() const { std::this_thread::sleep_for(time_); }
    std::unique_ptr<Platform::ATASMARTInterface> inner_;
    std::chrono::milliseconds time_;
};

// The NVMe counterpart of SlowATA, with the same pause before the log and the identify data.
class SlowNVMe final : public Platform::NVMeSMARTInterface {
public:
    SlowNVMe(std::unique_ptr<Platform::NVMeSMARTInterface> inner, std::chrono::milliseconds time) : inner_(std::move(inner)), time_(time) {}
    IOReturn smartReadData(std::span<std::uint8_t, 512> log) override
    {
        std::this_thread::sleep_for(time_);
        return inner_->smartReadData(log);
    }
    IOReturn getIdentifyData(std::span<std::uint8_t, 4096> identify, std::uint32_t ns) override
    {
        std::this_thread::sleep_for(time_);
        return inner_->getIdentifyData(identify, ns);
    }

private:
    std::unique_ptr<Platform::NVMeSMARTInterface> inner_;
    std::chrono::milliseconds time_;
};

// Asking for the protocol or description and opening the interface cost no added time; only
// commands on the opened interface do. The node wraps what it opens, so the delay reaches the
// commands without the read pass knowing of it.
class SlowNode final : public Platform::SMARTNode {
public:
    SlowNode(std::unique_ptr<Platform::SMARTNode> inner, std::chrono::milliseconds time) : inner_(std::move(inner)), time_(time) {}
    Platform::SMARTProtocol protocol() const override { return inner_->protocol(); }
    std::string description() const override { return inner_->description(); }
    Support::Result<std::unique_ptr<Platform::ATASMARTInterface>, IOReturn> openATA() const override
    {
        auto opened = inner_->openATA();
        // A refused open hands its code on as it is, so the caller sees the same failure as
        // without the wrapper.
        if (!opened.ok()) return Support::failure(opened.error());
        return std::unique_ptr<Platform::ATASMARTInterface>(std::make_unique<SlowATA>(std::move(opened).value(), time_));
    }
    Support::Result<std::unique_ptr<Platform::NVMeSMARTInterface>, IOReturn> openNVMe() const override
    {
        auto opened = inner_->openNVMe();
        if (!opened.ok()) return Support::failure(opened.error());
        return std::unique_ptr<Platform::NVMeSMARTInterface>(std::make_unique<SlowNVMe>(std::move(opened).value(), time_));
    }

private:
    std::unique_ptr<Platform::SMARTNode> inner_;
    std::chrono::milliseconds time_;
};

// The outermost wrapper and the only one simulated() installs: findNode() gives a SlowNode, whose
// open calls give a SlowATA or SlowNVMe. It holds nothing that changes after construction, so
// reads running side by side share no state of its own.
class SlowClients final : public Platform::SMARTClients {
public:
    SlowClients(std::shared_ptr<const Platform::SMARTClients> inner, std::chrono::milliseconds time) : inner_(std::move(inner)), time_(time) {}
    std::unique_ptr<Platform::SMARTNode> findNode(std::string_view bsdName, Platform::SMARTProtocol protocol) const override
    {
        auto node = inner_->findNode(bsdName, protocol);
        // A missing node must stay null; wrapping it would make a drive without SMART look as if
        // it had a node, and its first use would go through a null pointer.
        return node ? std::make_unique<SlowNode>(std::move(node), time_) : nullptr;
    }

private:
    std::shared_ptr<const Platform::SMARTClients> inner_;
    std::chrono::milliseconds time_;
};

// ---- Measuring.

double peakResidentMB()
{
    // Linux gives ru_maxrss in kilobytes, hence the division by 1024. It is the highest size since
    // the process started, so it also covers building and parsing the machine and cannot be split
    // between the two kinds of pass.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The time is the best of all rounds, while both counts come from the last round.
struct Timed {
    double bestMs = 0;
    std::size_t drives = 0;
    std::size_t withHealth = 0;
};

// Needs at least one round, which main() checks; with none, the time would stay 0 and the ratio in
// simulated() would mean nothing.
Timed timePasses(const Pelloran::DriveReadPass& pass, int rounds)
{
    Timed timed;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        const auto summaries = pass.readDriveSummaries({}, true);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        // The first round sets the value, because the initial 0 would win every comparison. The
        // minimum is kept as the round least disturbed by other load: 52, 48 and 50 ms give 48.
        timed.bestMs = round == 0 ? ms : std::min(timed.bestMs, ms);
        timed.drives = summaries.size();
        // A drive counts as having health data when its tier is anything but limited.
        timed.withHealth = static_cast<std::size_t>(std::count_if(summaries.begin(), summaries.end(), [](const auto& summary) {
            return summary.tier != Pelloran::Tier::limited;
        }));
    }
    return timed;
}

int simulated(int commandMs, int rounds)
{
    // The machine is turned into text and parsed again, so it enters by the same parser as a
    // machine file. The path beside it sets the folder for the "../pages" references.
    auto machine = Platform::SimulatedMachine::parse(machineOf32Drives().dump(),
                                                     std::string(PELLORAN_FIXTURES_DIR) + "/machines/bench.json");
    if (!machine.ok()) {
        std::fprintf(stderr, "the simulated machine: %s\n", machine.error().description.c_str());
        return 1;
    }
    auto services = Pelloran::DriveReadPass::Services::forMachine(Platform::Machine::simulated(machine.value()));
    if (!services.ok()) {
        std::fprintf(stderr, "the simulated machine: %s\n", services.error().c_str());
        return 1;
    }
    // Swapped in before either measurement, so both kinds of pass pay the same delay per command.
    services.value().smart = std::make_shared<SlowClients>(services.value().smart, std::chrono::milliseconds(commandMs));
    const auto concurrent = timePasses(Pelloran::DriveReadPass(services.value()), rounds);
    // A copy, so the limit of one read at a time stays out of the first set of services. The slow
    // clients are shared by both, which leaves the number of parallel reads as the only
    // difference.
    auto oneAtATime = services.value();
    oneAtATime.parallelReads = 1;
    const auto sequential = timePasses(Pelloran::DriveReadPass(oneAtATime), rounds);
    std::printf("simulated machine: %zu drives listed (%zu with health data), each command %d ms\n", concurrent.drives,
                concurrent.withHealth, commandMs);
    std::printf("pass, drives read side by side: %.1f ms\n", concurrent.bestMs);
    std::printf("pass, one drive at a time: %.1f ms\n", sequential.bestMs);
    // Below 1 means reading side by side is faster: 60 ms against 480 ms prints 0.125.
    std::printf("side by side / one at a time: %.3f\n", concurrent.bestMs / sequential.bestMs);
    std::printf("peak resident size: %.1f MB\n", peakResidentMB());
    return 0;
}

// ---- This computer.

int thisComputer(int rounds)
{
    // A device tree that cannot be read ends this part with status 0: it is a skip, and the
    // simulated results already printed still stand.
    const auto tree = Platform::DeviceTree::forMachine(Platform::Machine::host());
    if (!tree.ok()) {
        std::printf("this computer: skipped: its device tree cannot be read (%s)\n", tree.error().c_str());
        return 0;
    }
    const auto drives = DriveKit::Discovery::allDrives(tree.value()->snapshot());
    const Platform::HostSMARTClients probe(Platform::HostSMARTClients::Options{});
    std::size_t offering = 0;
    for (const auto& drive : drives) {
        // Either protocol is enough, and the test stops at the first that is found, so a drive is
        // counted at most once.
        if (probe.findNode(drive.bsdName, Platform::SMARTProtocol::ata) ||
            probe.findNode(drive.bsdName, Platform::SMARTProtocol::nvme)) {
            ++offering;
        }
    }
    auto services = Pelloran::DriveReadPass::Services::forMachine(Platform::Machine::host());
    if (!services.ok()) return 1;
    // Measured before the check on `offering`, so a computer whose drives have no SMART still gets
    // a time for its pass.
    const auto asTheApp = timePasses(Pelloran::DriveReadPass(services.value()), rounds);
    std::printf("this computer, as the application reads it: %.1f ms (%zu drives listed, %zu with health data)\n",
                asTheApp.bestMs, asTheApp.drives, asTheApp.withHealth);
    if (offering == 0) {
        std::printf("this computer: skipped: none of its %zu drives offers SMART through the system (no libata or NVMe "
                    "disk), so the helper has nothing to carry\n",
                    drives.size());
        return 0;
    }

    Platform::HostSMARTClients::Options helped;
    // Answers no for both protocols whatever the process really holds. Without this, a run under
    // sudo could read the drives directly and the figure would not be the helper's.
    helped.holdsCapability = [](Platform::SMARTProtocol) { return false; };
    const auto installed = std::make_shared<Platform::InstalledSMARTHelper>();
    // A value here is the reason not to use the helper, and is printed as it stands. Only this
    // measurement is left out; the in-process one below still gets its turn.
    if (const auto why = Platform::InstalledSMARTHelper::untrustedBecause(installed->path())) {
        std::printf("this computer: through the helper: skipped: %s (tools/start installs it, or "
                    "tools/install-smart-helper after a build)\n",
                    why->c_str());
    } else {
        helped.helper = installed;
        // Only the SMART clients are replaced. Discovery and the other services stay as they were,
        // so the times can be compared with the first pass.
        services.value().smart = std::make_shared<Platform::HostSMARTClients>(helped);
        const auto timed = timePasses(Pelloran::DriveReadPass(services.value()), rounds);
        std::printf("this computer, through the helper: %.1f ms (%zu of %zu drives with health data)\n", timed.bestMs,
                    timed.withHealth, timed.drives);
    }

    namespace Capabilities = Platform::ProcessCapabilities;
    // Both capabilities are required, and it is the effective set that counts, since that is what
    // the kernel checks when a command is sent.
    const bool mayRead = Capabilities::holdsEffective(Capabilities::sysRawio) && Capabilities::holdsEffective(Capabilities::sysAdmin);
    if (!mayRead) {
        std::printf("this computer: in-process: skipped: this process holds neither CAP_SYS_RAWIO nor CAP_SYS_ADMIN "
                    "(run the bench with sudo to compare)\n");
        return 0;
    }
    // The reverse of `helped`: the answer is yes for both protocols and no helper is set, so the
    // reads are made by this process itself. The check above has to come first for that answer to
    // be true.
    Platform::HostSMARTClients::Options direct;
    direct.holdsCapability = [](Platform::SMARTProtocol) { return true; };
    services.value().smart = std::make_shared<Platform::HostSMARTClients>(direct);
    const auto timed = timePasses(Pelloran::DriveReadPass(services.value()), rounds);
    std::printf("this computer, in-process: %.1f ms (%zu of %zu drives with health data)\n", timed.bestMs, timed.withHealth,
                timed.drives);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is not a number. As a command time that is accepted and means no
    // added delay, but as a count of rounds it leads to the usage line.
    const int commandMs = argc > 1 ? std::atoi(argv[1]) : 5;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (commandMs < 0 || rounds <= 0) {
        std::fputs("usage: pelloran-readpass-bench [commandMs] [rounds]\n", stderr);
        return 2;
    }
    // A failure in the simulated part ends the bench with its status, before any of this
    // computer's drives are read.
    if (const int failed = simulated(commandMs, rounds)) return failed;
    return thisComputer(rounds);
}
