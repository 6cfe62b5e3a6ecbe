/*
 * Turns results of discovery, forecasts, self-tests, benchmarks and surface scans into the plain
 * values a health document holds, and translates its enumerations to words and back. The words
 * written by the `text` overloads are the same ones the reading functions compare against, so both
 * directions stay in step. The factory functions derive some fields, such as the connection word,
 * and round measured numbers on the way in, so a document's parts are best built through them.
 */
#include "DriveKit/document/HealthDocument.h"

#include "DriveKit/model/Connection.h"
#include "DriveKit/scan/StoppedReason.h"
#include "DriveKit/smart/SelfTestOutcomeName.h"
#include "Support/Numbers.h"

#include <algorithm>
#include <utility>

namespace DriveKit {

namespace {

// The enumeration case whose text is exactly `text` (case-sensitive).
template <class Enum, std::size_t count>
std::optional<Enum> caseOf(std::string_view text, const std::array<Enum, count>& all)
{
    // Reading back goes through the same `text` that writes, so no second table of words is
    // needed. A case that is absent from `all` could be written but not read, so a new case must
    // be added to its list as well.
    for (const Enum value : all) {
        if (HealthDocument::text(value) == text) return value;
    }
    return std::nullopt;
}

} // namespace

std::string_view HealthDocument::text(Tier tier) { return tierRawValue(tier); }

std::string_view HealthDocument::text(DriveKind kind) { return driveKindRawValue(kind); }

std::string_view HealthDocument::text(Indicator::Status status)
{
    // These words are the document's format, not display text: changing one makes statusFromText
    // refuse documents that hold the old word.
    switch (status) {
    case Indicator::Status::info: return "info";
    case Indicator::Status::ok: return "ok";
    case Indicator::Status::watch: return "watch";
    case Indicator::Status::warning: return "warning";
    case Indicator::Status::failing: return "failing";
    }
    // A value outside the enumeration gets the mildest word, so the text is never empty.
    return "info";
}

std::string_view HealthDocument::text(Reading::Method method)
{
    switch (method) {
    case Reading::Method::nvmeSMART: return "nvmeSMART";
    case Reading::Method::ataSMARTLive: return "ataSMARTLive";
    case Reading::Method::ataSMARTHandOver: return "ataSMARTHandOver";
    case Reading::Method::none: return "none";
    }
    // Such a value claims no reading at all rather than a wrong method.
    return "none";
}

// Unlike the writing direction, reading has no fallback case: an unknown word, or a known one in
// other capitals, gives nothing, and the caller must decide what that means. The three readers
// below behave the same way.
std::optional<HealthDocument::Tier> HealthDocument::tierFromText(std::string_view text) { return caseOf(text, allTiers); }

std::optional<HealthDocument::DriveKind> HealthDocument::driveKindFromText(std::string_view text)
{
    return caseOf(text, allDriveKinds);
}

std::optional<HealthDocument::Indicator::Status> HealthDocument::statusFromText(std::string_view text)
{
    return caseOf(text, Indicator::allStatuses);
}

std::optional<HealthDocument::Reading::Method> HealthDocument::methodFromText(std::string_view text)
{
    return caseOf(text, Reading::allMethods);
}

HealthDocument::Tier HealthDocument::tier(Verdict verdict) { return tierOf(verdict); }

HealthDocument::DriveInfo HealthDocument::DriveInfo::make(
    std::string name, std::optional<std::string> model, std::string device, DriveKind kind, bool insideComputer,
    std::int64_t capacityBytes,
    std::optional<std::string> firmware, std::optional<std::string> link, std::optional<std::int64_t> linkCeilingMBps,
    std::optional<TransferMode> transferMode, std::optional<std::string> serial, std::optional<bool> serialMasked,
    std::vector<std::string> volumes)
{
    DriveInfo info;
    info.name = std::move(name);
    info.model = std::move(model);
    info.device = std::move(device);
    info.kind = kind;
    info.capacityBytes = capacityBytes;
    info.firmware = std::move(firmware);
    // The connection is worked out here from the kind and `insideComputer` instead of being passed
    // in, so it can't contradict them. `insideComputer` itself is not stored.
    info.connection = std::string(connectionWord(connectionOf(kind, insideComputer)));
    info.link = std::move(link);
    info.linkCeilingMBps = linkCeilingMBps;
    info.transferMode = std::move(transferMode);
    info.serial = std::move(serial);
    info.serialMasked = serialMasked;
    info.volumes = std::move(volumes);
    return info;
}

HealthDocument::Forecast HealthDocument::Forecast::from(const LifeForecast& forecast)
{
    Forecast result;
    result.lowYears = Support::Numbers::roundedTo(forecast.lowYears, 100);
    result.highYears = Support::Numbers::roundedTo(forecast.highYears, 100);
    result.confidence = std::string(forecastConfidenceRawValue(forecast.confidence));
    // The text comes from the forecast itself, not from the rounded years above, so rounding them
    // doesn't change its wording.
    result.text = forecast.text();
    return result;
}

// Keeps the kind and outcome as words, so a document can be read without the drive's codes. A kind
// of 0x82 is an extended test in captive mode: 0x82 & 0x7F is 2, hence "extended". Whether the run
// failed is judged from the entry's outcome code, not from the word made of it.
HealthDocument::SelfTestRun HealthDocument::SelfTestRun::from(const SelfTest::Entry& entry)
{
    SelfTestRun run;
    // A test run in captive mode (bit 7) counts as its kind.
    switch (entry.kind & 0x7F) {
    case 1: run.kind = "short"; break;
    case 2: run.kind = "extended"; break;
    case 3: run.kind = "conveyance"; break;
    case 4: run.kind = "selective"; break;
    default: run.kind = "other"; break;
    }
    run.outcome = std::string(SelfTest::outcomeName(entry.outcome));
    run.failed = SelfTest::failed(entry.outcome);
    run.powerOnHours = entry.powerOnHours;
    run.failingLBA = entry.failingLBA;
    return run;
}

// Goes back from the stored word to the outcome to find its label. A word that names no known
// outcome is returned as it stands, so an unfamiliar document still shows something.
std::string HealthDocument::SelfTestRun::outcomeLabel() const
{
    if (const auto named = SelfTest::outcomeNamed(outcome)) return SelfTest::label(*named);
    return outcome;
}

// The four speeds are rounded alike, which keeps them comparable with each other; the run count,
// link ceiling and spread are whole numbers already and are kept as given.
HealthDocument::Benchmark HealthDocument::Benchmark::make(Support::Date date, std::int64_t runs,
                                                          double sequentialReadMBps, double sequentialWriteMBps,
                                                          double randomReadMBps, double randomWriteMBps,
                                                          std::optional<std::string> link,
                                                          std::optional<std::int64_t> linkCeilingMBps,
                                                          std::optional<std::int64_t> spreadPercent)
{
    Benchmark benchmark;
    benchmark.date = date;
    benchmark.runs = runs;
    benchmark.sequentialReadMBps = Support::Numbers::roundedTo(sequentialReadMBps, 10);
    benchmark.sequentialWriteMBps = Support::Numbers::roundedTo(sequentialWriteMBps, 10);
    benchmark.randomReadMBps = Support::Numbers::roundedTo(randomReadMBps, 10);
    benchmark.randomWriteMBps = Support::Numbers::roundedTo(randomWriteMBps, 10);
    benchmark.link = std::move(link);
    benchmark.linkCeilingMBps = linkCeilingMBps;
    benchmark.spreadPercent = spreadPercent;
    return benchmark;
}

// Finished and stopped are both taken from the same result, so they describe one run. The bytes
// read are kept beside the bytes planned, which lets a reader see how far a scan that stopped
// early had come. The date comes from the caller.
HealthDocument::Scan HealthDocument::Scan::from(Support::Date date, const SurfaceScan::Result& result)
{
    Scan scan;
    scan.date = date;
    scan.mode = result.mode;
    scan.finished = result.finished();
    scan.stopped = SurfaceScan::stoppedReason(result);
    scan.bytesRead = result.bytesRead;
    scan.plannedBytes = result.plannedBytes();
    scan.seconds = Support::Numbers::roundedTo(result.seconds, 10);
    // Without elapsed time the speed is 0; a tiny time gives the largest number, never an infinity.
    scan.averageMBps = Support::Numbers::roundedTo(result.averageMBps(), 10);
    scan.slowReads = result.slowReads;
    // The count and the blocks themselves are stored as separate fields, so code that changes one
    // must keep the other in line.
    scan.unreadableReads = result.unreadableCount();
    scan.unreadableBlocks = result.unreadable;
    scan.blockSize = result.blockSize;
    return scan;
}

} // namespace DriveKit
