/*
 * Reads the input as a machine description, then as JSON offered to two record decoders; a record
 * that decodes must come back equal after toJson() and fromJson().
 */
#include "DriveKit/model/RAIDInfo.h"
#include "DriveKit/model/TransferMode.h"
#include "Platform/SimulatedMachine.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// The stored JSON forms of drive records and the machine description file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)Platform::SimulatedMachine::parse(text);
    // With false as the last argument, malformed text gives a discarded value; otherwise parse()
    // would throw and end the run.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) return 0;
    if (const auto raid = DriveKit::RAIDInfo::fromJson(json); raid.ok()) {
        const auto again = DriveKit::RAIDInfo::fromJson(raid->toJson());
        if (!again.ok() || again.value() != raid.value()) std::abort();
    }
    if (const auto mode = DriveKit::TransferMode::fromJson(json); mode.ok()) {
        const auto again = DriveKit::TransferMode::fromJson(mode->toJson());
        if (!again.ok() || again.value() != mode.value()) std::abort();
    }
    return 0;
}
