#pragma once

#include "DriveKit/health/IndicatorStatus.h"
#include "DriveKit/model/Drive.h"
#include "DriveKit/model/TransferMode.h"
#include "Platform/MountConventions.h"
#include "Pelloran/rules/model/DriveSummaryField.h"
#include "Pelloran/rules/model/InsightRow.h"
#include "Support/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace DriveKit {
struct HealthReport;
struct NVMeHealth;
} // namespace DriveKit

namespace Pelloran {

// What the Health data page of one drive shows: plain information rows about
// the drive and rated indicators. Built once per read, stored inside the
// drive's summary, and read back by every process that reads the summary.
struct DriveInsight {
    // One rated row: a value, a status, an optional percent bar and a note.
    struct Indicator {
        // The rating; compares by its order (info < ok < watch < warning < failing).
        using Status = DriveKit::IndicatorStatus;

        std::string label;                  // the row's title as shown
        std::string value;                  // the value at the row's end
        std::optional<std::int64_t> health; // a percent (0-100) drawn as a bar: life left and spare rows only
        Status status = Status::info;
        std::string note;                   // a short explanation under the row
        std::optional<std::string> key;     // stable English key: an InsightRow raw value or an attribute's English name

        // What lists identify the row by: its key when present, else its label.
        const std::string& id() const { return key ? *key : label; }

        // The first indicator whose key is the text; failing that, the first
        // without a key whose label is the text; nothing when neither exists.
        static const Indicator* first(const std::string& key, const std::vector<Indicator>& indicators);

        // {"label", "value", "health" (left out when absent), "status" (0-4), "note", "key" (left out when absent)}
        nlohmann::json toJson() const;
        static Support::Result<Indicator, std::string> fromJson(const nlohmann::json& json);

        bool operator==(const Indicator&) const = default;
    };

    std::vector<DriveSummaryField> general;         // drive-information rows in display order
    std::vector<Indicator> indicators;              // rated rows in display order; none without health data
    std::optional<std::int64_t> warningTempMinutes;  // NVMe: minutes above the warning temperature
    std::optional<std::int64_t> criticalTempMinutes; // NVMe: minutes above the critical temperature
    // The names of the person's volumes the Volumes row lists, each whole and
    // once: what a document names them by. The row joins them into one text
    // for reading, where a name holding the list's own separator could no
    // longer be told from two names.
    std::vector<std::string> volumeNames;

    // How many indicators have exactly this status (`info` is not counted by the pages).
    std::int64_t count(Indicator::Status status) const;

    // ---- Builders (pure; texts in the current language).

    // The NVMe health log as general rows and its seven indicators.
    static DriveInsight nvme(const DriveKit::NVMeHealth& health, const DriveKit::Drive& drive);
    // A judged ATA reading as general rows and its indicators; general rows
    // only when the report has no ATA readings.
    static DriveInsight ata(const DriveKit::HealthReport& report, const DriveKit::Drive& drive);
    // A drive read without health data: general rows only. A drive inside
    // the computer (its summary's DriveSummary::isInsideComputer: an internal
    // SSD whose read failed, a virtio, eMMC, SAS or SATA disk) is connected
    // "Internal", any other drive without a connection of its own "External".
    static DriveInsight limited(const DriveKit::Drive& drive, bool insideComputer = false);

    // An insight of the general rows every drive begins with, in their order
    // (a row whose value is absent or empty is left out), and the names of
    // the volumes its Volumes row lists.
    static DriveInsight withGeneralRows(const DriveKit::Drive& drive, const std::string& model,
                                        const std::optional<std::string>& serial, const std::optional<std::string>& firmware,
                                        std::optional<std::uint64_t> powerOnHours, std::optional<std::uint64_t> powerCycles,
                                        const std::string& interface,
                                        const std::optional<DriveKit::TransferMode>& transferMode);
    // Appends a row for the case (its title, the value, no note, its key) when the value is present and not empty.
    static void addRow(InsightRow row, const std::optional<std::string>& value, std::vector<DriveSummaryField>& rows);

    // "2 TB (2,000,398,934,016 bytes)".
    static std::string capacityText(std::int64_t bytes);
    // "4096 bytes": the size without grouping separators.
    static std::string sectorSizeText(std::int64_t bytes);
    // "36 hours (2 days)".
    static std::string powerOnText(std::uint64_t hours);
    // The Model row of a drive read without health data: its model when it is
    // a real one, else a "not reported" placeholder (a placeholder in any
    // language names no drive: KeptWords::namesNoDrive).
    static std::string reportedModel(const DriveKit::Drive& drive);
    // The words of the set bits 0 to 5 of an NVMe critical-warning byte, as
    // the locale lists them ("spare low, temperature"); empty when none is set.
    static std::string criticalWarningWords(std::uint8_t criticalWarning);

    // {"general", "indicators", "warningTempMinutes", "criticalTempMinutes" (both left out when absent),
    // "volumeNames" (left out when empty)}
    nlohmann::json toJson() const;
    static Support::Result<DriveInsight, std::string> fromJson(const nlohmann::json& json);

    bool operator==(const DriveInsight&) const = default;
};

// The status word in the current language ("OK", "Warning", …). A verdict
// becomes a status through DriveKit::indicatorStatus, the one mapping the
// health document uses too.
std::string indicatorStatusLabel(DriveInsight::Indicator::Status status);

} // namespace Pelloran

template <>
struct std::hash<Pelloran::DriveInsight::Indicator> {
    std::size_t operator()(const Pelloran::DriveInsight::Indicator& indicator) const noexcept;
};

template <>
struct std::hash<Pelloran::DriveInsight> {
    std::size_t operator()(const Pelloran::DriveInsight& insight) const noexcept;
};
