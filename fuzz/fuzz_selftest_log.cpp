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
    return 0;
}
