#pragma once

#include "DriveKit/health/IndicatorStatus.h"
#include "DriveKit/health/LifeForecast.h"
#include "DriveKit/health/Tier.h"
#include "DriveKit/health/Verdict.h"
#include "DriveKit/model/DriveKind.h"
#include "DriveKit/model/TransferMode.h"
#include "DriveKit/scan/Mode.h"
#include "DriveKit/scan/Result.h"
#include "DriveKit/smart/SMARTStatus.h"
#include "DriveKit/smart/SelfTest.h"
#include "Support/IsoDate.h"
#include "Support/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {
class MountConventions;
}

namespace DriveKit {

struct HealthReport;
struct NVMeHealth;

// The exported health report of one drive: a JSON document, schema version 1.
// Every record is a plain value whose JSON keys are its field names; an
// optional field is left out when absent (never null) and reads as absent
// when missing or null; every other field is required. Texts compare by
// Unicode canonical equivalence, so two documents that differ only in how an
// accented letter is composed are equal.
struct HealthDocument {
    // The version this program writes and the newest it reads.
    static constexpr std::int64_t currentSchemaVersion = 1;

    // The health tier; `limited` when the drive's health could not be judged.
    using Tier = DriveKit::Tier;
    // How the drive is attached.
    using DriveKind = DriveKit::DriveKind;

    static constexpr auto allTiers = DriveKit::allTiers;
    static constexpr auto allDriveKinds = DriveKit::allDriveKinds;

    // The program that wrote the document.
    struct Generator {
        std::string name;
        std::string version;
    };

    // The drive's identity and connection.
    struct DriveInfo {
        std::string name;                        // display name
        std::optional<std::string> model;        // model as the drive reports it
        std::string device;                      // device path ("/dev/disk4")
        DriveKind kind = DriveKind::other;
        std::int64_t capacityBytes = 0;
        std::optional<std::string> firmware;
        std::string connection;                  // plain word; stored, never recomputed from `kind`
        std::optional<std::string> link;         // the link the drive is on, as text
        std::optional<std::int64_t> linkCeilingMBps; // that link's ceiling, 10^6 bytes per second
        std::optional<TransferMode> transferMode;
        std::optional<std::string> serial;       // full or masked
        std::optional<bool> serialMasked;        // true when `serial` is the masked form
        std::vector<std::string> volumes;        // volume names

        // Every field but `connection`, which comes from `kind` and whether
        // the drive sits inside the computer (DriveKit::connectionOf: the
        // one rule every page, the PDF and this document word it by).
        static DriveInfo make(std::string name, std::optional<std::string> model, std::string device, DriveKind kind,
                              bool insideComputer, std::int64_t capacityBytes, std::optional<std::string> firmware,
                              std::optional<std::string> link, std::optional<std::int64_t> linkCeilingMBps,
                              std::optional<TransferMode> transferMode, std::optional<std::string> serial,
                              std::optional<bool> serialMasked, std::vector<std::string> volumes);
    };

    // The life forecast as the document words it.
    struct Forecast {
        double lowYears = 0;    // years, two decimals
        double highYears = 0;   // years, two decimals
        std::string confidence; // "low", "medium" or "high"
        std::string text;       // the worded range

        // The years rounded to two decimals (halves away from zero); the text from the unrounded years.
        static Forecast from(const LifeForecast& forecast);
    };

    // The judgement.
    struct Health {
        Tier tier = Tier::limited;
        std::optional<std::int64_t> score; // 0 to 100
        std::string title;
        std::string line;
        std::vector<std::string> findings; // the findings' messages, in order
        std::optional<Forecast> forecast;
        bool readOnly = false;             // the drive has made itself read-only
    };

    // The drive's key numbers; every one may be absent.
    struct Figures {
        std::optional<std::int64_t> lifeUsedPercent;
        std::optional<std::int64_t> lifeLeftPercent;
        std::optional<std::uint64_t> dataWrittenBytes;
        std::optional<std::uint64_t> powerOnHours;
        std::optional<std::int64_t> temperatureC;
        std::optional<std::int64_t> sparePercent;
        std::optional<std::uint64_t> dataErrors;
        std::optional<std::uint64_t> unsafeShutdowns;
    };

    // One rated row of the drive's health data.
    struct Indicator {
        using Status = IndicatorStatus;
        static constexpr auto allStatuses = allIndicatorStatuses;

        std::string label;
        std::string value;
        Status status = Status::info;
        std::optional<std::int64_t> percent; // gauge value

        // The status of a verdict: healthy and unknown → ok, watch → watch,
        // warning → warning, failing and failed → failing. Never `info`.
        static Status statusFor(Verdict verdict);
        // The names of the set bits 0 to 5, lowest first, joined by ", "; empty when none is set.
        static std::string criticalText(std::uint8_t criticalWarning);
        // The seven rows of an NVMe health log.
        static std::vector<Indicator> nvme(const NVMeHealth& health);
        // The rows of an ATA reading; none when the report has no ATA readings.
        static std::vector<Indicator> ata(const HealthReport& report);
    };

    // One self-test run as read from the drive.
    struct SelfTestRun {
        std::string kind;    // "short", "extended", "conveyance", "selective" or "other"
        std::string outcome; // an outcome case name, or a word of a newer document
        bool failed = false;
        std::int64_t powerOnHours = 0;
        std::optional<std::uint32_t> failingLBA;

        static SelfTestRun from(const SelfTest::Entry& entry);
        // The readable label of `outcome`, localized; the text itself when it names no outcome.
        std::string outcomeLabel() const;
    };

    // The drive's last speed test.
    struct Benchmark {
        Support::Date date;
        std::int64_t runs = 0;
        double sequentialReadMBps = 0; // 10^6 bytes per second, one decimal
        double sequentialWriteMBps = 0;
        double randomReadMBps = 0;
        double randomWriteMBps = 0;
        std::optional<std::string> link;
        std::optional<std::int64_t> linkCeilingMBps;
        std::optional<std::int64_t> spreadPercent;

        // The four speeds rounded to one decimal (halves away from zero); the rest stored as given.
        static Benchmark make(Support::Date date, std::int64_t runs, double sequentialReadMBps,
                              double sequentialWriteMBps, double randomReadMBps, double randomWriteMBps,
                              std::optional<std::string> link, std::optional<std::int64_t> linkCeilingMBps,
                              std::optional<std::int64_t> spreadPercent);
    };

    // The drive's last surface scan.
    struct Scan {
        Support::Date date;
        SurfaceScan::Mode mode = SurfaceScan::Mode::quick;
        bool finished = false;
        std::optional<std::string> stopped;
        std::uint64_t bytesRead = 0;
        std::uint64_t plannedBytes = 0;
        double seconds = 0;     // one decimal
        double averageMBps = 0; // 10^6 bytes per second, one decimal
        std::int64_t slowReads = 0;
        std::int64_t unreadableReads = 0;
        std::vector<std::uint64_t> unreadableBlocks;
        std::int64_t blockSize = 0;

        static Scan from(Support::Date date, const SurfaceScan::Result& result);
    };

    // How the health data was obtained.
    struct Reading {
        enum class Method { nvmeSMART, ataSMARTLive, ataSMARTHandOver, none };
        static constexpr std::array allMethods{Method::nvmeSMART, Method::ataSMARTLive, Method::ataSMARTHandOver,
                                               Method::none};

        Method method = Method::none;
        std::string description;
    };

    // One reading of a drive, from which `make` builds a whole document.
    struct Source;

    // Why a document could not be written: a floating value that is not finite.
    struct WriteFailure {
        std::string description; // names the path of the value
    };

    // Why a text could not be read as a document.
    struct ReadFailure {
        enum class Kind {
            notJSON,            // the bytes are not JSON
            notAnObject,        // the top level is not one object
            invalid,            // a member is missing, null, of the wrong type or range, or an unknown text
            newerSchemaVersion, // written by a newer program in a format this one does not know
        };
        Kind kind = Kind::invalid;
        std::string description; // names the path of keys to the failing value
    };

    std::int64_t schemaVersion = currentSchemaVersion;
    Generator generator;
    Support::Date generatedAt;
    std::optional<Support::Date> checkedAt;
    DriveInfo drive;
    Health health;
    Figures figures;
    std::vector<Indicator> indicators;
    SMARTStatus smartStatus = SMARTStatus::notSupported;
    std::vector<SelfTestRun> selfTests;
    std::optional<Benchmark> benchmark;
    std::optional<Scan> surfaceScan;
    Reading reading;

    // The builder: fills every section from one reading. Never fails.
    // `conventions` tells which machine the drive is on (a Mac's internal SSD
    // is "Macintosh HD"; on Linux the drive holding "/" goes by its root file
    // system's label) and which of its mounts are a person's volumes when the
    // drive is named after one.
    static HealthDocument make(const Source& source, Generator generator, Support::Date generatedAt, bool fullSerial,
                               const Platform::MountConventions& conventions);

    // ---- Enumeration texts: each case's fixed text, and the case of exactly that text.
    static std::string_view text(Tier tier);
    static std::string_view text(DriveKind kind);
    static std::string_view text(Indicator::Status status);
    static std::string_view text(Reading::Method method);
    static std::optional<Tier> tierFromText(std::string_view text);
    static std::optional<DriveKind> driveKindFromText(std::string_view text);
    static std::optional<Indicator::Status> statusFromText(std::string_view text);
    static std::optional<Reading::Method> methodFromText(std::string_view text);

    // The document's form of a verdict: `unknown` becomes `limited`, the rest case for case.
    static Tier tier(Verdict verdict);

    // ---- JSON. Writing sorts keys, pretty-prints, leaves slashes and
    // non-ASCII characters unescaped and writes dates in whole UTC seconds.

    // The document as UTF-8 JSON text; fails when a floating value is not finite.
    Support::Result<std::string, WriteFailure> json() const;
    // A list of documents as one JSON array.
    static Support::Result<std::string, WriteFailure> json(const std::vector<HealthDocument>& documents);
    // Reads one document from JSON text; strict, unknown keys ignored. A
    // document of a newer schema version is refused.
    static Support::Result<HealthDocument, ReadFailure> read(std::string_view bytes);

    // For callers that put documents inside JSON of their own: the document as
    // a JSON value, and back.
    nlohmann::json toJson() const;
    static Support::Result<HealthDocument, ReadFailure> fromJson(const nlohmann::json& json);
    // Any JSON value as text with the document's settings; fails on a floating value that is not finite.
    static Support::Result<std::string, WriteFailure> encode(const nlohmann::json& value);
};

bool operator==(const HealthDocument::Generator& a, const HealthDocument::Generator& b);
bool operator==(const HealthDocument::DriveInfo& a, const HealthDocument::DriveInfo& b);
bool operator==(const HealthDocument::Forecast& a, const HealthDocument::Forecast& b);
bool operator==(const HealthDocument::Health& a, const HealthDocument::Health& b);
bool operator==(const HealthDocument::Figures& a, const HealthDocument::Figures& b);
bool operator==(const HealthDocument::Indicator& a, const HealthDocument::Indicator& b);
bool operator==(const HealthDocument::SelfTestRun& a, const HealthDocument::SelfTestRun& b);
bool operator==(const HealthDocument::Benchmark& a, const HealthDocument::Benchmark& b);
bool operator==(const HealthDocument::Scan& a, const HealthDocument::Scan& b);
bool operator==(const HealthDocument::Reading& a, const HealthDocument::Reading& b);
bool operator==(const HealthDocument& a, const HealthDocument& b);

} // namespace DriveKit
