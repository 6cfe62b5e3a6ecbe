/*
 * Builds a report from already judged parts and reduces its findings to one verdict. The verdict
 * is worked out afresh on each call, so it follows later changes to the findings.
 */
#include "DriveKit/health/HealthReport.h"

#include <algorithm>

namespace DriveKit {

HealthReport::HealthReport(Drive driveValue, std::string sourceValue, std::string modelValue, std::optional<std::string> serialValue,
                           std::optional<std::string> firmwareValue, std::optional<bool> isSSDValue,
                           std::optional<int> lifeRemainingPercentValue, std::optional<int> temperatureCValue,
                           std::optional<std::uint64_t> powerOnHoursValue, std::optional<std::uint64_t> dataWrittenBytesValue,
                           std::vector<Finding> findingsValue, std::vector<ATAAttribute> attributesValue)
    : drive(std::move(driveValue)),
      source(std::move(sourceValue)),
      model(std::move(modelValue)),
      serial(std::move(serialValue)),
      firmware(std::move(firmwareValue)),
      isSSD(isSSDValue),
      lifeRemainingPercent(lifeRemainingPercentValue),
      temperatureC(temperatureCValue),
      powerOnHours(powerOnHoursValue),
      dataWrittenBytes(dataWrittenBytesValue),
      findings(std::move(findingsValue)),
      attributes(std::move(attributesValue))
{
}

Verdict HealthReport::verdict() const
{
    // Stays empty until a judged finding turns up, which keeps "nothing judged" apart from "judged
    // healthy". Findings of unknown, healthy and watch give watch; a single unknown gives unknown.
    std::optional<Verdict> worst;
    for (const auto& finding : findings) {
        if (finding.verdict == Verdict::unknown) continue;
        // std::max relies on Verdict's enumerators being ordered by severity.
        worst = worst ? std::max(*worst, finding.verdict) : finding.verdict;
    }
    if (worst) return *worst;
    return findings.empty() ? Verdict::healthy : Verdict::unknown;
}

} // namespace DriveKit
