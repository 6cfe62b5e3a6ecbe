#include "Pelloran/rules/model/HistoryRules.h"
#include "Pelloran/state/store/DriveStore.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <unordered_map>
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

// The readings of each drive in the list, in list order, pointing into it.
// Each hourly round writes the drives in the same order, so the drive that
// followed this one last time is tried before the map is searched: one
// comparison of names per reading instead of a hash of each.
DriveStore::StoredRows DriveStore::rowsOfEachDrive(const std::vector<Reading>& readings)
{
    StoredRows rows;
    using Entry = StoredRows::value_type;
    std::unordered_map<const Entry*, Entry*> following;
    Entry* previous = nullptr;
    for (const auto& reading : readings) {
        Entry* entry = nullptr;
        if (const auto guess = following.find(previous);
            guess != following.end() && guess->second->first == reading.driveID) {
            entry = guess->second;
        } else {
            entry = &*rows.try_emplace(reading.driveID).first;
            following[previous] = entry;
        }
        entry->second.push_back(&reading);
        previous = entry;
    }
    return rows;
}

// The stored readings of each drive, kept until the list changes, so only a
// refresh after an hourly round looks through it (and not the first: the
// list read from the file comes with its rows).
const DriveStore::StoredRows& DriveStore::storedRows(const std::vector<DriveSummary>& read) const
{
    const auto version = readingHistory_->version();
    if (rowsCache_.version != version) {
        rowsCache_.rows = rowsOfEachDrive(readings());
        rowsCache_.version = version;
    }
    // A drive without readings has none.
    for (const auto& drive : read) rowsCache_.rows.try_emplace(drive.id);
    return rowsCache_.rows;
}

std::vector<DriveSummary> DriveStore::decorate(const std::vector<DriveSummary>& read) const
{
    const Support::Date now = env_.clock->now();
    const auto& rowsOf = storedRows(read);
    const SameDrive same(read);
    std::vector<DriveSummary> decorated;
    decorated.reserve(read.size());
    for (const auto& original : read) {
        // A limited drive, or one without a lasting identity, is shown as read.
        if (original.tier == Tier::limited || original.id == original.bsdName) {
            decorated.push_back(original);
            continue;
        }
        DriveSummary drive = original;
        // A drive here reports a serial: its id's readings are its own,
        // unless another listed row reports that serial too.
        const std::vector<const Reading*>& ofID = rowsOf.at(drive.id);
        std::vector<const Reading*> ofRow;
        const bool twin = same.hasTwin(drive);
        if (twin) {
            std::copy_if(ofID.begin(), ofID.end(), std::back_inserter(ofRow),
                         [&](const Reading* reading) { return reading->isOf(drive, same); });
        }
        const std::vector<const Reading*>& rows = twin ? ofRow : ofID;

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
