#pragma once

#include "DriveKit/discovery/DriveNaming.h"
#include "DriveKit/health/Finding.h"
#include "DriveKit/health/HealthReport.h"
#include "DriveKit/model/Drive.h"
#include "DriveKit/smart/ata/ATARawReading.h"
#include "DriveKit/smart/nvme/NVMeHealth.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/LimitedSummary.h"
#include "Platform/MountConventions.h"
#include "Platform/smart/SMARTClients.h"
#include "Support/Result.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The summaries of drives whose health was read: an NVMe reading, the report
// of a USB hand-over, or ATA SMART read live through the system's own driver.
// Each road judges or takes a health report and ends in `reportSummary`; the
// finishing step adds volumes and USB identity afterwards. Texts in the
// current language. `conventions` says which machine the drive is on, which
// decides what its startup disk is called.
namespace Pelloran {

// The fields every road fills from the report and the drive.
DriveSummary reportSummary(const DriveKit::Drive& drive, const DriveKit::HealthReport& report, std::string readSource,
                           std::vector<DriveSummary::Field> healthLog, const Platform::MountConventions& conventions);

// An NVMe drive's summary from its reading, judged here.
DriveSummary nvmeSummary(const DriveKit::Drive& drive, const DriveKit::NVMeHealth& health,
                         const Platform::MountConventions& conventions);

// An ATA drive's summary from a judged report; without a how-read text, the
// one of a USB hand-over, whose S.M.A.R.T. status is then the verdict the
// report's data gives (the system is never asked over the enclosure's own
// pipes). Its health log lists the report's attributes.
DriveSummary ataSummary(const DriveKit::Drive& drive, const DriveKit::HealthReport& report,
                        const std::optional<std::string>& readSource, const Platform::MountConventions& conventions);

// ATA SMART read live through the system's own driver (a USB drive whose
// system reads it, or a SATA disk on the system's ATA driver), judged here,
// with the drive's IDENTIFY data for a disk read in place and for a USB
// drive on Linux (so its id is its serial), without it for a Mac's USB drive.
// Fails with why nothing could be read: no SMART node or no attributes
// (`noHealthData`), a command this process may not send, or a drive that did
// not answer. Blocking: sends the drive its SMART commands.
Support::Result<DriveSummary, LimitedCause> liveATASummary(const DriveKit::Drive& drive, const Platform::SMARTClients& clients,
                                                          const Platform::MountConventions& conventions);

// The signals flagged by findings rated watch or worse: "life", "spare",
// "errors", "temp", each at most once, in that order.
std::vector<std::string> flaggedSignals(const std::vector<DriveKit::Finding>& findings);

// The note of a link that runs below what the drive can ("Supports 4.0 ×4");
// none for a link at its best.
std::optional<std::string> linkNote(const DriveKit::LinkInfo& link);

// How an NVMe drive was read: the machine's own SSD, or a drive over Thunderbolt.
std::string nvmeReadSource(bool internal);

// The health-log rows of a report's details, in order; with `nvmeNotes`, each
// with the note of its NVMe row, else without notes.
std::vector<DriveSummary::Field> healthLogRows(const std::vector<DriveKit::Detail>& details, bool nvmeNotes);

// The health-log rows of an ATA drive: one per attribute it reported, in the
// order read. Label: the attribute's number and English name ("194
// Temperature", or "Attribute 230" for one without a name); value: its raw
// value as the rules read it (ataRawValueText), so the row and the drive's
// own figures agree, `ignored` being the ids its family gives another
// meaning; note: its current, worst and threshold values, and "pre-failure"
// where its flag says so; key: "Attribute <number>".
std::vector<DriveSummary::Field> ataLogRows(const std::vector<DriveKit::ATAAttribute>& attributes,
                                           const std::set<std::uint8_t>& ignored);

// A raw value as the rules read it: a counter's counted bits ("66"), a
// temperature in degrees with the lowest and highest the drive packs beside
// it ("33 °C (lowest 18 °C, highest 52 °C)"), any other value whole.
std::string ataRawValueText(const DriveKit::ATARawReading& reading);

// The short note beside an NVMe health-log row, by the row's key; empty for
// rows without one. Made once, in the language of that moment, and kept.
const std::string& nvmeLogNote(std::string_view key);

} // namespace Pelloran
