#include "DriveKit/smart/SelfTest.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

// A SMART self-test log page of any length and content; every entry survives
// its JSON form unchanged.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto entries = DriveKit::SelfTest::parseLog(std::span<const std::uint8_t>(data, size));
    if (entries.size() > 21 || (size < 512 && !entries.empty())) std::abort();
    for (const auto& entry : entries) {
        if (entry.failingLBA && !DriveKit::SelfTest::failed(entry.outcome)) std::abort();
        if (entry.powerOnHours < 0 || entry.powerOnHours > 0xFFFF) std::abort();
        const auto again = DriveKit::SelfTest::Entry::fromJson(entry.toJson());
        if (!again.ok() || again.value() != entry) std::abort();
        (void)entry.kindLabel();
        (void)DriveKit::SelfTest::label(entry.outcome);
    }
    // The mark agrees with the entries: hours only when something is logged, and those of the newest entry.
    const auto mark = DriveKit::SelfTest::logMark(std::span<const std::uint8_t>(data, size));
    if (mark && mark->index != 0 && !entries.empty() && mark->newestPowerOnHours != entries.front().powerOnHours) std::abort();
    if (mark && !entries.empty() && mark->index == 0) std::abort();
    return 0;
}
