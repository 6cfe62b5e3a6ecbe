/*
 * Turns a drive's summary and the share context into a health document, and that document into
 * JSON text. The reading method is settled first, because it decides whether a check date is given
 * and under which conditions the model is named. Health, figures, indicators and self-tests
 * follow, then the benchmark and surface scan when the context holds them. The functions keep no
 * state between calls, and for the file text only a failed encoding gives none.
 */
#include "Pelloran/rules/sharemodel/HealthReportJson.h"

#include "DriveKit/document/DocumentWording.h"
#include "Pelloran/rules/benchmark/BenchVerdict.h"
#include "Pelloran/rules/model/KeptWords.h"
#include "Pelloran/rules/sharemodel/ReportPlan.h"
#include "Pelloran/rules/sharemodel/SerialText.h"
#include "Support/ScriptText.h"

#include <charconv>

namespace Pelloran::HealthReportJson {

using DriveKit::HealthDocument;
using Method = HealthDocument::Reading::Method;

// A limited drive gives none at once only when it has neither findings nor indicators; with either
// one its kind still decides. So a limited USB drive with one finding and no live health gives
// ataSMARTHandOver, and without the finding none.
Method readingMethod(const DriveSummary& drive)
{
    if (drive.tier == Tier::limited && drive.findings.empty() && drive.insight.indicators.empty()) return Method::none;
    switch (drive.kind) {
    case DriveSummary::Kind::internalSSD:
    case DriveSummary::Kind::thunderbolt: return Method::nvmeSMART;
    case DriveSummary::Kind::usb: return drive.liveUSBHealth ? Method::ataSMARTLive : Method::ataSMARTHandOver;
    default: return Method::none;
    }
}

std::optional<std::string> firmwareText(const DriveSummary& drive)
{
    const auto* row = DriveSummary::Field::first("Firmware", drive.insight.general);
    // An empty value counts as a missing row, so the document never carries an empty firmware
    // text.
    if (!row || row->value.empty()) return std::nullopt;
    return row->value;
}

std::optional<std::uint64_t> plainUnsigned(const std::string& value)
{
    std::string_view digits = value;
    // std::from_chars takes no plus sign, so one is removed first: "+42" gives 42, while "++42"
    // and "-1" give none.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The whole text must be used up: "1,204" stops at the comma and gives none instead of 1. A
    // number past 64 bits sets the error and gives none too.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return number;
}

HealthDocument makeHealthDocument(const DriveSummary& drive, const ShareContext& context)
{
    // Everything below reads the context narrowed to this drive; the one passed in is not used
    // again.
    const ShareContext own = context.forDrive(drive);
    const Method method = readingMethod(drive);
    const auto kind = drive.kind;
    const auto serial = SerialText::maskedSerial(SerialText::serialNumber(drive), own.fullSerial);

    std::optional<std::string> model;
    if (!drive.model.empty()) {
        // With a reading method a non-empty model is given as it is. Without one it must be
        // neither hidden nor a text that KeptWords says names no drive.
        if (method != Method::none || (!drive.modelHidden && !KeptWords::namesNoDrive(drive.model))) model = drive.model;
    }

    HealthDocument document;
    document.schemaVersion = 1;
    document.generator = {"Pelloran", own.version.text()};
    document.generatedAt = own.generated;
    if (method != Method::none) document.checkedAt = own.lastCheck();
    // The flag after the serial tells whether it is masked: none without a serial, otherwise true
    // unless the full serial was asked for.
    document.drive = HealthDocument::DriveInfo::make(
        drive.name, model, "/dev/" + drive.bsdName, kind, drive.isInsideComputer(), drive.capacityBytes, firmwareText(drive), drive.link,
        drive.ceilingMBps, drive.transferMode, serial, serial ? std::optional<bool>(!own.fullSerial) : std::nullopt,
        ReportPlan::volumeNames(drive));

    HealthDocument::Health& health = document.health;
    health.tier = drive.tier;
    health.score = drive.score;
    health.readOnly = drive.readOnly.value_or(false);
    // The title is worded from the tier and the read-only state, so both must be set before it. An
    // unknown read-only state counts as false.
    health.title = DriveKit::DocumentWording::title(health.tier, kind, health.readOnly);
    health.line = drive.tier == Tier::limited
                      ? DriveKit::DocumentWording::limitedReason(kind, drive.usbNVMeBridge.value_or(false))
                      : drive.line;
    health.findings = drive.findings;
    if (drive.forecast) health.forecast = HealthDocument::Forecast::from(*drive.forecast);

    HealthDocument::Figures& figures = document.figures;
    figures.lifeUsedPercent = drive.lifeUsed;
    figures.lifeLeftPercent = drive.lifeLeft;
    figures.dataWrittenBytes = drive.dataWrittenBytes;
    figures.powerOnHours = drive.powerOnHours;
    figures.temperatureC = drive.temperatureC;
    figures.sparePercent = drive.spare;
    figures.dataErrors = drive.dataErrors;
    // The summary gives this count only as a row of text. A value that is not a plain number
    // leaves the figure unset, not zero.
    if (const auto* row = DriveSummary::Field::first("Unsafe shutdowns", drive.healthLog)) {
        figures.unsafeShutdowns = plainUnsigned(row->value);
    }

    for (const auto& indicator : drive.insight.indicators) {
        document.indicators.push_back(HealthDocument::Indicator{indicator.label, indicator.value, indicator.status,
                                                                indicator.health});
    }
    document.smartStatus = drive.smartStatus;
    for (const auto& entry : drive.selfTests) document.selfTests.push_back(HealthDocument::SelfTestRun::from(entry));

    if (own.benchmark) {
        const SavedBenchmark& saved = *own.benchmark;
        const BenchVerdict verdict(saved.runs, saved.ceilingMBps, saved.link, saved.date);
        // A saved benchmark that yields no verdict is left out of the document altogether.
        if (verdict.level != BenchVerdict::Level::none) {
            std::optional<std::int64_t> spread;
            if (const auto percent = saved.runs.spread()) spread = *percent;
            document.benchmark = HealthDocument::Benchmark::make(
                saved.date, 3, saved.runs.average(BenchTest::sequentialRead), saved.runs.average(BenchTest::sequentialWrite),
                saved.runs.average(BenchTest::randomRead), saved.runs.average(BenchTest::randomWrite), saved.link,
                saved.ceilingMBps, spread);
        }
    }
    if (own.scan) document.surfaceScan = HealthDocument::Scan::from(own.scan->date, own.scan->result);
    document.reading.method = method;
    document.reading.description = drive.readSource;
    return document;
}

std::optional<std::string> fileText(const DriveSummary& drive, const ShareContext& context)
{
    auto json = makeHealthDocument(drive, context).json();
    if (!json.ok()) return std::nullopt;
    return Support::ScriptText::withoutDirectionMarks(std::string_view(json.value()));
}

} // namespace Pelloran::HealthReportJson
