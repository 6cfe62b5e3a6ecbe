#include "Platform/probes/BackupStatus.h"
#include "Platform/probes/OpenFiles.h"
#include "Support/Clock.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// One process's /proc/<pid>/maps: every path found is an absolute path with
// the kernel's deletion mark taken off once (a deleted file whose own name
// ends in the mark keeps that part of its name).
void mapsListing(std::string_view text)
{
    for (const auto& path : Platform::HostOpenFiles::mappedPaths(text)) {
        if (path.empty() || path.front() != '/') std::abort();
        if (path.ends_with(" (deleted)") && text.find(path + " (deleted)") == std::string_view::npos) std::abort();
        if (path.find('\n') != std::string::npos) std::abort();
    }
}

// The backup tool's output: mount points are trimmed single lines.
void backupOutput(std::string_view text)
{
    (void)Platform::BackupStatus::statusSaysRunning(text);
    for (const auto& mountPoint : Platform::BackupStatus::mountPointsOf(text)) {
        if (mountPoint.find('\n') != std::string::npos) std::abort();
        if (!mountPoint.empty() && (mountPoint.front() == ' ' || mountPoint.back() == '\t')) std::abort();
    }
}

// The machine file's sections: whatever they hold, a listing stays within its limit.
void sections(std::string_view text)
{
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) return;
    Support::ManualClock clock;
    if (auto files = Platform::SimulatedOpenFiles::fromSection(json, clock); files.ok()) {
        const auto start = clock.uptime();
        const auto listing = files.value()->usesUnder({"/Volumes/A", "/"}, std::chrono::seconds(10));
        if (clock.uptime() - start > std::chrono::seconds(10)) std::abort();
        for (const auto& use : listing.uses) {
            if (use.mountPoint != "/Volumes/A" && use.mountPoint != "/") std::abort();
        }
    }
    if (auto backups = Platform::SimulatedBackupStatus::fromSection(json, clock); backups.ok()) {
        const auto start = clock.uptime();
        (void)backups.value()->isRunning(std::chrono::seconds(5));
        (void)backups.value()->destinationMountPoints(std::chrono::seconds(5));
        if (clock.uptime() - start > std::chrono::seconds(10)) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    mapsListing(text);
    backupOutput(text);
    sections(text);
    return 0;
}
