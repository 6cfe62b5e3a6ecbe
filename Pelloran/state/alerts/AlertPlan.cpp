/*
 * Compares the listed drives with the remembered tiers and returns the alerts due, together with
 * the memory to pass in next time. `plan` goes through the drives twice, first for tier and heat,
 * then for space. It looks a drive up under its present key only, so entries under older keys have
 * to be moved first, with `memoryMoves` and `moving`.
 */
#include "Pelloran/state/alerts/AlertPlan.h"

namespace Pelloran {

namespace {

struct Candidate {
    std::string name;
    std::int64_t free = 0;
    std::int64_t total = 0;
};

std::vector<Candidate> candidatesOf(const DriveSummary& drive)
{
    std::vector<Candidate> candidates;
    if (!drive.volumes.empty()) {
        // A drive that lists volumes is judged by them alone, even when none qualifies.
        for (const auto& volume : drive.volumes) {
            // Without space figures there is no share to work out.
            if (volume.isTimeMachine || !volume.space) continue;
            candidates.push_back({volume.name, volume.space->free, volume.space->total});
        }
        return candidates;
    }
    if (drive.space) candidates.push_back({drive.volumeName.value_or(drive.name), drive.space->free, drive.space->total});
    return candidates;
}

} // namespace

std::vector<std::pair<std::string, std::string>> AlertPlan::memoryMoves(const std::vector<std::string>& keys,
                                                                        const std::vector<DriveSummary>& drives)
{
    const SameDrive same(drives);
    std::vector<std::pair<std::string, std::string>> moves;
    for (const auto& drive : drives) {
        const auto held = same.memoryOf(drive, keys);
        // A drive with no memory, or with memory already under its present key, needs no move.
        if (held && *held != SameDrive::memoryKey(drive)) moves.emplace_back(*held, SameDrive::memoryKey(drive));
    }
    return moves;
}

AlertPlan AlertPlan::plan(const std::vector<DriveSummary>& drives, const std::map<std::string, std::string>& remembered,
                          std::int64_t lowSpacePercent)
{
    AlertPlan result;
    result.lastTiers = remembered;
    if (drives.empty()) return result;

    for (const auto& drive : drives) {
        // Skipping leaves the remembered tier alone: a drive that goes from watch to limited and
        // back to watch is compared with watch and raises no alert.
        if (drive.tier == Tier::limited) continue;
        const std::string key = SameDrive::memoryKey(drive);
        // Has to be read before the new tier overwrites it below. A drive seen for the first time
        // is only remembered.
        if (const auto entry = result.lastTiers.find(key); entry != result.lastTiers.end()) {
            if (const auto former = tierFromRawValue(entry->second)) {
                if (severityRank(drive.tier) > severityRank(*former)) result.alerts.emplace_back(Worse{drive, *former, key});
            }
        }
        result.lastTiers[key] = std::string(rawValue(drive.tier));
        // Heat isn't remembered, so a drive that stays at 70 or above gets this alert in every
        // plan.
        if (drive.temperatureC && *drive.temperatureC >= hotCelsius) {
            result.alerts.emplace_back(Hot{drive, *drive.temperatureC, key});
        }
    }

    const double threshold = static_cast<double>(lowSpacePercent);
    for (const auto& drive : drives) {
        for (const auto& candidate : candidatesOf(drive)) {
            if (candidate.total <= 0) continue;
            const double share = static_cast<double>(candidate.free) / static_cast<double>(candidate.total) * 100.0;
            // With a limit of 5, 45 free of 1000 is 4.5 and raises an alert that reports 4
            // percent; exactly 5 raises none.
            if (!(share < threshold)) continue;
            // A negative free figure from a confused file system never becomes a huge percent.
            const auto percent = share <= 0 ? std::int64_t{0} : static_cast<std::int64_t>(share);
            result.alerts.emplace_back(LowSpace{candidate.name, candidate.free, percent, drive.kind});
        }
    }
    return result;
}

} // namespace Pelloran
