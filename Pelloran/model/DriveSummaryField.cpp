/*
 * Finds labelled rows by key or label, and turns rows into JSON, back from it and into hashes. An
 * absent key is left out of the JSON and accepted as absent on reading, where errors are checked
 * once, after the last field.
 */
#include "Pelloran/model/DriveSummaryField.h"

#include "Support/JsonReader.h"

#include <nlohmann/json.hpp>

namespace Pelloran {

// Two passes, so a row with a matching key wins over an earlier keyless row with that label. The
// result points into rows, or is null.
const DriveSummaryField* DriveSummaryField::first(const std::string& key, const std::vector<DriveSummaryField>& rows)
{
    for (const auto& row : rows) {
        if (row.key == key) return &row;
    }
    for (const auto& row : rows) {
        if (!row.key && row.label == key) return &row;
    }
    return nullptr;
}

nlohmann::json DriveSummaryField::toJson() const
{
    nlohmann::json json{{"label", label}, {"value", value}, {"note", note}};
    if (key) json["key"] = *key;
    return json;
}

Support::Result<DriveSummaryField, std::string> DriveSummaryField::fromJson(const nlohmann::json& json)
{
    Support::JsonReader reader(json, "health row");
    DriveSummaryField field;
    field.label = reader.string("label");
    field.value = reader.string("value");
    field.note = reader.string("note");
    field.key = reader.optionalString("key");
    if (!reader.ok()) return Support::failure(reader.error());
    return field;
}

} // namespace Pelloran

std::size_t std::hash<Pelloran::DriveSummaryField>::operator()(const Pelloran::DriveSummaryField& field) const noexcept
{
    std::size_t seed = 0;
    auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    mix(std::hash<std::string>{}(field.label));
    mix(std::hash<std::string>{}(field.value));
    mix(std::hash<std::string>{}(field.note));
    // An absent key still mixes in a fixed value.
    mix(field.key ? std::hash<std::string>{}(*field.key) : 0x5bd1e995ULL);
    return seed;
}
