/*
 * Turns a drive and what was read from it into the sections of a health document. The Source
 * factories pair the drive with the evidence at hand (a report, an NVMe log, both or neither) and
 * tag it with the reading method. make then settles the tier first, because the title and the
 * sentence depend on it, and fills the other sections from the same source. Life used, spare,
 * error counts and the rated rows come from the NVMe log when there is one, otherwise from the
 * report. make sets neither the benchmark nor the surface scan, so both are absent in what it
 * returns.
 */
#include "DriveKit/document/DocumentWording.h"
#include "DriveKit/document/HealthDocument.h"
#include "DriveKit/document/HealthDocumentSource.h"
#include "DriveKit/document/SerialMask.h"
#include "DriveKit/discovery/DriveNaming.h"
#include "DriveKit/health/HealthRules.h"
#include "DriveKit/text/DriveKitText.h"
#include "DriveKit/usb/Bridge.h"
#include "Support/Numbers.h"

#include <utility>

// One reading of a drive made into a whole health document. Every field comes
// from a fixed place; whatever the reading lacks is left absent, never guessed.
namespace DriveKit {

namespace {

using Source = HealthDocument::Source;

// An absent value stays absent, so a missing score or temperature never turns into a 0.
std::optional<std::int64_t> widened(std::optional<int> value)
{
    if (!value) return std::nullopt;
    return static_cast<std::int64_t>(*value);
}

// The share of rated life used: the NVMe log's own figure, else what the
// report's life left implies.
std::optional<std::int64_t> lifeUsed(const Source& source)
{
    // NVMe lets this figure pass 100 on a drive worn beyond its rating; it is handed on unclamped,
    // so used and left need not add up to 100.
    if (source.nvme) return static_cast<std::int64_t>(source.nvme->percentageUsed);
    // A life left of 93 gives 7 used.
    if (source.report && source.report->lifeRemainingPercent) return 100 - std::int64_t{*source.report->lifeRemainingPercent};
    return std::nullopt;
}

// A drive without USB data answers false before its ids are looked at. make uses the answer only
// to word why the health is limited.
bool behindNVMeBridge(const Drive& drive)
{
    return drive.usb && Bridge::identify(drive.usb->vendorID, drive.usb->productID).kind == Bridge::Kind::nvme;
}

// The share used is passed in rather than worked out again, so the figures and the health sentence
// state the same number.
HealthDocument::Figures figuresOf(const Source& source, std::optional<std::int64_t> used)
{
    HealthDocument::Figures figures;
    figures.lifeUsedPercent = used;
    if (const auto& report = source.report) {
        figures.lifeLeftPercent = widened(report->lifeRemainingPercent);
        figures.dataWrittenBytes = report->dataWrittenBytes;
        figures.powerOnHours = report->powerOnHours;
        figures.temperatureC = widened(report->temperatureC);
    }
    // The ATA readings are consulted only without a log. They supply no count of unsafe shutdowns
    // here, so that figure stays absent for ATA drives.
    if (const auto& log = source.nvme) {
        figures.sparePercent = log->availableSpare;
        figures.dataErrors = log->mediaErrors;
        figures.unsafeShutdowns = log->unsafeShutdowns;
    } else if (source.report && source.report->ata) {
        const ATAReadings& ata = *source.report->ata;
        figures.sparePercent = widened(ata.spare);
        // One counter is enough: 3 and absent gives 3. With both absent the figure is left out,
        // since a 0 would claim that errors were counted and none found. The sum saturates, so
        // huge counters cannot wrap round to a small one.
        if (ata.offlineUncorrectable || ata.reportedUncorrectable) {
            figures.dataErrors = Support::Numbers::saturatingAdd(ata.offlineUncorrectable.value_or(0),
                                                                 ata.reportedUncorrectable.value_or(0));
        }
    }
    return figures;
}

} // namespace

// Keeps the raw log beside the evaluated report, because figuresOf and the indicator rows read the
// log itself. The SMART status is derived from the log's critical warning, so the caller passes
// none.
Source Source::nvmeReading(const NVMeHealth& health, const Drive& drive)
{
    return Source{drive, HealthRules::evaluate(health, drive), health, Reading::Method::nvmeSMART,
                  smartStatusFromCriticalWarning(health.criticalWarning)};
}

Source Source::ataLive(const std::vector<ATAAttribute>& attributes, const std::vector<SelfTest::Entry>& selfTests,
                       const Drive& drive, SMARTStatus smartStatus, const std::optional<SATALink>& sataLink)
{
    HealthReport report = HealthRules::evaluate(
        std::nullopt, attributes, drive,
        fixedText("ATA SMART through macOS's own USB storage driver, read live without unmounting anything."), selfTests);
    // Attached after the evaluation, which is therefore not given the link; make hands it to
    // TransferMode.
    report.sataLink = sataLink;
    return Source{drive, std::move(report), std::nullopt, Reading::Method::ataSMARTLive, smartStatus};
}

// The report arrives already evaluated and is kept as it is.
Source Source::handOver(const HealthReport& report, const Drive& drive, SMARTStatus smartStatus)
{
    return Source{drive, report, std::nullopt, Reading::Method::ataSMARTHandOver, smartStatus};
}

// Without a report make settles on the limited tier and leaves out the score, the check time, the
// findings and the self-tests.
Source Source::unread(const Drive& drive, SMARTStatus smartStatus)
{
    return Source{drive, std::nullopt, std::nullopt, Reading::Method::none, smartStatus};
}

HealthDocument HealthDocument::make(const Source& source, Generator generator, Support::Date generatedAt,
                                    bool fullSerial, const Platform::MountConventions& conventions)
{
    const Drive& drive = source.drive;
    const std::optional<HealthReport>& report = source.report;
    const DriveKind kind = DocumentWording::kind(drive.transport);
    // A missing report and an unknown verdict both end as limited, so the single test below covers
    // both.
    const Tier tier = report ? HealthDocument::tier(report->verdict()) : Tier::limited;
    const std::optional<std::int64_t> used = lifeUsed(source);
    const std::optional<std::string> serial = SerialMask::shown(report ? report->serial : std::nullopt, fullSerial);
    const bool readOnly = report && report->isReadOnly;

    std::string line;
    if (tier == Tier::limited) {
        line = DocumentWording::limitedReason(kind, behindNVMeBridge(drive));
    } else {
        line = DocumentWording::line(tier, used, report ? report->forecast : std::nullopt,
                                     report ? report->findings : std::vector<Finding>{});
        if (drive.raid) line += DocumentWording::raidSentence(*drive.raid);
    }

    std::optional<std::string> model;
    // With a report its model is used as it stands, with no fallback to the drive's; without one,
    // the drive's model must first pass hasRealModel.
    if (report) {
        model = report->model;
    } else if (hasRealModel(drive)) {
        model = drive.model;
    }
    std::optional<std::string> firmware;
    // Empty firmware text counts as absent, so no blank value is exported.
    if (report && report->firmware && !report->firmware->empty()) firmware = report->firmware;

    HealthDocument document;
    document.schemaVersion = currentSchemaVersion;
    document.generator = std::move(generator);
    document.generatedAt = generatedAt;
    if (report) document.checkedAt = generatedAt;
    // The link and its ceiling are present or absent together. serialMasked is stated only beside
    // a serial and is then the opposite of fullSerial.
    document.drive = DriveInfo::make(
        shownDriveName(drive, conventions), std::move(model), "/dev/" + drive.bsdName, kind, drive.isInternal,
        drive.sizeBytes, std::move(firmware),
        drive.link ? std::optional<std::string>(drive.link->current) : std::nullopt,
        drive.link ? std::optional<std::int64_t>(drive.link->ceilingMBps) : std::nullopt,
        TransferMode::make(drive, report ? report->sataLink : std::nullopt), serial,
        serial ? std::optional<bool>(!fullSerial) : std::nullopt, DocumentWording::volumeNames(drive));

    document.health.tier = tier;
    if (report) document.health.score = widened(report->score);
    document.health.title = DocumentWording::title(tier, kind, readOnly);
    document.health.line = std::move(line);
    if (report) {
        for (const auto& finding : report->findings) document.health.findings.push_back(finding.message);
        if (report->forecast) document.health.forecast = Forecast::from(*report->forecast);
    }
    document.health.readOnly = readOnly;

    document.figures = figuresOf(source, used);
    if (source.nvme) {
        document.indicators = Indicator::nvme(*source.nvme);
    } else if (report) {
        document.indicators = Indicator::ata(*report);
    }
    document.smartStatus = source.smartStatus;
    if (report) {
        for (const auto& entry : report->selfTests) document.selfTests.push_back(SelfTestRun::from(entry));
    }
    document.reading = Reading{source.method, DocumentWording::readSource(source.method, drive, source.usbHandOverOffered)};
    return document;
}

} // namespace DriveKit
