#include "Pelloran/model/HistoryRules.h"
#include "Pelloran/store/DriveStore.h"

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

std::vector<DriveSummary> DriveStore::decorate(const std::vector<DriveSummary>& read) const
{
    const Support::Date now = env_.clock->now();
    std::vector<DriveSummary> decorated;
    decorated.reserve(read.size());
    for (const auto& original : read) {
        // A limited drive, or one without a lasting identity, is shown as read.
        if (original.tier == Tier::limited || original.id == original.bsdName) {
            decorated.push_back(original);
            continue;
        }
        DriveSummary drive = original;
        const std::vector<Reading> rows = readingsOfDrive(readings_, drive.id);

        bool fromHistory = false;
        if (auto forecast = lifeForecastFromHistory(drive, rows, now)) {
            if (drive.forecast && env_.forecastSentence) {
                replaceAll(drive.line, env_.forecastSentence(*drive.forecast), env_.forecastSentence(*forecast));
            }
            drive.forecast = *forecast;
            fromHistory = true;
        }

        std::vector<Reading> withNow = rows;
        withNow.push_back(Reading::fromSummary(drive, now));
        const auto findings = HistoryRules::evaluate(withNow, now, drive.forecast, fromHistory);
        decorated.push_back(applyingHistory(drive, findings, env_.lineWording));
    }
    return decorated;
}

} // namespace Pelloran
