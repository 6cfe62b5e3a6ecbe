/*
 * Checks the records a health document is made of, from the words for its enumerations to the
 * sections for a forecast, a benchmark and a surface scan. The functions named make and from do
 * the deriving, rounding and bounding, so the tests feed them known figures and compare the stored
 * fields. Sections are plain values: once built, a field keeps what was put there. The last test
 * joins the parts: it sets sections on a minimal document, writes it with json() and expects
 * read() to give back an equal one.
 */
#include "DriveKit/document/HealthDocument.h"
#include "DriveKit/model/Connection.h"

#include "DocumentFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

using namespace DriveKit;
using namespace DocumentFixtures;
using Tier = HealthDocument::Tier;
using DriveKind = HealthDocument::DriveKind;
using Outcome = SelfTest::Outcome;

// Text and value have to be inverses for each listed enumerator. The loops take their cases from
// the library's own lists, so an enumerator added to a list is covered without a change here.
TEST(HealthDocumentRecords, EnumerationTextsMapBothWaysExactly)
{
    for (const auto tier : HealthDocument::allTiers) EXPECT_EQ(HealthDocument::tierFromText(HealthDocument::text(tier)), tier);
    for (const auto kind : HealthDocument::allDriveKinds) {
        EXPECT_EQ(HealthDocument::driveKindFromText(HealthDocument::text(kind)), kind);
    }
    for (const auto status : HealthDocument::Indicator::allStatuses) {
        EXPECT_EQ(HealthDocument::statusFromText(HealthDocument::text(status)), status);
    }
    for (const auto method : HealthDocument::Reading::allMethods) {
        EXPECT_EQ(HealthDocument::methodFromText(HealthDocument::text(method)), method);
    }
    // A round trip would still pass if a word changed in both directions at once, so two spellings
    // are pinned as literals.
    EXPECT_EQ(HealthDocument::text(DriveKind::internalSSD), "internalSSD");
    EXPECT_EQ(HealthDocument::text(HealthDocument::Reading::Method::ataSMARTHandOver), "ataSMARTHandOver");
    // Lookup is exact and has no fallback: a word in the wrong case, an unlisted word or an empty
    // one gives no value. "unknown" is a verdict but not a tier; that verdict is stored as the
    // tier limited.
    EXPECT_FALSE(HealthDocument::tierFromText("unknown"));
    EXPECT_FALSE(HealthDocument::tierFromText("Healthy"));
    EXPECT_FALSE(HealthDocument::driveKindFromText("InternalSSD"));
    EXPECT_FALSE(HealthDocument::statusFromText(""));
}

TEST(HealthDocumentRecords, TierOfAVerdict)
{
    // The names match one to one except for the unknown verdict, which becomes the tier limited.
    const std::vector<std::pair<Verdict, Tier>> cases{
        {Verdict::healthy, Tier::healthy}, {Verdict::watch, Tier::watch},   {Verdict::warning, Tier::warning},
        {Verdict::failing, Tier::failing}, {Verdict::failed, Tier::failed}, {Verdict::unknown, Tier::limited},
    };
    for (const auto& [verdict, tier] : cases) EXPECT_EQ(HealthDocument::tier(verdict), tier);
}

// The word comes from the kind and from whether the drive sits inside the
// computer: a disk inside it of kind `other` (a SATA disk without SMART, a
// virtio or eMMC disk) is Internal, as the pages call it; a card stays a card.
TEST(HealthDocumentRecords, ConnectionWordIsStoredFromTheKind)
{
    const struct {
        DriveKind kind;
        bool inside;
        const char* word;
    } cases[] = {
        {DriveKind::internalSSD, false, "Internal"}, {DriveKind::internalSSD, true, "Internal"},
        {DriveKind::thunderbolt, false, "Thunderbolt"}, {DriveKind::usb, false, "USB"},
        {DriveKind::sdCard, false, "SD card"},       {DriveKind::sdCard, true, "SD card"},
        {DriveKind::other, false, "External"},       {DriveKind::other, true, "Internal"},
    };
    // Only the kind and the inside flag vary, so a wrong word can come from nothing else. The flag
    // changes the word for kind other alone: External when false, Internal when true.
    for (const auto& c : cases) {
        const auto info = HealthDocument::DriveInfo::make("Disk", std::nullopt, "/dev/disk2", c.kind, c.inside, 1,
                                                          std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                          std::nullopt, std::nullopt, {});
        EXPECT_EQ(info.connection, c.word) << driveKindRawValue(c.kind) << (c.inside ? ", inside" : "");
        // The stored word must equal what connectionOf and connectionWord give for the same pair,
        // otherwise a document and a caller of those functions would name one drive differently.
        EXPECT_EQ(DriveKit::connectionWord(DriveKit::connectionOf(c.kind, c.inside)), c.word);
    }
    // Stored, not recomputed: changing the kind afterwards keeps the word.
    auto info = full().drive;
    info.kind = DriveKind::sdCard;
    EXPECT_EQ(info.connection, "USB");
}

// The top bit of the kind byte does not take part in naming the test: 0x82 reads as 0x02,
// extended, and 0x81 as 0x01, short. Codes without a name of their own, such as 0x00, 0x05 and
// 0x7F, become "other".
TEST(HealthDocumentRecords, SelfTestRunsFromLogEntries)
{
    struct Case {
        std::uint8_t kind;
        Outcome outcome;
        std::string kindText;
        std::string outcomeText;
        // True for outcomes that report a fault. A test that was aborted, interrupted, is still
        // running or ended in the unknown outcome is not a failure, while unknownFailure is one.
        bool failed;
    };
    const std::vector<Case> cases{
        {0x01, Outcome::passed, "short", "passed", false},
        {0x82, Outcome::abortedByHost, "extended", "abortedByHost", false}, // captive mode counts as its kind
        {0x03, Outcome::interruptedByReset, "conveyance", "interruptedByReset", false},
        {0x04, Outcome::readFailure, "selective", "readFailure", true},
        {0x00, Outcome::fatalError, "other", "fatalError", true},
        {0x05, Outcome::handlingDamage, "other", "handlingDamage", true},
        {0x7F, Outcome::inProgress, "other", "inProgress", false},
        {0x81, Outcome::unknown, "short", "unknown", false},
        {0x01, Outcome::electricalFailure, "short", "electricalFailure", true},
        {0x01, Outcome::servoFailure, "short", "servoFailure", true},
        {0x01, Outcome::unknownFailure, "short", "unknownFailure", true},
    };
    for (const auto& c : cases) {
        const auto run = HealthDocument::SelfTestRun::from({c.kind, c.outcome, 1234, std::nullopt});
        EXPECT_EQ(run.kind, c.kindText) << c.outcomeText;
        EXPECT_EQ(run.outcome, c.outcomeText);
        EXPECT_EQ(run.failed, c.failed) << c.outcomeText;
        EXPECT_EQ(run.powerOnHours, 1234);
        // The run holds its outcome as text, so outcomeLabel() has to find its way back from that
        // text to the label the enumerator would give.
        EXPECT_EQ(run.outcomeLabel(), SelfTest::label(c.outcome));
    }
    // The failing address is carried over when the log entry has one.
    const auto run = HealthDocument::SelfTestRun::from({0x01, Outcome::readFailure, 7, 0x00ABCDEF});
    EXPECT_EQ(run.failingLBA, 0x00ABCDEFu);

    // A word that names no outcome (from a newer document) is shown as it is.
    HealthDocument::SelfTestRun newer{"short", "thermalFailure", true, 1, std::nullopt};
    EXPECT_EQ(newer.outcomeLabel(), "thermalFailure");
    // Matching is case sensitive: "ReadFailure" is not the stored word readFailure, so it comes
    // back unchanged and not as that outcome's label.
    newer.outcome = "ReadFailure";
    EXPECT_EQ(newer.outcomeLabel(), "ReadFailure");
}

TEST(HealthDocumentRecords, ForecastIsRoundedToTwoDecimalsAndWordedUnrounded)
{
    // 1.125 has an exact binary form, so it is a true half: times 100 it is 112.5, which rounds up
    // to 113 and is stored as 1.13.
    const LifeForecast forecast{1.125, 3.14159, LifeForecast::Confidence::medium, false};
    const auto section = HealthDocument::Forecast::from(forecast);
    EXPECT_EQ(section.lowYears, 1.13);
    EXPECT_EQ(section.highYears, 3.14);
    EXPECT_EQ(section.confidence, "medium");
    // The sentence is made from the unrounded forecast, so rounding the stored years cannot change
    // its wording.
    EXPECT_EQ(section.text, forecast.text());
}

TEST(HealthDocumentRecords, BenchmarkSpeedsAreRoundedToOneDecimal)
{
    // 0.25, 0.75 and -0.25 are exact halves once multiplied by ten: 2.5 goes to 3, 7.5 to 8 and
    // -2.5 to -3, so halves move away from zero on both sides. 1234.56 is an ordinary case and
    // becomes 1234.6.
    const auto benchmark = HealthDocument::Benchmark::make(at("2026-02-27T18:05:12Z"), 3, 1234.56, 0.25, 0.75, -0.25,
                                                           std::string("USB 10 Gb/s"), 1049, 7);
    EXPECT_EQ(benchmark.sequentialReadMBps, 1234.6);
    EXPECT_EQ(benchmark.sequentialWriteMBps, 0.3);
    EXPECT_EQ(benchmark.randomReadMBps, 0.8);
    EXPECT_EQ(benchmark.randomWriteMBps, -0.3);
    EXPECT_EQ(benchmark.linkCeilingMBps, 1049);
    EXPECT_EQ(benchmark.spreadPercent, 7);
    EXPECT_EQ(benchmark.runs, 3);
    EXPECT_EQ(benchmark.link, "USB 10 Gb/s");
}

namespace {

// Describes a disk of 2,000,000 blocks of 512 bytes, 1,024,000,000 bytes in all, which is the
// planned size a full scan must report. Slow reads, bad addresses and the stop reason stay as the
// constructor leaves them, for the test to set.
SurfaceScan::Result scanResult(SurfaceScan::Mode mode, std::int64_t planned, std::int64_t done, std::uint64_t bytes,
                               double seconds)
{
    SurfaceScan::Result result(mode);
    result.totalBlocks = 2'000'000;
    result.blockSize = 512;
    result.readsPlanned = planned;
    result.readsDone = done;
    result.bytesRead = bytes;
    result.seconds = seconds;
    return result;
}

} // namespace

TEST(HealthDocumentRecords, ScanSectionFromAResult)
{
    const Support::Date date = at("2026-02-28T07:00:00Z");

    // 1,000,000,000 bytes in 4 seconds is 250 MB/s, counting a megabyte as 1,000,000 bytes.
    auto result = scanResult(SurfaceScan::Mode::full, 2048, 2048, 1'000'000'000, 4);
    result.slowReads = 6;
    // The addresses are out of order on purpose: the section keeps the order in which they were
    // recorded.
    result.unreadable = {77, 12, 4096};
    result.failedReads = 5;
    auto scan = HealthDocument::Scan::from(date, result);
    EXPECT_EQ(scan.date, date);
    EXPECT_EQ(scan.mode, SurfaceScan::Mode::full);
    EXPECT_TRUE(scan.finished);
    EXPECT_FALSE(scan.stopped);
    EXPECT_EQ(scan.averageMBps, 250);
    EXPECT_EQ(scan.seconds, 4);
    EXPECT_EQ(scan.bytesRead, 1'000'000'000u);
    EXPECT_EQ(scan.plannedBytes, 1'024'000'000u); // every block of a full scan
    EXPECT_EQ(scan.slowReads, 6);
    EXPECT_EQ(scan.unreadableReads, 5); // more failed reads than recorded addresses
    EXPECT_EQ(scan.unreadableBlocks, (std::vector<std::uint64_t>{77, 12, 4096}));
    EXPECT_EQ(scan.blockSize, 512);

    // With no failed reads counted, the three recorded addresses still give a figure of 3, so the
    // count does not contradict the list beside it.
    result.failedReads = 0;
    EXPECT_EQ(HealthDocument::Scan::from(date, result).unreadableReads, 3);

    // Nothing planned is never finished; no time gives no speed, never a division by zero.
    result = scanResult(SurfaceScan::Mode::quick, 0, 5, 4096, 0);
    result.stopped = "The drive stopped answering.";
    scan = HealthDocument::Scan::from(date, result);
    // Five reads done against none planned would satisfy a bare comparison of done with planned,
    // yet the scan must not count as finished.
    EXPECT_FALSE(scan.finished);
    EXPECT_EQ(scan.seconds, 0);
    EXPECT_EQ(scan.averageMBps, 0);
    EXPECT_EQ(scan.stopped, "The drive stopped answering.");
    EXPECT_EQ(scan.plannedBytes, 0u); // a quick scan that planned no reads set out to read nothing

    // Seconds to one decimal, halves away from zero; a quick scan plans its chunks.
    scan = HealthDocument::Scan::from(date, scanResult(SurfaceScan::Mode::quick, 10, 3, 1'500'000, 0.25));
    EXPECT_EQ(scan.seconds, 0.3);
    // The speed uses the unrounded time: 1,500,000 bytes in 0.25 s is 6 MB/s, while the stored 0.3
    // s would give 5.
    EXPECT_EQ(scan.averageMBps, 6);
    // A chunk is 524,288 bytes, which is 1,024 blocks of 512. The plan counts all ten chunks
    // although three were read.
    EXPECT_EQ(scan.plannedBytes, 10u * 524'288u);
    EXPECT_EQ(HealthDocument::Scan::from(date, scanResult(SurfaceScan::Mode::quick, 10, 3, 0, 0.75)).seconds, 0.8);
}

TEST(HealthDocumentRecords, ExtremeButFiniteFiguresStayFiniteAndTheDocumentWritesAndReadsBack)
{
    constexpr double largest = std::numeric_limits<double>::max();
    // The smallest positive double: dividing an ordinary byte count by it overflows to infinity,
    // so it tests the bound on the speed.
    constexpr double tiny = std::numeric_limits<double>::denorm_min();
    const Support::Date date = at("2026-02-28T07:00:00Z");
    struct Case {
        const char* name;
        double years;
        double speed;
        std::uint64_t bytesRead;
        double seconds;
    };
    // Multiplying by 100 to round the years takes largest / 50 to twice the largest double, and
    // multiplying by 10 does the same to largest / 5. In that row the full 64-bit byte count over
    // 1e-300 seconds overflows the speed as well.
    const Case cases[] = {
        {"the largest numbers", largest, largest, 1'000'000'000, largest},
        {"their negatives", -largest, -largest, 0, 1},
        {"a tiny scan time", 1, 1, 1'000'000'000, tiny},
        {"times past the largest number once scaled", largest / 50, largest / 5, ~std::uint64_t{0}, 1e-300},
        {"infinite figures", std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 1,
         std::numeric_limits<double>::infinity()},
        {"figures that are not numbers", std::nan(""), std::nan(""), 1, std::nan("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HealthDocument document = minimal();
        document.health.forecast =
            HealthDocument::Forecast::from(LifeForecast{c.years, c.years, LifeForecast::Confidence::low, false});
        document.benchmark = HealthDocument::Benchmark::make(date, 1, c.speed, c.speed, c.speed, c.speed, std::nullopt,
                                                             std::nullopt, std::nullopt);
        document.surfaceScan = HealthDocument::Scan::from(date, scanResult(SurfaceScan::Mode::full, 10, 10, c.bytesRead,
                                                                           c.seconds));
        // JSON has no form for infinity or NaN, so a figure that is not finite could not be
        // written as a number.
        for (const double figure : {document.health.forecast->lowYears, document.health.forecast->highYears,
                                    document.benchmark->sequentialReadMBps, document.benchmark->randomWriteMBps,
                                    document.surfaceScan->seconds, document.surfaceScan->averageMBps}) {
            EXPECT_TRUE(std::isfinite(figure)) << figure;
        }
        const auto text = document.json();
        // The check stops the test on an error, because value() is read right after it.
        ASSERT_TRUE(text.ok()) << text.error().description;
        const auto back = HealthDocument::read(text.value());
        ASSERT_TRUE(back.ok()) << back.error().description;
        // Equality asks for each double to survive the trip through text exactly. A NaN would fail
        // here even if it were kept, since it is not equal to itself.
        EXPECT_EQ(back.value(), document);
    }
    // The edge is the largest number, kept as it is; ordinary figures are still rounded.
    EXPECT_EQ(HealthDocument::Forecast::from(LifeForecast{largest, 3.14159, LifeForecast::Confidence::low, false}).lowYears,
              largest);
    EXPECT_EQ(HealthDocument::Scan::from(date, scanResult(SurfaceScan::Mode::full, 1, 1, 1, tiny)).averageMBps, largest);
    // Each end of the forecast is bounded by itself: with the low end at the largest double, the
    // high end is still rounded to 3.14.
    EXPECT_EQ(HealthDocument::Forecast::from(LifeForecast{largest, 3.14159, LifeForecast::Confidence::low, false}).highYears,
              3.14);
}
