// Whole refreshes of the drive store over a simulated Mac with 32 drives
// (NVMe drives inside and over Thunderbolt, USB SATA drives read live, SATA
// disks with ATA SMART in place, USB NVMe enclosures and SD cards) holding
// the longest history the settings allow: 400 days of hourly readings of
// every drive (307,200 readings). Each refresh is the drive read, the
// decoration with that history, the plan, the alerts, the readings file and
// the three shared files published. The first refresh reads readings.json
// and appends the hour's readings, the second prunes the oldest hour, later
// ones append and prune nothing.
//
// Prints, for each refresh, the time the store's thread (the application's
// main thread) spent on it, the longest single task among that, and the
// wall time until it and the work it started (writing readings.json) were
// done; then the process's peak resident size. The readings file is made by
// a child process, so its making does not count in the peak.
//
//   pelloran-refresh-bench [rounds]

#include "Pelloran/rules/model/DriveReadPass.h"
#include "Pelloran/rules/model/ReadingsFile.h"
#include "Pelloran/state/shell/Notifier.h"
#include "Pelloran/state/shell/Prefs.h"
#include "Pelloran/state/store/DriveStore.h"
#include "Platform/SimulatedMachine.h"
#include "Platform/defaults/UserDefaults.h"
#include "Platform/login/RecordingLoginItem.h"
#include "Platform/notifications/RecordingNotifications.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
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

// A fixture page with the serial number at `offset` made the drive's own, so
// every drive keeps its own history, as drives of one machine do: the first
// two characters become the drive's number.
std::string withSerial(const std::string& page, std::size_t offset, int drive)
{
    std::ifstream in(std::string(PELLORAN_FIXTURES_DIR) + "/pages/" + page);
    std::vector<std::string> bytes;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line.substr(0, line.find('#')));
        for (std::string word; words >> word;) bytes.push_back(word);
    }
    const std::string digits = fmt::format("{:02d}", drive % 100);
    for (std::size_t i = 0; i < 2 && offset + i < bytes.size(); ++i) {
        bytes[offset + i] = fmt::format("{:02x}", static_cast<unsigned char>(digits[i]));
    }
    std::string text;
    for (const auto& byte : bytes) text += byte + " ";
    return text;
}

json ataPages(bool hardDisk, int drive)
{
    const std::string kind = hardDisk ? "hdd" : "ssd";
    // IDENTIFY DEVICE words 10-19 (bytes 20-39) hold the serial, two characters a word.
    return {{"protocol", "ata"},
            {"identify", withSerial("ata/" + kind + "-identify.hex", 20, drive)},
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
                       // Identify Controller bytes 4-23 hold the serial.
                       {"identify", withSerial("nvme/identify.hex", 4, i)}};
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
    for (int i = 0; i < 12; ++i) {
        smart[usb(0x174C, 0x1153, "Samsung SSD 870 EVO 1TB", "USB " + std::to_string(i))] = ataPages(i % 3 == 0, 10 + i);
    }
    for (int i = 0; i < 4; ++i) {
        const std::string volume = "SATA " + std::to_string(i);
        const auto name = next(volume);
        entries.push_back(storage("IOAHCIBlockStorageDevice", "SATA", "Internal", "Example HDD 4TB",
                                  media(name, 4000787030016LL, volume), {{"SMART Capable", true}}));
        smart[name] = ataPages(true, 30 + i);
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

using Clock = std::chrono::steady_clock;
double milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// Processor time of the calling thread: what a task costs without the time
// the system gave others meanwhile or spent waiting for the disk.
Clock::duration threadTime()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The store's queue, drained by this thread, timing each task it runs.
class TimedQueue final : public Pelloran::StoreQueue {
public:
    void post(std::function<void()> work) override
    {
        queue_.post([this, work = std::move(work)] {
            const auto start = Clock::now();
            const auto startTime = threadTime();
            work();
            const auto spent = Clock::now() - start;
            busy += spent;
            processor += threadTime() - startTime;
            longest = std::max(longest, spent);
        });
    }
    std::size_t waitAndDrain(std::chrono::milliseconds limit) { return queue_.waitAndDrain(limit); }
    std::size_t drain() { return queue_.drain(); }

    // Only touched by the draining thread.
    Clock::duration busy{};
    Clock::duration processor{};
    Clock::duration longest{};

private:
    Pelloran::DrainedQueue queue_;
};

// Background work that knows how many of its jobs have not ended.
class CountedWork final : public Pelloran::BackgroundWork {
public:
    void run(std::function<void()> job) override
    {
        ++running_;
        work_.run([this, job = std::move(job)] {
            job();
            --running_;
        });
    }
    bool idle() const { return running_ == 0; }

private:
    std::atomic<int> running_{0};
    Pelloran::ThreadBackgroundWork work_;
};

// 400 days of hourly readings of every drive, dated up to an hour ago,
// written by a child process so the list it is made from never lives here.
bool writeReadings(const Pelloran::DriveReadPass& pass, const std::filesystem::path& file, Support::Date now)
{
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        const auto drives = pass.readDriveSummaries({}, true);
        std::vector<Pelloran::Reading> readings;
        constexpr int hours = 400 * 24;
        readings.reserve(static_cast<std::size_t>(hours) * drives.size());
        for (int hour = hours; hour >= 1; --hour) {
            for (const auto& d : drives) readings.push_back(Pelloran::Reading::fromSummary(d, now - std::chrono::hours(hour)));
        }
        const bool saved = Pelloran::ReadingsFile::save(file, readings).ok();
        std::printf("readings: %zu for %zu drives, hourly over 400 days\n", readings.size(), drives.size());
        std::fflush(stdout);
        ::_exit(saved ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
    // Made before any thread of this process starts: the child is a copy of it.
    const fs::path readingsFile = home / "readings.json";
    if (!writeReadings(*pass, readingsFile, clock.now())) {
        std::fprintf(stderr, "the readings file could not be made\n");
        return 1;
    }

    Support::ThreadScheduler waiting(clock);
    TimedQueue queue;
    Pelloran::PostingScheduler scheduler(waiting, queue);
    CountedWork background;
    Platform::UserDefaults defaults(std::nullopt, clock);
    Platform::RecordingLoginItem loginItem;
    Pelloran::Prefs prefs(defaults, loginItem);
    Platform::RecordingNotifications notifications(Platform::NotificationAuthorization::authorized);
    Pelloran::Notifier notifier(defaults, notifications, clock, nullptr, [] { return std::string("bench"); });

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

    double mostMainThread = 0;
    double longestTask = 0;
    for (int round = 0; round < rounds; ++round) {
        bool done = false;
        queue.busy = {};
        queue.processor = {};
        queue.longest = {};
        const auto start = Clock::now();
        store.refresh([&] { done = true; });
        const auto called = Clock::now() - start;
        // Until the refresh is applied and what it started (the readings
        // file's write, and a round it held back) is done.
        while (!done || !background.idle() || queue.drain() > 0) queue.waitAndDrain(std::chrono::milliseconds(5));
        const double wall = milliseconds(Clock::now() - start);
        const double mainThread = milliseconds(queue.busy + called);
        mostMainThread = std::max(mostMainThread, mainThread);
        longestTask = std::max(longestTask, milliseconds(queue.longest));
        std::printf("refresh %d: main thread %.1f ms (processor %.1f ms, longest task %.1f ms), wall %.1f ms, %zu drives, "
                    "%zu readings\n",
                    round + 1, mainThread, milliseconds(queue.processor), milliseconds(queue.longest), wall,
                    store.allDrives().size(), store.readings().size());
    }
    const bool published = fs::exists(home / "data" / "group" / "shared-state.json") &&
                           fs::exists(home / "data" / "group" / "known-drives.json") &&
                           fs::exists(home / "data" / "group" / "hidden-drives.json");
    std::printf("most main-thread time of a refresh: %.1f ms\n", mostMainThread);
    std::printf("longest main-thread task: %.1f ms\n", longestTask);
    std::printf("files published: %s\n", published ? "yes" : "no");
    std::printf("peak resident size: %.1f MB\n", peakResidentMB());
    // Read back only now: a second list of this size would count in the peak.
    // The file holds dates to the second: the two are compared as the file's text.
    const bool saved = Pelloran::ReadingsFile::encode(Pelloran::ReadingsFile::load(readingsFile, clock.now()).readings) ==
                       Pelloran::ReadingsFile::encode(store.readings());
    std::printf("readings file matches the store: %s\n", saved ? "yes" : "no");
    std::error_code error;
    fs::remove_all(home, error);
    return published && saved && store.allDrives().size() == 32 ? 0 : 1;
}
