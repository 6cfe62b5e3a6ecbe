/*
 * Uses one input in two separate ways: as the JSON section of a simulated disk arbiter, and as two
 * mount tables to compare. The arbiter runs on a manual clock, so days of its timeline pass within
 * one call without waiting.
 */
#include "Platform/devicetree/MountTable.h"
#include "Platform/diskarb/MountChanges.h"
#include "Platform/diskarb/SimulatedDiskArb.h"
#include "Support/Clock.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// A machine file's disk arbitration section: whatever it scripts, the arbiter
// plays its timeline and answers requests for each disk without failing.
void arbiterSection(std::string_view text)
{
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) return;
    Support::ManualClock clock;
    const auto made = Platform::SimulatedDiskArb::fromSection(json, clock, clock);
    if (!made.ok()) {
        if (made.error().empty()) std::abort();
        return;
    }
    const auto& arbiter = made.value();
    Platform::DiskArb::Callbacks callbacks;
    callbacks.approveMount = [](const Platform::DiskArb::MountEvent& volume) -> std::optional<Platform::Dissenter> {
        if (volume.bsdName.empty() || volume.mountPoint.empty() || volume.mountPoint.front() != '/') std::abort();
        // The name's length picks the answer, so both outcomes can be reached: disk1 has five
        // characters and is approved, disk10 has six and is refused as busy.
        if (volume.bsdName.size() % 2 == 0) return Platform::Dissenter{Platform::DAReturn::busy, std::nullopt};
        return std::nullopt;
    };
    // Watching starts before the requests and the clock's advance, so the callbacks are in place
    // for what the timeline does.
    auto registration = arbiter->watch(callbacks);
    if (!registration.ok()) std::abort();
    if (const auto disks = json.find("disks"); disks != json.end() && disks->is_object()) {
        // Names come from the input's own JSON, and each one gets all four calls before the clock
        // moves.
        for (const auto& [name, disk] : disks->items()) {
            (void)arbiter->unmountWhole(name, [](std::optional<Platform::Dissenter>) {});
            (void)arbiter->mountWhole(name, [](std::optional<Platform::Dissenter>) {});
            arbiter->usbDeviceTaken(name);
            arbiter->usbDeviceGivenBack(name);
        }
    }
    clock.advance(std::chrono::hours(24 * 8)); // past the last time a section may name
    for (const auto& request : arbiter->requests()) {
        // A request may remain unanswered, but an answer cannot be dated before its request.
        if (request.answeredAt && *request.answeredAt < request.startedAt) std::abort();
    }
}

// Two readings of mountinfo, and the volumes mounted and unmounted between them.
void mountInfo(std::string_view text)
{
    // The cut can fall inside a line, so either table may see a broken one; 101 bytes split into
    // 50 and 51.
    const auto half = text.size() / 2;
    const auto before = Platform::MountTable::parse(text.substr(0, half));
    const auto after = Platform::MountTable::parse(text.substr(half));
    const Platform::VolumeNamer namer = [](const Platform::MountTable::Mount& mount) -> std::optional<std::string> {
        if (mount.source.empty()) return std::nullopt;
        return mount.source;
    };
    const auto changes = Platform::mountChanges(before, after, namer);
    for (const auto& change : changes) {
        if (change.volume.mountPoint.empty()) std::abort();
    }
    // A table compared with itself must give no changes, even with mounts the namer leaves
    // unnamed.
    if (!Platform::mountChanges(after, after, namer).empty()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    arbiterSection(text);
    mountInfo(text);
    return 0;
}
