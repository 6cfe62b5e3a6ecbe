// One whole refresh of the drive store over a simulated Mac with 32 drives
// (NVMe drives inside and over Thunderbolt, USB SATA drives read live, SATA
// disks with ATA SMART in place, USB NVMe enclosures and SD cards): the drive
// read, the decoration with a year of hourly readings, the plan, the alerts,
// the readings file and the three shared files published. Prints the wall
// time of each refresh (the first loads the readings; later ones reuse them)
// and the process's peak resident size.
//
//   pelloran-refresh-bench [rounds]

#include "Pelloran/model/DriveReadPass.h"
#include "Pelloran/model/ReadingsFile.h"
#include "Pelloran/shell/Notifier.h"
#include "Pelloran/shell/Prefs.h"
#include "Pelloran/store/DriveStore.h"
#include "Platform/SimulatedMachine.h"
#include "Platform/defaults/UserDefaults.h"
#include "Platform/login/RecordingLoginItem.h"
#include "Platform/notifications/RecordingNotifications.h"

#include <nlohmann/json.hpp>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// ---- The simulated machine (the read pass bench's 32 drives).

json media(const std::string& disk, std::int64_t size, const std::string& volume)
{
    return {{"class", "IOMedia"},
            {"properties", {{"BSD Name", disk}, {"Whole", true}, {"Size", size}, {"Preferred Block Size", 512}}},
            {"volume", json::object()},
            {"children",
             {{{"class", "IOMedia"},
               {"properties", {{"BSD Name", disk + "s1"}, {"Whole", false}}},
               {"volume", {{"name", volume}, {"mountPoint", "/Volumes/" + volume}, {"kind", "apfs"}}}}}}};
}

json storage(const std::string& className, const std::string& interconnect, const std::string& location,
             const std::string& product, json mediaEntry, json extra = json::object())
{
    json properties = {{"Protocol Characteristics", {{"Physical Interconnect", interconnect}, {"Physical Interconnect Location", location}}},
                       {"Device Characteristics", {{"Product Name", product}}}};
    properties.update(extra);
    return {{"class", className},
            {"conformsTo", {"IOBlockStorageDevice", "IOService"}},
            {"properties", properties},
            {"children", {{{"class", "IOBlockStorageDriver"}, {"children", {std::move(mediaEntry)}}}}}};
}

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
    json entries = json::array();
    json smart = json::object();
    json fileSystems = json::object();
    int disk = 0;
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
        smart[name] = {{"protocol", "nvme"},
                       {"log", i % 2 ? "file:../pages/nvme/worn-log.hex" : "file:../pages/nvme/healthy-log.hex"},
                       {"identify", "file:../pages/nvme/identify.hex"}};
    }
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
    for (int i = 0; i < 12; ++i) smart[usb(0x174C, 0x1153, "Samsung SSD 870 EVO 1TB", "USB " + std::to_string(i))] = ataPages(i % 3 == 0);
    for (int i = 0; i < 4; ++i) {
        const std::string volume = "SATA " + std::to_string(i);
        const auto name = next(volume);
        entries.push_back(storage("IOAHCIBlockStorageDevice", "SATA", "Internal", "Example HDD 4TB",
                                  media(name, 4000787030016LL, volume), {{"SMART Capable", true}}));
        smart[name] = ataPages(true);
    }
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

double peakResidentMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    namespace fs = std::filesystem;
    const fs::path home = fs::temp_directory_path() / ("pelloran-refresh-bench-" + std::to_string(::getpid()));
    fs::create_directories(home);
    ::setenv("PELLORAN_HOME", home.c_str(), 1);

    auto machine = Platform::SimulatedMachine::parse(machineOf32Drives().dump(),
                                                     fs::path(PELLORAN_FIXTURES_DIR) / "machines" / "refresh-bench.json");
    if (!machine.ok()) {
        std::fprintf(stderr, "the machine: %s\n", machine.error().description.c_str());
        return 1;
    }
    auto services = Pelloran::DriveReadPass::Services::forMachine(Platform::Machine::simulated(machine.value()));
    if (!services.ok()) {
        std::fprintf(stderr, "the machine's services: %s\n", services.error().c_str());
        return 1;
    }
    auto pass = std::make_shared<const Pelloran::DriveReadPass>(std::move(services).value());

    Support::SystemClock& clock = Support::SystemClock::shared();
    Support::ThreadScheduler waiting(clock);
    Pelloran::DrainedQueue queue;
    Pelloran::PostingScheduler scheduler(waiting, queue);
    Pelloran::ThreadBackgroundWork background;
    Platform::UserDefaults defaults(std::nullopt, clock);
    Platform::RecordingLoginItem loginItem;
    Pelloran::Prefs prefs(defaults, loginItem);
    Platform::RecordingNotifications notifications(Platform::NotificationAuthorization::authorized);
    Pelloran::Notifier notifier(defaults, notifications, clock, nullptr, [] { return std::string("bench"); });

    // A year of hourly readings for every drive, as a long-running app holds.
    const fs::path readingsFile = home / "readings.json";
    {
        const auto drives = pass->readDriveSummaries({}, true);
        std::vector<Pelloran::Reading> readings;
        const auto now = clock.now();
        for (int hour = 365 * 24; hour >= 1; hour -= 6) {
            for (const auto& d : drives) readings.push_back(Pelloran::Reading::fromSummary(d, now - std::chrono::hours(hour)));
        }
        (void)Pelloran::ReadingsFile::save(readingsFile, readings);
        std::printf("readings: %zu for %zu drives\n", readings.size(), drives.size());
    }

    Pelloran::DriveStore::Environment env;
    env.clock = &clock;
    env.scheduler = &scheduler;
    env.queue = &queue;
    env.background = &background;
    env.readDrives = Pelloran::DriveStore::readerFor(pass);
    env.prefs = &prefs;
    env.defaults = &defaults;
    env.notifier = &notifier;
    env.readingsFile = readingsFile;
    Pelloran::DriveStore store(env, false);

    double best = 1e9;
    for (int round = 0; round < rounds; ++round) {
        bool done = false;
        const auto start = std::chrono::steady_clock::now();
        store.refresh([&] { done = true; });
        while (!done) queue.waitAndDrain(std::chrono::milliseconds(50));
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, ms);
        std::printf("refresh %d: %.1f ms (%zu drives)\n", round + 1, ms, store.allDrives().size());
    }
    const bool published = fs::exists(home / "data" / "group" / "shared-state.json") &&
                           fs::exists(home / "data" / "group" / "known-drives.json") &&
                           fs::exists(home / "data" / "group" / "hidden-drives.json");
    std::printf("best refresh: %.1f ms\n", best);
    std::printf("files published: %s\n", published ? "yes" : "no");
    std::printf("peak resident size: %.1f MB\n", peakResidentMB());
    std::error_code error;
    fs::remove_all(home, error);
    return published && store.allDrives().size() == 32 ? 0 : 1;
}
