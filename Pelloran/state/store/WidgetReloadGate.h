#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Support/IsoDate.h"

#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

// Limits how often the widget's timelines are reloaded after the store
// publishes its drives: at once when what the widgets show of the drives
// changed (their ids, names, tiers, scores, life left, kinds or links, or
// their order or number), and otherwise at most once every 15 minutes.
struct WidgetReloadGate {
    static constexpr double intervalSeconds = 900.0;

    std::optional<std::string> lastSignature;
    std::optional<Support::Date> lastReload;

    // True, keeping the drives' signature and the time, before the first
    // reload, when the signature changed, or when 900 s or more passed since
    // the last reload (a clock set back waits until it is 900 s past again).
    bool shouldReload(const std::vector<DriveSummary>& drives, Support::Date now);

    // The drives' signatures in order, joined by ";".
    static std::string signature(const std::vector<DriveSummary>& drives);
    // Seven fields of the drive joined by "|": id, name, tier, score, life
    // left, kind and link. Texts are written with their length in bytes
    // before them ("5:Ex|t") and an absent value as "-", so no name or link,
    // whatever it holds, can make two different drives read the same.
    static std::string driveSignature(const DriveSummary& drive);

    bool operator==(const WidgetReloadGate&) const = default;
};

} // namespace Pelloran
