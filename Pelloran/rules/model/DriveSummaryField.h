#pragma once

#include "Support/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

// One row of a drive's health log or of the Health data page's general rows.
// The drive summary names it DriveSummary::Field.
struct DriveSummaryField {
    std::string label;              // the row's title as shown
    std::string value;              // the value as shown
    std::string note;               // a short explanation beside the value; empty when none
    std::optional<std::string> key; // the row's stable English key (an InsightRow raw value)

    // The first row whose key is the text; failing that, the first row without
    // a key whose label is the text; nothing when neither exists.
    static const DriveSummaryField* first(const std::string& key, const std::vector<DriveSummaryField>& rows);

    nlohmann::json toJson() const;
    static Support::Result<DriveSummaryField, std::string> fromJson(const nlohmann::json& json);

    bool operator==(const DriveSummaryField&) const = default;
};

} // namespace Pelloran

template <>
struct std::hash<Pelloran::DriveSummaryField> {
    std::size_t operator()(const Pelloran::DriveSummaryField& field) const noexcept;
};
