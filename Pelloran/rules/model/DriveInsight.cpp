/*
 * Carries a drive's insight to JSON and back, and offers lookup, counting, status words and hashes
 * for its rows. Reading goes through a JsonReader that gathers failure as it goes, so fields are
 * read first and the reader is checked before anything is returned. An insight nests its
 * indicators, which are encoded and decoded by their own toJson and fromJson. Optional values are
 * left out of the JSON when absent and come back as absent.
 */
#include "Pelloran/rules/model/DriveInsight.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/model/JsonLists.h"
#include "Support/Hash.h"
#include "Support/JsonReader.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace Pelloran {

const DriveInsight::Indicator* DriveInsight::Indicator::first(const std::string& key,
                                                             const std::vector<Indicator>& indicators)
{
    // Keys are searched through the whole list before any label, so a keyed row wins even when an
    // earlier keyless row has the same text as its label.
    for (const auto& indicator : indicators) {
        if (indicator.key == key) return &indicator;
    }
    for (const auto& indicator : indicators) {
        // A row that has a key is never matched by its label, since the label is shown text and
        // the key is what identifies it.
        if (!indicator.key && indicator.label == key) return &indicator;
    }
    return nullptr;
}


std::string indicatorStatusLabel(DriveInsight::Indicator::Status status)
{
    using Status = DriveInsight::Indicator::Status;
    switch (status) {
    case Status::info: return text("indicator.info");
    case Status::ok: return text("indicator.ok");
    case Status::watch: return text("indicator.watch");
    case Status::warning: return text("indicator.warning");
    case Status::failing: return text("indicator.failing");
    }
    // Reached only by a value outside the enumerators, which is worded as plain information.
    return text("indicator.info");
}

nlohmann::json DriveInsight::Indicator::toJson() const
{
    // The status is stored as its enumerator's number, and fromJson uses that number as an index
    // into DriveKit::allIndicatorStatuses. The array's order and the enumerators' values have to
    // agree, or a stored rating would come back as another one.
    nlohmann::json json{{"label", label}, {"value", value}, {"status", static_cast<int>(status)}, {"note", note}};
    if (health) json["health"] = *health;
    if (key) json["key"] = *key;
    return json;
}

Support::Result<DriveInsight::Indicator, std::string> DriveInsight::Indicator::fromJson(const nlohmann::json& json)
{
    Support::JsonReader reader(json, "indicator");
    Indicator indicator;
    indicator.label = reader.string("label");
    indicator.value = reader.string("value");
    indicator.health = reader.optionalInt64("health");
    const auto status = reader.int64("status");
    indicator.note = reader.string("note");
    indicator.key = reader.optionalString("key");
    if (reader.ok()) {
        // The bounds are checked before the cast to size_t, where -1 would become a huge index. A
        // status of 5 fails the reader, and with it the whole indicator, instead of falling back
        // to a default.
        if (status < 0 || status >= static_cast<std::int64_t>(DriveKit::allIndicatorStatuses.size())) {
            reader.fail("the status " + std::to_string(status) + " is none of 0 to 4");
        } else {
            indicator.status = DriveKit::allIndicatorStatuses[static_cast<std::size_t>(status)];
        }
    }
    if (!reader.ok()) return Support::failure(reader.error());
    return indicator;
}

std::int64_t DriveInsight::count(Indicator::Status status) const
{
    return std::count_if(indicators.begin(), indicators.end(),
                         [status](const Indicator& indicator) { return indicator.status == status; });
}

nlohmann::json DriveInsight::toJson() const
{
    nlohmann::json json{{"general", JsonLists::encoded(general)}, {"indicators", JsonLists::encoded(indicators)}};
    if (!volumeNames.empty()) json["volumeNames"] = volumeNames;
    if (warningTempMinutes) json["warningTempMinutes"] = *warningTempMinutes;
    if (criticalTempMinutes) json["criticalTempMinutes"] = *criticalTempMinutes;
    return json;
}

Support::Result<DriveInsight, std::string> DriveInsight::fromJson(const nlohmann::json& json)
{
    Support::JsonReader reader(json, "insight");
    DriveInsight insight;
    insight.general = JsonLists::required<DriveSummaryField>(reader, "general", &DriveSummaryField::fromJson);
    // toJson writes no list when there are no names, so an absent one reads as empty and not as an
    // error.
    insight.volumeNames = JsonLists::optional<std::string>(reader, "volumeNames", &JsonLists::text).value_or(std::vector<std::string>{});
    insight.indicators = JsonLists::required<Indicator>(reader, "indicators", &Indicator::fromJson);
    insight.warningTempMinutes = reader.optionalInt64("warningTempMinutes");
    insight.criticalTempMinutes = reader.optionalInt64("criticalTempMinutes");
    if (!reader.ok()) return Support::failure(reader.error());
    return insight;
}

} // namespace Pelloran

std::size_t std::hash<Pelloran::DriveInsight::Indicator>::operator()(
    const Pelloran::DriveInsight::Indicator& indicator) const noexcept
{
    // Takes in the same fields as the defaulted ==. A field added to the struct joins == by itself
    // but has to be added here by hand; until then, objects differing only in it share a hash.
    return Support::hashValues(indicator.label, indicator.value, indicator.health, indicator.status, indicator.note,
                               indicator.key);
}

std::size_t std::hash<Pelloran::DriveInsight>::operator()(const Pelloran::DriveInsight& insight) const noexcept
{
    return Support::hashValues(insight.general, insight.volumeNames, insight.indicators, insight.warningTempMinutes,
                               insight.criticalTempMinutes);
}
