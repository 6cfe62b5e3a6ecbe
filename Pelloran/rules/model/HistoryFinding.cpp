/*
 * Turns history findings into JSON and back, and hashes them. Rules travel as their case names,
 * and reading checks those names against the same function that writes them, so the two directions
 * cannot drift apart. An absent tier or point count is left out of the JSON and comes back as
 * absent.
 */
#include "Pelloran/rules/model/HistoryFinding.h"

#include "Support/Hash.h"
#include "Support/JsonReader.h"

#include <nlohmann/json.hpp>

namespace Pelloran {

std::string_view historyRuleRawValue(HistoryFinding::Rule rule)
{
    using Rule = HistoryFinding::Rule;
    switch (rule) {
    case Rule::shortForecast: return "shortForecast";
    case Rule::spareDrop: return "spareDrop";
    case Rule::errorsWeekOverWeek: return "errorsWeekOverWeek";
    case Rule::errorsRising: return "errorsRising";
    case Rule::errorLogRising: return "errorLogRising";
    }
    return "shortForecast";
}

std::optional<HistoryFinding::Rule> historyRuleFromRawValue(std::string_view text)
{
    // Only rules listed in allRules can be read back, so a new rule must be added there as well as
    // to the switch above.
    for (const auto rule : HistoryFinding::allRules) {
        if (historyRuleRawValue(rule) == text) return rule;
    }
    return std::nullopt;
}

nlohmann::json HistoryFinding::toJson() const
{
    nlohmann::json json{{"rule", historyRuleRawValue(rule)}, {"message", message}, {"held", held}};
    if (tier) json["tier"] = rawValue(*tier);
    if (points) json["points"] = *points;
    return json;
}

Support::Result<HistoryFinding, std::string> HistoryFinding::fromJson(const nlohmann::json& json)
{
    Support::JsonReader reader(json, "history finding");
    HistoryFinding finding;
    const auto rule = reader.string("rule");
    const auto tier = reader.optionalString("tier");
    finding.message = reader.string("message");
    finding.points = reader.optionalInt64("points");
    finding.held = reader.boolean("held");
    // Names are looked up only while the reader reports no failure, so a field that could not be
    // read is not also judged as an unknown name.
    if (reader.ok()) {
        if (const auto known = historyRuleFromRawValue(rule)) {
            finding.rule = *known;
        } else {
            reader.fail("\"" + rule + "\" is no history rule");
        }
    }
    if (reader.ok() && tier) {
        finding.tier = tierFromRawValue(*tier);
        if (!finding.tier) reader.fail("\"" + *tier + "\" is no tier");
    }
    if (!reader.ok()) return Support::failure(reader.error());
    return finding;
}

} // namespace Pelloran

std::size_t std::hash<Pelloran::HistoryFinding>::operator()(const Pelloran::HistoryFinding& finding) const noexcept
{
    // Covers the same five fields that the defaulted equality compares, so equal findings hash
    // alike.
    return Support::hashValues(finding.rule, finding.tier, finding.message, finding.points, finding.held);
}
