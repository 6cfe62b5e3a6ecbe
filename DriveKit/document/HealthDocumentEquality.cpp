/*
 * Decides whether two documents hold the same content, record by record. The operator for the
 * whole document reaches the record operators directly or through std::vector and std::optional,
 * and these send their texts through the same overloads and compare the other members with ==. The
 * comparisons are written out by hand, so a field added to a record is ignored until it is added
 * here too.
 */
#include "DriveKit/document/HealthDocument.h"

#include "DriveKit/document/UnicodeText.h"

#include <algorithm>

// Equality of documents and their records: every member takes part. Texts
// compare by canonical equivalence, floating values by value (NaN equals
// nothing, 0 equals −0), dates as exact instants.
namespace DriveKit {

namespace {

// An é stored as one code point equals an e followed by a combining accent, which std::string's
// own == would deny because the bytes differ.
bool same(const std::string& a, const std::string& b) { return UnicodeText::canonicallyEqual(a, b); }

bool same(const std::optional<std::string>& a, const std::optional<std::string>& b)
{
    // At least one side is absent here, so equal presence means that both are. An absent text
    // differs from an empty one.
    if (!a || !b) return a.has_value() == b.has_value();
    return same(*a, *b);
}

bool same(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    // Giving both ends makes lists of different length unequal, even when one begins with the
    // other. Order counts. The lambda is needed because same is overloaded and cannot be passed by
    // name alone.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const std::string& x, const std::string& y) { return same(x, y); });
}

} // namespace

bool operator==(const HealthDocument::Generator& a, const HealthDocument::Generator& b)
{
    return same(a.name, b.name) && same(a.version, b.version);
}

// The same drive exported once with its full serial and once with the masked one gives unequal
// records, since serialMasked differs.
bool operator==(const HealthDocument::DriveInfo& a, const HealthDocument::DriveInfo& b)
{
    return same(a.name, b.name) && same(a.model, b.model) && same(a.device, b.device) && a.kind == b.kind &&
           a.capacityBytes == b.capacityBytes && same(a.firmware, b.firmware) && same(a.connection, b.connection) &&
           same(a.link, b.link) && a.linkCeilingMBps == b.linkCeilingMBps && a.transferMode == b.transferMode &&
           same(a.serial, b.serial) && a.serialMasked == b.serialMasked && same(a.volumes, b.volumes);
}

bool operator==(const HealthDocument::Forecast& a, const HealthDocument::Forecast& b)
{
    return a.lowYears == b.lowYears && a.highYears == b.highYears && same(a.confidence, b.confidence) &&
           same(a.text, b.text);
}

bool operator==(const HealthDocument::Health& a, const HealthDocument::Health& b)
{
    return a.tier == b.tier && a.score == b.score && same(a.title, b.title) && same(a.line, b.line) &&
           same(a.findings, b.findings) && a.forecast == b.forecast && a.readOnly == b.readOnly;
}

// An absent figure differs from a 0: a drive with no error count is not equal to one that reports
// no errors.
bool operator==(const HealthDocument::Figures& a, const HealthDocument::Figures& b)
{
    return a.lifeUsedPercent == b.lifeUsedPercent && a.lifeLeftPercent == b.lifeLeftPercent &&
           a.dataWrittenBytes == b.dataWrittenBytes && a.powerOnHours == b.powerOnHours &&
           a.temperatureC == b.temperatureC && a.sparePercent == b.sparePercent && a.dataErrors == b.dataErrors &&
           a.unsafeShutdowns == b.unsafeShutdowns;
}

bool operator==(const HealthDocument::Indicator& a, const HealthDocument::Indicator& b)
{
    return same(a.label, b.label) && same(a.value, b.value) && a.status == b.status && a.percent == b.percent;
}

bool operator==(const HealthDocument::SelfTestRun& a, const HealthDocument::SelfTestRun& b)
{
    return same(a.kind, b.kind) && same(a.outcome, b.outcome) && a.failed == b.failed &&
           a.powerOnHours == b.powerOnHours && a.failingLBA == b.failingLBA;
}

// The speeds are compared exactly, without a tolerance. That still holds across a JSON round trip,
// because nlohmann::json writes enough digits to read the same double back.
bool operator==(const HealthDocument::Benchmark& a, const HealthDocument::Benchmark& b)
{
    return a.date == b.date && a.runs == b.runs && a.sequentialReadMBps == b.sequentialReadMBps &&
           a.sequentialWriteMBps == b.sequentialWriteMBps && a.randomReadMBps == b.randomReadMBps &&
           a.randomWriteMBps == b.randomWriteMBps && same(a.link, b.link) && a.linkCeilingMBps == b.linkCeilingMBps &&
           a.spreadPercent == b.spreadPercent;
}

bool operator==(const HealthDocument::Scan& a, const HealthDocument::Scan& b)
{
    return a.date == b.date && a.mode == b.mode && a.finished == b.finished && same(a.stopped, b.stopped) &&
           a.bytesRead == b.bytesRead && a.plannedBytes == b.plannedBytes && a.seconds == b.seconds &&
           a.averageMBps == b.averageMBps && a.slowReads == b.slowReads && a.unreadableReads == b.unreadableReads &&
           a.unreadableBlocks == b.unreadableBlocks && a.blockSize == b.blockSize;
}

bool operator==(const HealthDocument::Reading& a, const HealthDocument::Reading& b)
{
    return a.method == b.method && same(a.description, b.description);
}

// generatedAt takes part, so two documents built from one reading at different moments are
// unequal. std::vector and std::optional find the record operators by argument-dependent lookup,
// which is why those stand in DriveKit and not in the unnamed namespace.
bool operator==(const HealthDocument& a, const HealthDocument& b)
{
    return a.schemaVersion == b.schemaVersion && a.generator == b.generator && a.generatedAt == b.generatedAt &&
           a.checkedAt == b.checkedAt && a.drive == b.drive && a.health == b.health && a.figures == b.figures &&
           a.indicators == b.indicators && a.smartStatus == b.smartStatus && a.selfTests == b.selfTests &&
           a.benchmark == b.benchmark && a.surfaceScan == b.surfaceScan && a.reading == b.reading;
}

} // namespace DriveKit
