#include "Pelloran/rules/model/DriveInsight.h"

#include "DriveKit/discovery/DriveNaming.h"
#include "DriveKit/model/Connection.h"
#include "DriveKit/text/HealthText.h"
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/model/TransferModeFields.h"
#include "Pelloran/rules/model/VolumeNaming.h"
#include "Support/ListText.h"
#include "Support/NumberText.h"
#include "Support/Numbers.h"
#include "Support/TextDirection.h"

#include <algorithm>
#include <array>
#include <limits>

// The general rows every drive's Health data begins with, and the insight of
// a drive read without health data.
namespace Pelloran {

namespace {

// Volumes the system keeps for itself, by role and by name: they are no
// volumes of the person's and never named in the Volumes row.
constexpr std::array<std::string_view, 9> systemVolumeRoles{"Preboot", "Recovery", "VM",         "Hardware", "xART",
                                                            "Update",  "Prelogin", "Installer", "Enterprise"};
constexpr std::array<std::string_view, 7> systemVolumeNames{"iSCPreboot", "xART", "Hardware", "Recovery",
                                                            "Preboot",    "VM",   "Update"};

template <std::size_t size>
bool listed(const std::array<std::string_view, size>& list, std::string_view value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool isSystemVolume(const DriveKit::Volume& volume)
{
    const bool systemRole = std::any_of(volume.roles.begin(), volume.roles.end(),
                                        [](const std::string& role) { return listed(systemVolumeRoles, role); });
    return systemRole || listed(systemVolumeNames, volume.name.value_or(std::string()));
}

// The names of the drive's volumes that are the person's, not the system's
// own, named as every list of volumes names them, each once. A mounted
// volume without a name (a Linux file system without a label, "/" among
// them) is named all the same, so a drive with mounted volumes never reads
// "None mounted".
std::vector<std::string> personalVolumeNames(const DriveKit::Drive& drive)
{
    std::vector<std::string> names;
    for (const auto& volume : drive.volumes) {
        if (isSystemVolume(volume)) continue;
        std::string name = VolumeNaming::name(volume);
        if (!name.empty()) names.push_back(std::move(name));
    }
    return VolumeNaming::distinct(names);
}

// The names joined as the language joins a list ("a, b, c" in English), or
// "None mounted". In a language written right to left each name is a run of
// its own direction, so the list's words stay between the names they join.
std::string volumesRowValue(std::vector<std::string> names)
{
    if (Support::TextDirection::textsAreRightToLeft()) {
        for (auto& name : names) name = Support::TextDirection::isolated(name);
    }
    const std::string joined = Support::ListText::narrowAnd(names, Support::Locale::current());
    return joined.empty() ? text("None mounted") : joined;
}

// The interface of a USB drive read without health data: "USB", or "USB (<maker> bridge)".
std::string limitedUSBInterface(const DriveKit::Drive& drive)
{
    if (!drive.usb) return "USB";
    const auto bridge = drive.usb->bridge();
    if (bridge.vendor.rfind("0x", 0) == 0) return "USB";
    return formatted("USB (%@ bridge)", {bridge.vendor});
}

} // namespace

void DriveInsight::addRow(InsightRow row, const std::optional<std::string>& value, std::vector<DriveSummaryField>& rows)
{
    if (!value || value->empty()) return;
    rows.push_back(DriveSummaryField{insightRowTitle(row), *value, "", std::string(insightRowRawValue(row))});
}

DriveInsight DriveInsight::withGeneralRows(const DriveKit::Drive& drive, const std::string& model,
                                           const std::optional<std::string>& serial,
                                           const std::optional<std::string>& firmware,
                                           std::optional<std::uint64_t> powerOnHours,
                                           std::optional<std::uint64_t> powerCycles, const std::string& interface,
                                           const std::optional<DriveKit::TransferMode>& transferMode)
{
    DriveInsight insight;
    insight.volumeNames = personalVolumeNames(drive);
    auto& rows = insight.general;
    addRow(InsightRow::volumes, volumesRowValue(insight.volumeNames), rows);
    addRow(InsightRow::device, "/dev/" + drive.bsdName, rows);
    addRow(InsightRow::model, model, rows);
    addRow(InsightRow::serial, serial, rows);
    addRow(InsightRow::firmware, firmware, rows);
    addRow(InsightRow::capacity, capacityText(drive.sizeBytes), rows);
    if (drive.blockSize) addRow(InsightRow::sectorSize, sectorSizeText(*drive.blockSize), rows);
    addRow(InsightRow::interface, interface, rows);
    for (auto& row : transferModeFields(transferMode)) rows.push_back(std::move(row));
    if (powerOnHours) addRow(InsightRow::powerOnTime, powerOnText(*powerOnHours), rows);
    if (powerCycles) addRow(InsightRow::powerCycles, DriveKit::LocalFormat::count(*powerCycles), rows);
    return insight;
}

std::string DriveInsight::capacityText(std::int64_t bytes)
{
    const std::uint64_t count = bytes > 0 ? static_cast<std::uint64_t>(bytes) : 0;
    return formattedPlural("%@ (%lld bytes)", count, {DriveKit::HealthText::bytes(count), bytes});
}

std::string DriveInsight::sectorSizeText(std::int64_t bytes)
{
    const std::uint64_t count = bytes > 0 ? static_cast<std::uint64_t>(bytes) : 0;
    return formattedPlural("%@ bytes", count, {Support::NumberText::ungroupedInteger(bytes, Support::Locale::current())});
}

std::string DriveInsight::powerOnText(std::uint64_t hours)
{
    const auto shownHours = static_cast<std::uint64_t>(Support::Numbers::clampToInt64(hours));
    // Whole days, halves away from zero: 12 hours are a day, 11 are none.
    const std::uint64_t days = shownHours / 24 + (shownHours % 24 >= 12 ? 1 : 0);
    const std::string daysText = formattedPlural("%lld days", days, {static_cast<std::int64_t>(days)});
    return formattedPlural("%lld hours (%@)", shownHours, {static_cast<std::int64_t>(shownHours), daysText});
}

std::string DriveInsight::reportedModel(const DriveKit::Drive& drive)
{
    if (DriveKit::hasRealModel(drive)) return drive.model;
    if (drive.transport == DriveKit::Transport::usb) return text("Not reported by the enclosure");
    return text("insight.model.notReported");
}

DriveInsight DriveInsight::limited(const DriveKit::Drive& drive, bool insideComputer)
{
    std::string interface;
    switch (drive.transport) {
    case DriveKit::Transport::sdCard: interface = text("SD card reader"); break;
    case DriveKit::Transport::usb: interface = limitedUSBInterface(drive); break;
    case DriveKit::Transport::internalNVMe:
    case DriveKit::Transport::externalNVMe:
    case DriveKit::Transport::other:
        // Its bus unread, the row says where the drive sits, by the rule
        // every place words a connection by (the hero, the sidebar, the
        // readout, the PDF and the exported report).
        interface = DriveKit::connectionOf(DriveKit::DriveKind::other, insideComputer) == DriveKit::Connection::internal
                        ? text("Internal")
                        : text("External");
        break;
    }
    return withGeneralRows(drive, reportedModel(drive), std::nullopt, std::nullopt, std::nullopt, std::nullopt, interface,
                           DriveKit::TransferMode::make(drive, std::nullopt));
}

} // namespace Pelloran
