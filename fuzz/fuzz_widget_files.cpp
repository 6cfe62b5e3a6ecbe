#include "Pelloran/rules/model/SharedState.h"
#include "Pelloran/state/widgetmodel/HealthEntry.h"
#include "Pelloran/state/widgetmodel/WidgetTimeline.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// The widget's readers of the files the application shares: its settings, the
// published state, the remembered and the hidden drives. Whatever the bytes,
// a reader gives an answer the widget can use, and the entry built from them
// answers every question of the views.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    using namespace Pelloran;

    const std::int64_t threshold = WidgetTimeline::decodeLowSpacePercent(text);
    if (threshold < 1 || threshold > 50) std::abort();
    // A whole number in range reads as itself, however it is written.
    const auto document = nlohmann::json::parse(text, nullptr, false);
    if (!document.is_discarded() && document.is_object()) {
        const auto member = document.find("lowSpacePercent");
        if (member != document.end() && member->is_number()) {
            const double value = member->get<double>();
            const bool whole = value >= 1 && value <= 50 && static_cast<double>(static_cast<std::int64_t>(value)) == value;
            if (whole && threshold != static_cast<std::int64_t>(value)) std::abort();
            if (!whole && threshold != 10) std::abort();
        }
    }

    HealthEntry entry;
    entry.date = Support::dateFromUnixSeconds(1'773'144'000);
    entry.timeZone = "UTC";
    entry.lowSpacePercent = threshold;
    if (auto state = WidgetTimeline::decodeSharedState(text)) entry.drives = std::move(state->drives);
    const auto known = WidgetTimeline::decodeKnownDrives(text);
    const auto hidden = WidgetTimeline::decodeHiddenKeys(text);
    std::vector<DriveSummary> read = entry.drives;
    for (const auto& [key, remembered] : known) read.push_back(remembered.drive);
    auto [drives, asOf] = WidgetTimeline::widgetDrives(read, known, hidden);
    if (drives.size() > read.size()) std::abort();
    entry.drives = std::move(drives);
    entry.asOf = std::move(asOf);
    if (!known.empty()) {
        entry.choice.driveKey = known.begin()->first;
        entry.lastSeen = known.begin()->second;
    }
    (void)entry.headline();
    (void)entry.mediumFooter();
    (void)entry.backdropTier(WidgetFamily::systemLarge);
    (void)entry.backdropTier(WidgetFamily::systemSmall);
    (void)entry.lastSeenLine();
    for (const auto& drive : entry.drives) (void)entry.asOfLine(drive);
    if (entry.worstDrive() && entry.worstDrive()->tier == Tier::limited) std::abort();
    return 0;
}
