#pragma once

#include "Pelloran/model/DriveSummary.h"
#include "Support/IsoDate.h"

#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

// Limits how often the widget's timelines are reloaded: when the drives it
// shows changed, and otherwise at most once every 15 minutes.
struct WidgetReloadGate {
    static constexpr double intervalSeconds = 900.0;

    std::optional<std::string> lastSignature;
    std::optional<Support::Date> lastReload;

    // True (keeping the drives' signature and the time) when nothing was kept
    // yet, the signature changed, or 900 s or more passed since the last reload.
    bool shouldReload(const std::vector<DriveSummary>& drives, Support::Date now);

    // What the widget shows of the drives, as one text: equal texts, equal widgets.
    static std::string signature(const std::vector<DriveSummary>& drives);

    bool operator==(const WidgetReloadGate&) const = default;
};

} // namespace Pelloran
