/*
 * Reduces the drive list to one comparable string and grants a reload when that string or the
 * elapsed time calls for it; the stored string and time are replaced together, and only when the
 * answer is true.
 */
#include "Pelloran/state/store/WidgetReloadGate.h"

#include <chrono>

namespace Pelloran {

namespace {

std::string counted(const std::string& text) { return std::to_string(text.size()) + ":" + text; }

// A lone dash cannot be mistaken for a number, which has at least one digit, so an absent score
// and a score of 0 differ.
std::string numberOrDash(const std::optional<std::int64_t>& value) { return value ? std::to_string(*value) : "-"; }

} // namespace

std::string WidgetReloadGate::driveSignature(const DriveSummary& drive)
{
    std::string signature = counted(drive.id);
    signature += "|" + counted(drive.name);
    signature += "|" + std::string(rawValue(drive.tier));
    signature += "|" + numberOrDash(drive.score);
    signature += "|" + numberOrDash(drive.lifeLeft);
    signature += "|" + std::string(DriveKit::driveKindRawValue(drive.kind));
    signature += "|" + (drive.link ? counted(*drive.link) : std::string("-"));
    return signature;
}

std::string WidgetReloadGate::signature(const std::vector<DriveSummary>& drives)
{
    std::string signature;
    for (const auto& drive : drives) {
        if (!signature.empty()) signature += ";";
        signature += driveSignature(drive);
    }
    return signature;
}

bool WidgetReloadGate::shouldReload(const std::vector<DriveSummary>& drives, Support::Date now)
{
    std::string current = signature(drives);
    const bool timeIsUp =
        !lastReload || std::chrono::duration<double>(now - *lastReload).count() >= intervalSeconds;
    // A refusal leaves the stored time alone: after a reload at 0 s, asking at 600 s does not
    // postpone the one due at 900 s.
    if (lastSignature && *lastSignature == current && !timeIsUp) return false;
    lastSignature = std::move(current);
    lastReload = now;
    return true;
}

} // namespace Pelloran
