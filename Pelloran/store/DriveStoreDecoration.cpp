#include "Pelloran/model/HistoryRules.h"
#include "Pelloran/store/DriveStore.h"

#include <algorithm>
#include <vector>

namespace Pelloran {

namespace {

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    if (from.empty()) return;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

} // namespace

// The stored readings of each drive that is decorated, in list order,
// pointing into the list: found in one pass over it, and kept until the list
// changes, so only a refresh after an hourly round looks through it.
const DriveStore::RowsCache& DriveStore::storedRows(const std::vector<DriveSummary>& read) const
{
    const auto decorated = [](const DriveSummary& d) { return d.tier != Tier::limited && d.id != d.bsdName; };
    const auto version = readingHistory_->version();
    const bool complete = std::all_of(read.begin(), read.end(), [&](const DriveSummary& d) {
        return !decorated(d) || rowsCache_.rows.count(d.id) > 0;
    });
    if (rowsCache_.version == version && complete) return rowsCache_;
    rowsCache_.rows.clear();
    for (const auto& d : read) {
        if (decorated(d)) rowsCache_.rows.try_emplace(d.id);
    }
    for (const auto& reading : readings()) {
        if (const auto found = rowsCache_.rows.find(reading.driveID); found != rowsCache_.rows.end()) {
            found->second.push_back(&reading);
        }
    }
    rowsCache_.version = version;
    return rowsCache_;
}

std::vector<DriveSummary> DriveStore::decorate(const std::vector<DriveSummary>& read) const
{
    const Support::Date now = env_.clock->now();
    const auto& rowsOf = storedRows(read).rows;
    std::vector<DriveSummary> decorated;
    decorated.reserve(read.size());
    for (const auto& original : read) {
        // A limited drive, or one without a lasting identity, is shown as read.
        if (original.tier == Tier::limited || original.id == original.bsdName) {
            decorated.push_back(original);
            continue;
        }
        DriveSummary drive = original;
        const std::vector<const Reading*>& rows = rowsOf.at(drive.id);

        bool fromHistory = false;
        if (auto forecast = lifeForecastFromHistory(drive, rows, now)) {
            if (drive.forecast && env_.forecastSentence) {
                replaceAll(drive.line, env_.forecastSentence(*drive.forecast), env_.forecastSentence(*forecast));
            }
            drive.forecast = *forecast;
            fromHistory = true;
        }

        const Reading current = Reading::fromSummary(drive, now);
        std::vector<const Reading*> withNow = rows;
        withNow.push_back(&current);
        const auto findings = HistoryRules::evaluate(withNow, now, drive.forecast, fromHistory);
        decorated.push_back(applyingHistory(drive, findings, env_.lineWording));
    }
    return decorated;
}

} // namespace Pelloran
