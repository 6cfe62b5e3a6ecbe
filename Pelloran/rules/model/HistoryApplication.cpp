/*
 * Folds what a drive's stored readings show into its summary, and forecasts the drive's remaining
 * life from such readings. applyingHistory changes a copy in a fixed order: findings and their
 * sentences, then the score, then tier, title and line, and last the flagged signals, which depend
 * on the steps before. lifeForecastFromHistory works apart from it: the bytes the drive can still
 * take are divided by its daily writes, and a margin is put around the years that gives.
 */
#include "Pelloran/rules/model/HistoryApplication.h"

#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/model/ForecastHistory.h"

#include <algorithm>
#include <array>

namespace Pelloran {

namespace {

// Health ranks for raising a tier: limited (no health data), or no tier at all, ranks below all.
int healthRank(std::optional<Tier> tier) { return tier ? severityRank(*tier) : -1; }

DriveKit::Verdict verdictOf(Tier tier)
{
    switch (tier) {
    case Tier::healthy: return DriveKit::Verdict::healthy;
    case Tier::watch: return DriveKit::Verdict::watch;
    case Tier::warning: return DriveKit::Verdict::warning;
    case Tier::failing: return DriveKit::Verdict::failing;
    case Tier::failed: return DriveKit::Verdict::failed;
    case Tier::limited: break;
    }
    return DriveKit::Verdict::unknown;
}

bool anyOf(const std::vector<HistoryFinding>& findings, HistoryFinding::Rule rule)
{
    return std::any_of(findings.begin(), findings.end(), [&](const HistoryFinding& finding) { return finding.rule == rule; });
}

// The signal a rule flags, if any.
const char* signalOf(HistoryFinding::Rule rule)
{
    switch (rule) {
    case HistoryFinding::Rule::shortForecast: return "life";
    case HistoryFinding::Rule::spareDrop: return "spare";
    case HistoryFinding::Rule::errorsWeekOverWeek:
    case HistoryFinding::Rule::errorsRising: return "errors";
    case HistoryFinding::Rule::errorLogRising: break;
    }
    return nullptr;
}

} // namespace

DriveSummary applyingHistory(const DriveSummary& summary, const std::vector<HistoryFinding>& findings,
                             const SummaryLineWording& wording)
{
    if (findings.empty()) return summary;
    DriveSummary result = summary;
    result.history = findings;
    for (const auto& finding : findings) result.findings.push_back(finding.message);

    // The cap comes before the deduction, so both count: a score of 80 with both rules becomes 50,
    // then 45, while the other order would end at 50. A score of 3 stops at 0.
    if (result.score) {
        if (anyOf(findings, HistoryFinding::Rule::errorsRising)) result.score = std::min<std::int64_t>(*result.score, 50);
        if (anyOf(findings, HistoryFinding::Rule::errorLogRising)) {
            result.score = std::max<std::int64_t>(*result.score - 5, 0);
        }
    }

    // A finding must rank strictly above the present tier, and between equal findings the first
    // stays. This relies on severityRank giving nothing below -1: a finding without a tier then
    // cannot win, so worst->tier may be read below.
    const int current = healthRank(result.tier);
    const HistoryFinding* worst = nullptr;
    for (const auto& finding : findings) {
        const int findingRank = healthRank(finding.tier);
        if (findingRank > current && (!worst || findingRank > healthRank(worst->tier))) worst = &finding;
    }
    if (worst) {
        const Tier tier = *worst->tier;
        result.tier = tier;
        result.title = DriveSummary::pageTitle(tier, result.kind == DriveSummary::Kind::internalSSD,
                                               result.readOnly.value_or(false));
        // The line is made anew from this one finding, replacing the old line whole, so a RAID
        // member's closing sentence has to be added again.
        const DriveKit::Finding raised{verdictOf(tier), worst->message, std::nullopt};
        std::vector<std::string> parts{wording.driveLine(tier, result.lifeUsed, result.forecast, {raised})};
        if (result.raid) parts.push_back(wording.raidSentence(*result.raid));
        result.line = DriveKit::LocalFormat::sentences(parts);
    }

    // Read once the tier is settled and before flaggedSignals is replaced. The new list keeps the
    // order life, spare, errors, temp without repeats; temp can come only from these flags, as no
    // rule maps to it.
    const auto flagged = result.flags();
    std::vector<std::string> signals;
    for (const char* signal : {"life", "spare", "errors", "temp"}) {
        const bool fromFindings = std::any_of(findings.begin(), findings.end(), [&](const HistoryFinding& finding) {
            const char* added = signalOf(finding.rule);
            return added && std::string_view(added) == signal;
        });
        if (fromFindings || flagged.count(signal) > 0) signals.emplace_back(signal);
    }
    result.flaggedSignals = std::move(signals);
    return result;
}

std::optional<DriveKit::LifeForecast> lifeForecastFromHistory(const DriveSummary& drive,
                                                              const std::vector<Reading>& readings, Support::Date now)
{
    std::vector<const Reading*> pointers;
    pointers.reserve(readings.size());
    for (const auto& reading : readings) pointers.push_back(&reading);
    return lifeForecastFromHistory(drive, pointers, now);
}

std::optional<DriveKit::LifeForecast> lifeForecastFromHistory(const DriveSummary& drive,
                                                              std::span<const Reading* const> readings,
                                                              Support::Date now)
{
    // macOS hands out BSD names as drives attach, so readings kept under such a name may come from
    // different drives.
    if (drive.id == drive.bsdName || !drive.lifeUsed || !drive.dataWrittenBytes) return std::nullopt;
    const Reading current = Reading::fromSummary(drive, now);
    std::vector<const Reading*> all(readings.begin(), readings.end());
    all.push_back(&current);
    const std::int64_t lifeUsed = *drive.lifeUsed;
    if (lifeUsed > 99) return std::nullopt;
    const auto rate = ForecastHistory::writeRate(all);
    if (!rate) return std::nullopt;

    const double used = static_cast<double>(lifeUsed);
    double bytesPerPercent = 0;
    double spread = 0;
    std::optional<ForecastHistory::WearSlope> slope;
    // Under one percent there is no wear to divide by, so six times the capacity per percent is
    // assumed: 6 TB for a 1 TB drive.
    if (lifeUsed < 1) {
        bytesPerPercent = static_cast<double>(std::max<std::int64_t>(drive.capacityBytes, 1)) * 600.0 / 100.0;
        spread = 1.0;
    } else if ((slope = ForecastHistory::wearSlope(all))) {
        bytesPerPercent = slope->bytesPerPercent;
        spread = 1.0 / static_cast<double>(slope->steps);
    } else {
        // With no measured slope the lifetime average serves: 20 TB written at 4 % used gives 5 TB
        // per percent and a spread of 0.25.
        bytesPerPercent = static_cast<double>(*drive.dataWrittenBytes) / used;
        spread = 1.0 / used;
    }
    // At 5 TB per percent, 96 % left and 50 GB a day, 480 TB last 9600 days, about 26.3 years. A
    // spread of 0.25 widens by 1.125, so with a margin of 0.2 the bounds are about 18.7 and 35.5
    // years.
    const double years = bytesPerPercent * (100.0 - used) / rate->bytesPerDay / 365.0;
    const double widening = 1.0 + 0.5 * spread;
    const bool longHistory = rate->days >= 60.0;
    const double margin = longHistory ? 0.1 : 0.2;

    DriveKit::LifeForecast forecast;
    forecast.lowYears = (1.0 - margin) * years / widening;
    forecast.highYears = (1.0 + margin) * years * widening;
    if (lifeUsed < 1) {
        forecast.confidence = DriveKit::LifeForecast::Confidence::low;
        forecast.usesPrior = true;
    } else {
        forecast.confidence = longHistory && slope ? DriveKit::LifeForecast::Confidence::high
                                                   : DriveKit::LifeForecast::Confidence::medium;
        forecast.usesPrior = false;
    }
    return forecast;
}

} // namespace Pelloran
