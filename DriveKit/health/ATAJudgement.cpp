// The ATA judgement: findings, figures, score and forecast of one ATA SMART
// reading (IDENTIFY data, attribute table, self-test log).

#include "DriveKit/health/HealthRules.h"

#include "DriveKit/text/DriveKitText.h"
#include "DriveKit/text/LocalFormat.h"
#include "Support/Numbers.h"

#include <algorithm>

namespace DriveKit::HealthRules {

namespace {

using Signal = Finding::Signal;

// The latest test that has finished: the first entry not still running.
std::optional<SelfTest::Entry> latestFinished(const std::vector<SelfTest::Entry>& selfTests)
{
    // Relies on the log being ordered newest first; a test still running at the top is passed
    // over. An empty log, or one with only running tests, gives nothing.
    const auto found = std::find_if(selfTests.begin(), selfTests.end(), [](const SelfTest::Entry& entry) {
        return entry.outcome != SelfTest::Outcome::inProgress;
    });
    if (found == selfTests.end()) return std::nullopt;
    return *found;
}

// A counted message: the count limited to the largest signed 64-bit value,
// which also picks the plural form.
std::string counted(std::string_view key, std::uint64_t count)
{
    // The message prints a signed %lld, so a larger unsigned count would otherwise show as
    // negative.
    const std::int64_t shown = Support::Numbers::clampToInt64(count);
    return formattedPlural(key, static_cast<std::uint64_t>(shown), {shown});
}

// Appends a counted finding when its rule says more than `healthy`.
void addCounted(std::vector<Finding>& findings, Verdict verdict, std::string_view key, std::uint64_t count, Signal signal)
{
    if (verdict == Verdict::healthy) return;
    findings.push_back({verdict, counted(key, count), signal});
}

} // namespace

// Starts from the life left, or 100 when it is unknown, then applies deductions and ceilings in
// turn. The order matters, since a deduction after a ceiling still counts: life 90 with 20
// reallocated sectors gives 80, pending sectors above the noise level cap it at 50, and a spin
// retry takes it to 40.
int score(const ATAReadings& r)
{
    double base = r.life ? static_cast<double>(*r.life) : 100.0;
    // Life and spare are not added up; the lower one is the start, so life 80 with spare 60 begins
    // at 60.
    if (r.spare && *r.spare < base && *r.spare < 100) base = *r.spare;
    // Half a point per sector, reaching the limit of 30 at 60 sectors.
    if (r.reallocated) base -= std::min(0.5 * static_cast<double>(*r.reallocated), 30.0);
    if (r.reportedUncorrectable && *r.reportedUncorrectable > 0) {
        // The first error costs 11 points and the limit of 30 is reached at 20 errors; zero errors
        // cost nothing.
        base -= std::min(static_cast<double>(*r.reportedUncorrectable) + 10.0, 30.0);
    }
    // Counts up to the drive family's noise level are ignored. This is a ceiling, so a score
    // already below 50 is left as it is.
    if (r.pending && *r.pending > r.family.pendingNoise) base = std::min(base, 50.0);
    if (r.offlineUncorrectable && *r.offlineUncorrectable > 0) base = std::min(base, 30.0);
    if (r.spinRetries && *r.spinRetries > 0) base -= 10;
    const bool spareFailed = r.spare && spare(*r.spare, r.spareThreshold, false) == Verdict::failed;
    // Comes after the deductions, so a failing attribute or failed spare leaves at most 20 however
    // good the other figures are.
    if (r.anyFailingNow || spareFailed) base = std::min(base, 20.0);
    // The deductions can add up to 70 and push a low start below zero, hence the clamp. Halves
    // round up here: one reallocated sector on a base of 100 gives 99.5, shown as 100.
    return static_cast<int>(Support::Numbers::roundHalfAwayFromZero(std::clamp(base, 0.0, 100.0)));
}

// Scores a bare attribute table, with no firmware, solid-state flag or size to go by. The caller's
// life replaces whatever the readings worked out, even when it is absent, and the score then
// starts from 100.
int score(const std::vector<ATAAttribute>& attributes, std::optional<int> life, std::string_view model)
{
    ATAReadings readings(attributes, model, std::nullopt, std::nullopt, 0);
    readings.life = life;
    return score(readings);
}

// Works in a fixed sequence: identity, readings, findings, score, forecast, then the report.
// IDENTIFY data and the self-test log may both be missing; the parts that depend on them are then
// left out or taken from the drive.
HealthReport evaluate(const std::optional<ATAIdentity>& ata, const std::vector<ATAAttribute>& attributes,
                      const Drive& drive, std::string source, const std::vector<SelfTest::Entry>& selfTests)
{
    // Identity: IDENTIFY data wins, even an empty model; the rotation rate
    // says solid-state when reported, else the drive's own flag stands.
    std::string model = ata ? ata->model : drive.model;
    std::optional<std::string> firmware = ata ? std::optional<std::string>(ata->firmware) : std::nullopt;
    std::optional<bool> solidState = drive.isSolidState;
    // A rate of 1 is the ATA code for a medium that does not rotate, so 7200 gives false.
    if (ata && ata->rotationRate) solidState = *ata->rotationRate == 1;

    const ATAReadings readings(attributes, model,
                               firmware ? std::optional<std::string_view>(*firmware) : std::nullopt, solidState,
                               drive.sizeBytes);
    const auto latest = latestFinished(selfTests);

    std::vector<Finding> findings;

    if (latest) {
        // A finding needs both a failure sentence for the outcome and a rule that says more than
        // healthy; the bad sector is added only when the log gives its address.
        if (const auto sentence = SelfTest::failureSentence(latest->outcome)) {
            const Verdict verdict = selfTest(latest);
            if (verdict != Verdict::healthy) {
                std::string message = latest->failingLBA
                                          ? formatted("%@ First bad sector: %@.", {*sentence, LocalFormat::count(*latest->failingLBA)})
                                          : *sentence;
                findings.push_back({verdict, std::move(message), Signal::selfTest});
            }
        }
    }
    // A reading the drive does not report is skipped here and below, so it yields no finding at
    // all; one that is reported but harmless is dropped inside addCounted.
    if (readings.spinRetries) {
        addCounted(findings, spinRetries(*readings.spinRetries), "The drive needed %lld retries to spin up.",
                   *readings.spinRetries, Signal::drive);
    }
    if (readings.commandTimeouts) {
        addCounted(findings, commandTimeouts(*readings.commandTimeouts),
                   "%lld commands timed out: often the cable or power, sometimes the drive.", *readings.commandTimeouts,
                   Signal::connection);
    }
    // Every attribute past its maker's threshold, duplicates included.
    for (const auto& item : attributes) {
        if (!item.isFailingNow()) continue;
        findings.push_back({attribute(item),
                            formatted("%@ is past the manufacturer's failure threshold (%@ ≤ %@).",
                                      {item.name(), LocalFormat::count(item.value), LocalFormat::count(item.threshold)}),
                            Signal::drive});
    }
    if (readings.offlineUncorrectable) {
        addCounted(findings, offlineUncorrectable(*readings.offlineUncorrectable),
                   "%lld sectors can't be read (offline uncorrectable).", *readings.offlineUncorrectable, Signal::errors);
    }
    if (readings.pending) {
        // The rule gets the same noise level that the score uses, so a change to it reaches both.
        addCounted(findings, pending(*readings.pending, readings.family.pendingNoise),
                   "%lld sectors are waiting to be remapped (pending).", *readings.pending, Signal::sectors);
    }
    if (readings.reportedUncorrectable) {
        addCounted(findings, reportedUncorrectable(*readings.reportedUncorrectable),
                   "%lld errors the drive couldn't correct.", *readings.reportedUncorrectable, Signal::errors);
    }
    if (readings.reallocated) {
        addCounted(findings, reallocated(*readings.reallocated), "%lld sectors or blocks have been replaced with spares.",
                   *readings.reallocated, Signal::sectors);
    }
    if (readings.life) {
        if (const Verdict verdict = lifeLeft(*readings.life); verdict != Verdict::healthy) {
            findings.push_back({verdict, formatted("About %@ of rated life left.", {LocalFormat::percent(*readings.life)}),
                                Signal::life});
        }
    }
    if (readings.spare) {
        // The message decides whether there is a finding, and the verdict is then worked out from
        // the same spare and threshold.
        if (auto message = spareMessage(*readings.spare, readings.spareThreshold, false)) {
            findings.push_back({spare(*readings.spare, readings.spareThreshold, false), std::move(*message), Signal::spare});
        }
    }
    if (readings.temperatureC) {
        if (const Verdict verdict = ataTemperature(*readings.temperatureC, readings.isSSD); verdict != Verdict::healthy) {
            findings.push_back({verdict, formatted("Running hot: %@.", {LocalFormat::celsius(*readings.temperatureC)}),
                                Signal::temp});
        }
    }
    // A note, not a fault: it counts as judged but never raises the verdict.
    if (readings.crcErrors && *readings.crcErrors > 0) {
        findings.push_back({Verdict::healthy,
                            counted("%lld connection (CRC) errors: usually the cable or enclosure, not the drive.",
                                    *readings.crcErrors),
                            Signal::connection});
    }
    // Said only when IDENTIFY data is there to show it; without that data the SMART switch is not
    // mentioned.
    if (ata && !ata->smartEnabled) {
        findings.push_back({Verdict::unknown, text("SMART is turned off on this drive."), std::nullopt});
    }
    if (attributes.empty()) {
        findings.push_back({Verdict::unknown, text("The drive returned no SMART attributes."), std::nullopt});
    }

    std::optional<int> reportScore;
    // An empty table would score 100 for want of anything to deduct, so it gets no score instead.
    if (!attributes.empty()) reportScore = score(readings);
    // A failed self-test caps the score at 20 and supplies one where there was none: 85 becomes
    // 20, 12 stays 12, and an absent score becomes 20.
    if (latest && SelfTest::failed(latest->outcome)) reportScore = std::min(reportScore.value_or(20), 20);

    std::optional<LifeForecast> forecast;
    if (readings.life && readings.writtenBytes && readings.powerOnHours) {
        // The forecast takes life used, not life left, so 93 left is passed as 7. It needs life,
        // bytes written and power-on hours together; if one is missing there is no forecast.
        forecast = LifeForecast::bootstrap(100 - static_cast<std::int64_t>(*readings.life), *readings.writtenBytes,
                                           *readings.powerOnHours, drive.sizeBytes);
    }

    // source, model, firmware and findings are moved into the report here, so they must not be
    // read after this call. Score and forecast are worked out beforehand and set below.
    HealthReport report(drive, std::move(source), std::move(model),
                        ata ? std::optional<std::string>(ata->serial) : std::nullopt, std::move(firmware), readings.isSSD,
                        readings.life, readings.temperatureC, readings.powerOnHours, readings.writtenBytes,
                        std::move(findings), attributes);
    report.score = reportScore;
    report.forecast = forecast;
    // The whole log is kept, running tests included, although only the latest finished one was
    // judged.
    report.selfTests = selfTests;
    report.ata = readings;
    report.sataLink = ata ? ata->sataLink : std::nullopt;
    return report;
}

} // namespace DriveKit::HealthRules
