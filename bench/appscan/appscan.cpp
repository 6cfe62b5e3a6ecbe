// A surface scan the way a user starts one from the drive's scan card: the
// drive store starts it (`DriveStore::startUSBScan`), its scan session runs,
// the hand-over takes the USB device, and the scan engine reads through the
// USB transport and the simulated enclosure, whose disk is a file of this
// computer read with direct I/O. Prints what it read and how fast, for run.sh
// to set against the engine reading the same file on its own.
//
//   pelloran-appscan-bench <file> --transport bulkOnly|uas [--quick]
//
// The machine is fixtures/machines/usb-scan.json with both enclosures' disks
// read from the file: its JMicron enclosure (disk7) speaks Bulk-Only, its
// ASMedia enclosure (disk6) USB Attached SCSI. The throughput is the scan's
// own (bytes read ÷ the reads' time, as the scan card shows it); the time
// from the hand-over taking the drive to the engine's last report is printed
// beside it (it adds the capture's set-up, whose settling pauses are meant
// for a real enclosure).

#include "DriveKit/usb/CapturedUSBDrive.h"
#include "Pelloran/rules/handover/ScriptedAccessoryAccess.h"
#include "Pelloran/state/shell/Notifier.h"
#include "Pelloran/state/shell/Prefs.h"
#include "Pelloran/state/store/DriveStore.h"
#include "Pelloran/state/store/MachineReading.h"
#include "Pelloran/state/store/USBHandOverWiring.h"
#include "Platform/SimulatedMachine.h"
#include "Platform/StandIns.h"
#include "Platform/defaults/UserDefaults.h"
#include "Platform/login/RecordingLoginItem.h"
#include "Platform/notifications/RecordingNotifications.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

int usage()
{
    std::fputs("usage: pelloran-appscan-bench <file> --transport bulkOnly|uas [--quick]\n", stderr);
    return 2;
}

double seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6; }

// Sets "Size" of the whole disks named in the tree.
void setDiskSize(nlohmann::json& node, std::uint64_t bytes)
{
    if (node.is_object()) {
        if (const auto properties = node.find("properties"); properties != node.end() && properties->is_object()) {
            const auto name = properties->value("BSD Name", std::string());
            if ((name == "disk6" || name == "disk7") && properties->value("Whole", false)) (*properties)["Size"] = bytes;
        }
        for (auto& [key, value] : node.items()) setDiskSize(value, bytes);
    } else if (node.is_array()) {
        for (auto& value : node) setDiskSize(value, bytes);
    }
}

// The fixture's machine, with both enclosures' disks read from the file, the
// drive handed over at once and given back within a fraction of a second.
std::optional<std::string> benchMachine(const fs::path& fixture, const fs::path& file, std::uint64_t bytes)
{
    std::ifstream in(fixture);
    std::stringstream text;
    text << in.rdbuf();
    auto machine = nlohmann::json::parse(text.str(), nullptr, false);
    if (machine.is_discarded()) return std::nullopt;
    machine["name"] = "Surface scan bench";
    for (const char* disk : {"disk6", "disk7"}) {
        machine["blockDevices"][disk] = {{"file", file.string()}};
        machine["diskArbitration"]["disks"][disk]["afterRelease"] = {{"appearsAfterSeconds", 0.05},
                                                                      {"mountsAfterSeconds", 0.05}};
    }
    machine["accessoryAccess"] = {{"assignAfterSeconds", 0}};
    setDiskSize(machine["deviceTree"], bytes);
    return machine.dump();
}

// What the timing wrapper saw on the scan's thread.
struct Timing {
    std::mutex lock;
    std::optional<Steady::time_point> taken; // the hand-over reported the drive taken
    std::optional<Steady::time_point> lastReport;
    std::atomic<bool> ended{false};
};

} // namespace

int main(int argc, char** argv)
{
    std::optional<fs::path> path;
    std::optional<std::string> transport;
    auto mode = DriveKit::SurfaceScan::Mode::full;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--quick") mode = DriveKit::SurfaceScan::Mode::quick;
        else if (argument == "--transport" && i + 1 < argc) transport = argv[++i];
        else if (!argument.empty() && argument[0] != '-' && !path) path = fs::path(argument);
        else return usage();
    }
    if (!path || !transport || (*transport != "bulkOnly" && *transport != "uas")) return usage();
    const std::string bsdName = *transport == "uas" ? "disk6" : "disk7";

    std::error_code error;
    const auto bytes = fs::file_size(*path, error);
    if (error) {
        std::fprintf(stderr, "pelloran-appscan-bench: %s: %s\n", path->c_str(), error.message().c_str());
        return 1;
    }
    // Settings, the scan log and the readings go to a folder of this run's own.
    const fs::path home = fs::temp_directory_path() / fmt::format("pelloran-appscan-bench-{}", ::getpid());
    fs::create_directories(home);
    ::setenv("PELLORAN_HOME", home.c_str(), 1);
    struct RemoveHome {
        fs::path home;
        ~RemoveHome()
        {
            std::error_code ignored;
            fs::remove_all(home, ignored);
        }
    } removeHome{home};

    const fs::path fixture = fs::path(PELLORAN_FIXTURES_DIR) / "machines" / "usb-scan.json";
    const auto text = benchMachine(fixture, fs::absolute(*path), bytes);
    if (!text) {
        std::fprintf(stderr, "pelloran-appscan-bench: %s does not read\n", fixture.c_str());
        return 1;
    }
    auto simulated = Platform::SimulatedMachine::parse(*text, fixture);
    if (!simulated.ok()) {
        std::fprintf(stderr, "pelloran-appscan-bench: the machine: %s\n", simulated.error().description.c_str());
        return 1;
    }
    const auto machine = Platform::Machine::simulated(simulated.value());

    // The store on this thread, as on the application's main thread, with
    // its timers posted back to it and its drive work on threads of its own.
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

    Pelloran::DriveStore::Environment env;
    env.clock = &clock;
    env.scheduler = &scheduler;
    env.queue = &queue;
    env.background = &background;
    env.prefs = &prefs;
    env.defaults = &defaults;
    env.notifier = &notifier;
    auto standIns = Platform::StandIns::forMachine(machine, clock, scheduler);
    if (!standIns.ok()) {
        std::fprintf(stderr, "pelloran-appscan-bench: the stand-ins: %s\n", standIns.error().c_str());
        return 1;
    }
    env.usbAvailable = true;
    if (const auto read = Pelloran::readMachine(env, machine, clock, standIns.value().tree); !read.ok()) {
        std::fprintf(stderr, "pelloran-appscan-bench: %s\n", read.error().c_str());
        return 1;
    }
    auto script = Pelloran::ScriptedAccessoryAccess::script(simulated.value()->section("accessoryAccess"));
    if (!script.ok()) {
        std::fprintf(stderr, "pelloran-appscan-bench: %s\n", script.error().c_str());
        return 1;
    }
    Pelloran::wireUSBHandOver(env, standIns.value(),
                              std::make_shared<Pelloran::ScriptedAccessoryAccess>(script.value(), waiting),
                              Platform::BlockDevices::forMachine(machine, clock), clock);

    // The application's own scan, watched from its thread: when the drive is
    // taken and when the engine reports.
    Timing timing;
    env.scanOverUSB = [scan = env.scanOverUSB, &timing](const DriveKit::Drive& drive, const std::string& displayName,
                                                        bool approved, bool available, DriveKit::SurfaceScan::Mode scanMode,
                                                        std::function<void(Pelloran::USBStep)> onStep,
                                                        std::function<void(const DriveKit::SurfaceScan::Result&)> progress,
                                                        std::stop_token stop) {
        auto watchedStep = [&timing, onStep](Pelloran::USBStep step) {
            if (step == Pelloran::USBStep::reading) {
                std::lock_guard guard(timing.lock);
                timing.taken = Steady::now();
            }
            if (onStep) onStep(step);
        };
        auto watchedProgress = [&timing, progress](const DriveKit::SurfaceScan::Result& result) {
            {
                std::lock_guard guard(timing.lock);
                timing.lastReport = Steady::now();
            }
            if (progress) progress(result);
        };
        auto outcome = scan(drive, displayName, approved, available, scanMode, watchedStep, watchedProgress, stop);
        timing.ended = true;
        return outcome;
    };

    Pelloran::DriveStore store(env, false);
    bool refreshed = false;
    store.refresh([&refreshed] { refreshed = true; });
    while (!refreshed) queue.waitAndDrain(std::chrono::milliseconds(20));
    const auto& drives = store.allDrives();
    const auto found = std::find_if(drives.begin(), drives.end(),
                                    [&](const Pelloran::DriveSummary& d) { return d.bsdName == bsdName; });
    if (found == drives.end() || !found->usbKey) {
        std::fprintf(stderr, "pelloran-appscan-bench: the store lists no USB drive %s\n", bsdName.c_str());
        return 1;
    }
    const auto drive = *found;
    if (!store.usbAccessAvailable()) {
        std::fprintf(stderr, "pelloran-appscan-bench: the store offers no USB hand-over\n");
        return 1;
    }
    if (!store.startUSBScan(drive, mode)) {
        std::fprintf(stderr, "pelloran-appscan-bench: the store did not start the scan\n");
        return 1;
    }
    std::fprintf(stderr, "scanning %s through the store\n", bsdName.c_str());
    // Until the store has taken in the scan's end and saved it to the scan
    // log after the refresh that follows (a scan that read nothing is not saved).
    while (!timing.ended || store.isReadingOverUSB(*drive.usbKey)) queue.waitAndDrain(std::chrono::milliseconds(20));
    const auto savedBefore = Steady::now();
    while (!store.scanLog().lastScan(drive, store.allDrives()) && Steady::now() - savedBefore < std::chrono::seconds(30)) {
        queue.waitAndDrain(std::chrono::milliseconds(20));
    }

    const auto kept = store.usbScan(drive);
    std::optional<Steady::time_point> taken, lastReport;
    {
        std::lock_guard guard(timing.lock);
        taken = timing.taken;
        lastReport = timing.lastReport;
    }
    if (!kept || !taken || !lastReport) {
        std::fprintf(stderr, "pelloran-appscan-bench: the scan ended without a result (%s)\n",
                     kept ? "the drive was never taken" : "the hand-over failed");
        return 1;
    }
    const auto& result = *kept;
    const double wallSeconds = std::chrono::duration<double>(*lastReport - *taken).count();
    const auto diagnostics = DriveKit::CapturedUSBDrive::lastDiagnostics();
    const bool usedUAS = std::any_of(diagnostics.begin(), diagnostics.end(),
                                     [](const std::string& line) { return line.find("UAS: streams on") != std::string::npos; });

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("drive: %s (%s), %llu blocks of %d bytes from %s\n", drive.bsdName.c_str(), drive.name.c_str(),
                static_cast<unsigned long long>(result.totalBlocks), static_cast<int>(result.blockSize), path->c_str());
    std::printf("transport: %s\n", usedUAS ? "USB Attached SCSI" : "Bulk-Only");
    std::printf("reads with: %s\n", result.reads ? result.reads->name().c_str() : "nothing");
    std::printf("bytes: %llu\n", static_cast<unsigned long long>(result.bytesRead));
    std::printf("seconds: %.3f\n", result.seconds);
    // The scan's own figure, as the scan card shows it: the reads' time.
    std::printf("scan MB/s: %.1f\n",
                result.seconds > 0 ? static_cast<double>(result.bytesRead) / result.seconds / 1e6 : 0.0);
    // From the drive taken to the last read: the capture's set-up (its
    // settling pauses for a real enclosure) and the reads.
    std::printf("taken to last read seconds: %.3f\n", wallSeconds);
    std::printf("taken to last read MB/s: %.1f\n",
                wallSeconds > 0 ? static_cast<double>(result.bytesRead) / wallSeconds / 1e6 : 0.0);
    std::printf("reads: %lld of %lld planned\n", static_cast<long long>(result.readsDone),
                static_cast<long long>(result.readsPlanned));
    std::printf("unreadable: %lld\n", static_cast<long long>(result.unreadableCount()));
    std::printf("slow: %lld\n", static_cast<long long>(result.slowReads));
    std::printf("cpu seconds: %.3f\n", seconds(usage.ru_utime) + seconds(usage.ru_stime));
    std::printf("peak resident KiB: %ld\n", usage.ru_maxrss);
    if (result.stopped) std::printf("stopped early: %s\n", result.stopped->c_str());
    return result.finished() && !result.stopped ? 0 : 1;
}
