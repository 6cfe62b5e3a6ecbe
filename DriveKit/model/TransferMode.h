#pragma once

#include "DriveKit/model/Drive.h"
#include "DriveKit/model/SATALink.h"
#include "Support/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>
#include <string>

namespace DriveKit {

// The display texts of a drive's link and SATA generations.
struct TransferMode {
    std::optional<std::string> current;
    std::optional<std::string> supported;
    std::optional<std::string> sataCurrent;
    std::optional<std::string> sataSupported;
    std::optional<bool> appleSilicon; // true for the internal SSD on the Apple silicon fabric; never false

    bool hasSATA() const { return sataCurrent.has_value() || sataSupported.has_value(); }

    // Nothing when every field would be absent.
    static std::optional<TransferMode> make(const Drive& drive, const std::optional<SATALink>& sata,
                                            const Support::Locale& locale = Support::Locale::current());

    nlohmann::json toJson() const;
    static Support::Result<TransferMode, std::string> fromJson(const nlohmann::json& json);

    bool operator==(const TransferMode&) const = default;
};

} // namespace DriveKit

template <>
struct std::hash<DriveKit::TransferMode> {
    std::size_t operator()(const DriveKit::TransferMode& mode) const noexcept;
};
