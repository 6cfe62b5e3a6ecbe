// The NVMe judgement: findings, figures, score and forecast of one NVMe SMART /
// Health Information reading.

#include "DriveKit/health/HealthRules.h"

#include "DriveKit/text/DriveKitText.h"
#include "DriveKit/text/LocalFormat.h"
#include "Support/Numbers.h"

#include <algorithm>

namespace DriveKit::HealthRules {

namespace {

using Signal = Finding::Signal;

// Critical-warning bits of the NVMe SMART / Health Information log, byte 0.
constexpr std::uint8_t spareBelowThreshold = 0x01;
constexpr std::uint8_t temperatureOutsideLimits = 0x02;
constexpr std::uint8_t reliabilityDegraded = 0x04;
constexpr std::uint8_t mediaReadOnly = 0x08;
constexpr std::uint8_t volatileBackupFailed = 0x10;
constexpr std::uint8_t persistentMemoryFailed = 0x20;

} // namespace

// The tests run from the highest value down, so each later text covers a narrower band: 255 and
// up, then 101 to 254, then exactly 100, then anything lower. Reordering them would let "over 100"
// swallow the 255 case, whose wording says "or more" because the NVMe field stops counting there.
std::string percentageUsedMessage(std::int64_t percentageUsed)
{
    if (percentageUsed >= 255) {
        return formatted("Past its rated write endurance (%@ or more used). Many drives keep working, but plan a replacement.",
                         {LocalFormat::percent(255)});
    }
    const std::string value = LocalFormat::percent(percentageUsed);
    if (percentageUsed > 100) {
        return formatted("Past its rated write endurance (%@ used). Many drives keep working, but plan a replacement.",
                         {value});
    }
    if (percentageUsed == 100) {
        return formatted("At or past its rated write endurance (%@ used). Many drives keep working, but plan a replacement.",
                         {value});
    }
    return formatted("%@ of rated write endurance used.", {value});
}

// Starts from remaining endurance or spare, takes off media errors, applies the caps for
// critical-warning bits, and last the spare and temperature steps. Example: 30 % used, full spare
// and 3 media errors give 70 − 20 = 50; with the temperature bit also set and the spare not
// failed, 40.
int score(const NVMeHealth& nvme)
{
    const std::uint8_t cw = nvme.criticalWarning;
    const double spareLeft = nvme.availableSpare;
    double base = 0;
    // Above 100 % used the base stays 0, and so does the score, since no later step raises it.
    if (nvme.percentageUsed <= 100) {
        const double headroom = 100.0 - nvme.percentageUsed;
        // Spare counts only when it is the tighter limit: 10 % used with 80 % spare starts at 80,
        // not 90.
        base = spareLeft < headroom && spareLeft < 100 ? spareLeft : headroom;
    }
    if (nvme.mediaErrors > 0) {
        // The first error costs 10, each further one 5 more, at most 40.
        base -= std::min(10.0 + 5.0 * (static_cast<double>(nvme.mediaErrors) - 1.0), 40.0);
    }
    // The deduction can push the base below zero (90 % used with 7 errors gives 10 − 40 = −30), so
    // it is brought into range before the caps.
    double x = std::clamp(base, 0.0, 100.0);
    // These are ceilings, not deductions: a score already lower stays as it is.
    if (cw & (spareBelowThreshold | reliabilityDegraded | mediaReadOnly)) x = std::min(x, 10.0);
    if (cw & (volatileBackupFailed | persistentMemoryFailed)) x = std::min(x, 50.0);
    // The alarm argument is false because bit 0 has already capped the score at 10 above; this
    // asks about the spare figures alone.
    const Verdict spareVerdict = spare(nvme.availableSpare, nvme.spareThreshold, false);
    // A failed spare pulls a higher score down to 20, or to 10 when the temperature bit is set.
    // That branch already includes the temperature penalty, so the other one must not run as well.
    // A score of 20 or less takes only the temperature deduction: 15 becomes 5.
    if (x > 20 && spareVerdict == Verdict::failed) {
        x = (cw & temperatureOutsideLimits) ? 10 : 20;
    } else if (cw & temperatureOutsideLimits) {
        x = std::max(x - 10.0, 0.0);
    }
    return static_cast<int>(Support::Numbers::roundHalfAwayFromZero(x));
}

// Tests each warning bit on its own, so one reading can give several findings. The score is worked
// out from the reading itself, not from the findings.
HealthReport evaluate(const NVMeHealth& nvme, const Drive& drive)
{
    const std::uint8_t cw = nvme.criticalWarning;
    std::vector<Finding> findings;

    if (cw & mediaReadOnly) {
        findings.push_back({Verdict::failed, text("The drive switched to read-only mode."), Signal::drive});
    }
    if (cw & reliabilityDegraded) {
        findings.push_back({Verdict::failing, text("The drive reports its reliability is degraded."), Signal::drive});
    }
    if (cw & volatileBackupFailed) {
        findings.push_back({Verdict::warning,
                            text("The drive's power-loss backup has failed: a power cut could lose data it hasn't saved yet."),
                            Signal::drive});
    }
    if (cw & persistentMemoryFailed) {
        findings.push_back({Verdict::warning,
                            text("The drive's persistent memory region has become read-only or unreliable."),
                            Signal::drive});
    }
    // Bit 0 has no finding of its own: it is the spare rule's alarm.
    const bool spareAlarm = (cw & spareBelowThreshold) != 0;
    // Text and verdict come from the same three arguments, so they describe the same state;
    // without a message there is no finding.
    if (auto message = spareMessage(nvme.availableSpare, nvme.spareThreshold, spareAlarm)) {
        findings.push_back({spare(nvme.availableSpare, nvme.spareThreshold, spareAlarm), std::move(*message), Signal::spare});
    }
    if (cw & temperatureOutsideLimits) {
        findings.push_back({Verdict::watch, text("The drive is reporting a temperature warning."), Signal::temp});
    }
    if (nvme.mediaErrors > 0) {
        // The count is held within the signed range that %lld prints, and the plural form is
        // picked from that same number.
        const std::int64_t count = Support::Numbers::clampToInt64(nvme.mediaErrors);
        findings.push_back({mediaErrors(nvme.mediaErrors),
                            formattedPlural("%lld uncorrected data errors recorded.", static_cast<std::uint64_t>(count), {count}),
                            Signal::errors});
    }
    // Below 70 % wear adds no finding, though it still lowers the score and the life left.
    if (nvme.percentageUsed >= 70) {
        findings.push_back({percentageUsed(nvme.percentageUsed), percentageUsedMessage(nvme.percentageUsed), Signal::life});
    }

    // The drive counts data in units of 512,000 bytes; an absurd counter is
    // held at the largest byte count rather than wrapped to a small one.
    const std::uint64_t writtenBytes = Support::Numbers::saturatingMultiply(nvme.dataUnitsWritten, NVMeHealth::dataUnitBytes);

    // Life left stops at 0: 30 % used gives 70, 130 % gives 0. The findings are moved into the
    // report here, so the local list must not be read afterwards.
    HealthReport report(drive, "NVMe SMART", nvme.model.empty() ? drive.model : nvme.model, nvme.serial, nvme.firmware,
                        true, nvme.percentageUsed > 100 ? 0 : 100 - nvme.percentageUsed, nvme.temperatureC,
                        nvme.powerOnHours, writtenBytes, std::move(findings), {});
    report.details = nvme.details();
    report.score = score(nvme);
    report.forecast = LifeForecast::bootstrap(nvme.percentageUsed, writtenBytes, nvme.powerOnHours, drive.sizeBytes);
    report.isReadOnly = (cw & mediaReadOnly) != 0;
    return report;
}

} // namespace DriveKit::HealthRules
