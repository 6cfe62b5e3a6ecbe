#include "Pelloran/store/WidgetReloadGate.h"

#include <nlohmann/json.hpp>

#include <chrono>

namespace Pelloran {

std::string WidgetReloadGate::signature(const std::vector<DriveSummary>& drives)
{
    // The whole summaries, not a hash of them: two different lists can never
    // share a signature, so no change is ever missed.
    auto list = nlohmann::json::array();
    for (const auto& drive : drives) list.push_back(drive.toJson());
    return list.dump();
}

bool WidgetReloadGate::shouldReload(const std::vector<DriveSummary>& drives, Support::Date now)
{
    std::string current = signature(drives);
    bool reload = !lastSignature || *lastSignature != current;
    if (!reload && lastReload) {
        reload = std::chrono::duration<double>(now - *lastReload).count() >= intervalSeconds;
    }
    if (!reload) return false;
    lastSignature = std::move(current);
    lastReload = now;
    return true;
}

} // namespace Pelloran
