/*
 * Finds a row by its stable key or shown label, and carries rows through JSON and hashing, where a
 * row without a key stays distinct from one with an empty key.
 */
#include "Pelloran/rules/model/DriveSummaryField.h"

#include "Support/JsonReader.h"
#include "Support/Hash.h"

#include <nlohmann/json.hpp>

namespace Pelloran {

// The result points into `rows`, so it is valid only while that vector lives and is not changed.
const DriveSummaryField* DriveSummaryField::first(const std::string& key, const std::vector<DriveSummaryField>& rows)
{
    for (const auto& row : rows) {
        if (row.key == key) return &row;
    }
    // A separate pass, so a keyed match late in the list still wins over an earlier unkeyed row
    // whose label matches.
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
    // Checked once after all the reads, so a partly filled row is never returned.
    if (!reader.ok()) return Support::failure(reader.error());
    return field;
}

} // namespace Pelloran

std::size_t std::hash<Pelloran::DriveSummaryField>::operator()(const Pelloran::DriveSummaryField& field) const noexcept
{
    // Covers the same four fields as the defaulted equality, so equal rows hash alike.
    return Support::hashValues(field.label, field.value, field.note, field.key);
}
