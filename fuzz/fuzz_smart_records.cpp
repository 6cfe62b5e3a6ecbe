#include "DriveKit/smart/SMARTStatus.h"
#include "DriveKit/smart/SelfTest.h"
#include "Platform/SimulatedMachine.h"
#include "Platform/smart/HexPage.h"
#include "Platform/smart/SimulatedSMARTClients.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// The stored JSON forms of self-test entries and SMART statuses, hex page text,
// and the "smart" section of a machine file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto page = Platform::HexPage::parse(text); page.ok() && page->size() > Platform::HexPage::maxBytes) std::abort();
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) return 0;
    if (const auto entry = DriveKit::SelfTest::Entry::fromJson(json); entry.ok()) {
        const auto again = DriveKit::SelfTest::Entry::fromJson(entry->toJson());
        if (!again.ok() || again.value() != entry.value()) std::abort();
    }
    if (const auto status = DriveKit::smartStatusFromJson(json); status.ok()) {
        if (DriveKit::smartStatusFromJson(DriveKit::smartStatusToJson(status.value())).value() != status.value()) std::abort();
    }
    // Pages named by file would make the fuzzer read whatever files it names.
    if (text.find("file:") != std::string_view::npos) return 0;
    nlohmann::json machine{{"format", "pelloran-machine"}, {"version", 1}, {"name", "fuzz"}, {"smart", json}};
    const auto loaded = Platform::SimulatedMachine::parse(machine.dump());
    if (loaded.ok()) {
        const Platform::SimulatedSMARTClients clients(*loaded.value());
        (void)clients.problems();
    }
    return 0;
}
