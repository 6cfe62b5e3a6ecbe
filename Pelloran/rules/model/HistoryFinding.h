#pragma once

#include "Pelloran/rules/model/Tier.h"
#include "Support/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Pelloran {

// One finding of the history rules: a pattern in a drive's stored readings
// that no single reading shows. Kept in the drive summary's `history`.
struct HistoryFinding {
    // The rule that found it. Stored as its case name.
    enum class Rule { shortForecast, spareDrop, errorsWeekOverWeek, errorsRising, errorLogRising };
    static constexpr std::array<Rule, 5> allRules{Rule::shortForecast, Rule::spareDrop, Rule::errorsWeekOverWeek,
                                                  Rule::errorsRising, Rule::errorLogRising};

    Rule rule = Rule::shortForecast;
    std::optional<Tier> tier;          // the tier the finding calls for; none for the two informational rules
    std::string message;               // the sentence, in the language it was made in
    std::optional<std::int64_t> points; // how many percentage points the spare fell (spareDrop only)
    bool held = false;                 // an older reading of the past 7 days met the rule, the newest did not

    // {"rule", "tier" (left out when absent), "message", "points" (left out when absent), "held"}
    nlohmann::json toJson() const;
    // Strict: "rule", "message" and "held" are required; an unknown rule or tier fails.
    static Support::Result<HistoryFinding, std::string> fromJson(const nlohmann::json& json);

    bool operator==(const HistoryFinding&) const = default;
};

std::string_view historyRuleRawValue(HistoryFinding::Rule rule);
// The rule whose case name equals the text exactly; nothing for any other.
std::optional<HistoryFinding::Rule> historyRuleFromRawValue(std::string_view text);

} // namespace Pelloran

template <>
struct std::hash<Pelloran::HistoryFinding> {
    std::size_t operator()(const Pelloran::HistoryFinding& finding) const noexcept;
};
