#include "Pelloran/rules/model/KnownDrives.h"
#include "Pelloran/rules/model/SharedFileScan.h"
#include "Pelloran/rules/model/SharedState.h"
#include "Support/JsonScan.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// The readers of shared-state.json and known-drives.json that scan the text
// directly, on any bytes: each must take the text exactly as the parsed
// document and its decoders take it (accepted or refused alike, the same
// records out), and the scan must accept exactly the text the parser does. A
// listing accepts the same texts and keeps all but each drive's health log
// and insight.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    using namespace Pelloran;
    const auto document = nlohmann::json::parse(text, nullptr, false);

    Support::JsonScan scan(text);
    scan.skipValue();
    if (scan.finish() == document.is_discarded()) std::abort();

    std::optional<SharedState> parsedState;
    std::optional<std::map<std::string, KnownDrives::Entry>> parsedKnown;
    if (!document.is_discarded()) {
        if (auto state = SharedState::fromJson(document); state.ok()) parsedState = std::move(state).value();
        if (auto known = KnownDrives::fromJson(document); known.ok()) parsedKnown = std::move(known.value().known.entries);
    }
    if (SharedFileScan::sharedState(text) != parsedState) std::abort();
    if (SharedFileScan::knownDrives(text) != parsedKnown) std::abort();

    const auto listed = [](DriveSummary& drive) {
        drive.healthLog.clear();
        drive.insight = DriveInsight{};
    };
    if (parsedState) {
        for (auto& drive : parsedState->drives) listed(drive);
    }
    if (parsedKnown) {
        for (auto& [key, entry] : *parsedKnown) listed(entry.drive);
    }
    using SharedFileScan::Keep;
    if (SharedFileScan::sharedState(text, Keep::listing) != parsedState) std::abort();
    if (SharedFileScan::knownDrives(text, Keep::listing) != parsedKnown) std::abort();
    return 0;
}
