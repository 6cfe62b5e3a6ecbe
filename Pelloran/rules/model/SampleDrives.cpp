#include "Pelloran/rules/model/DriveSummary.h"

#include "DriveKit/health/HealthRules.h"
#include "DriveKit/model/LinkInfo.h"
#include "DriveKit/model/TransferMode.h"
#include "DriveKit/smart/nvme/NVMeHealth.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/model/DriveLine.h"
#include "Pelloran/rules/model/LimitedSummary.h"
#include "Pelloran/rules/model/ReportSummaries.h"
#include "Support/Wording.h"

#include <array>
#include <string>
#include <string_view>

// The three fixed drives of previews, screenshots and demonstrations. Their
// NVMe health logs are synthetic pages passed through the real parsing and
// judgement, so their rows read exactly like a live drive's; every other
// value is fixed here.
namespace Pelloran {

namespace {

using DriveKit::Transport;

// The fields of a sample NVMe SMART / Health Information log; every other byte is 0.
struct SampleLog {
    std::uint16_t temperatureKelvin = 0;
    std::uint8_t availableSpare = 0;
    std::uint8_t spareThreshold = 0;
    std::uint8_t percentageUsed = 0;
    std::uint64_t dataUnitsRead = 0;
    std::uint64_t dataUnitsWritten = 0;
    std::uint64_t powerCycles = 0;
    std::uint64_t powerOnHours = 0;
    std::uint64_t unsafeShutdowns = 0;
};

void putLittleEndian(std::array<std::uint8_t, 512>& page, std::size_t at, std::uint64_t value, std::size_t bytes)
{
    for (std::size_t i = 0; i < bytes; ++i) page[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::array<std::uint8_t, 512> samplePage(const SampleLog& log)
{
    std::array<std::uint8_t, 512> bytes{};
    putLittleEndian(bytes, 1, log.temperatureKelvin, 2);
    bytes[3] = log.availableSpare;
    bytes[4] = log.spareThreshold;
    bytes[5] = log.percentageUsed;
    putLittleEndian(bytes, 32, log.dataUnitsRead, 8);
    putLittleEndian(bytes, 48, log.dataUnitsWritten, 8);
    putLittleEndian(bytes, 112, log.powerCycles, 8);
    putLittleEndian(bytes, 128, log.powerOnHours, 8);
    putLittleEndian(bytes, 144, log.unsafeShutdowns, 8);
    return bytes;
}

// The health-log rows of a sample log, as the NVMe road builds them; none when the log cannot be parsed.
std::vector<DriveSummary::Field> sampleHealthLog(const SampleLog& log, const std::string& bsdName, const std::string& model)
{
    const auto bytes = samplePage(log);
    const auto health = DriveKit::NVMeHealth::parse(bytes, std::nullopt);
    if (!health) return {};
    DriveKit::Drive drive;
    drive.bsdName = bsdName;
    drive.model = model;
    drive.transport = Transport::internalNVMe;
    drive.isSolidState = true;
    drive.blockSize = 4096;
    return healthLogRows(DriveKit::HealthRules::evaluate(*health, drive).details, true);
}

Transport transportOf(DriveSummary::Kind kind)
{
    switch (kind) {
    case DriveSummary::Kind::internalSSD: return Transport::internalNVMe;
    case DriveSummary::Kind::thunderbolt: return Transport::externalNVMe;
    case DriveSummary::Kind::usb: return Transport::usb;
    case DriveSummary::Kind::sdCard: return Transport::sdCard;
    case DriveSummary::Kind::other: break;
    }
    return Transport::other;
}

std::string sampleInterface(DriveSummary::Kind kind)
{
    switch (kind) {
    case DriveSummary::Kind::internalSSD: return text("NVMe, internal");
    case DriveSummary::Kind::thunderbolt: return text("NVMe over Thunderbolt");
    case DriveSummary::Kind::usb: return formatted("USB (%@ bridge)", {std::string("ASMedia")});
    case DriveSummary::Kind::sdCard: return text("SD card reader");
    case DriveSummary::Kind::other: break;
    }
    return text("External");
}

bool onThisComputer() { return Support::Localization::wording() == Support::Wording::host; }

// The transfer mode a drive read with this link shows.
std::optional<DriveKit::TransferMode> transferModeOf(const DriveKit::LinkInfo& link)
{
    DriveKit::Drive drive;
    drive.link = link;
    return DriveKit::TransferMode::make(drive, std::nullopt);
}

// A sample disk's device name: a Mac's ("disk6"), or on this computer the
// name Linux gives such a drive ("sda"), as the device rows and the overview
// draw it.
std::string deviceName(std::string_view onMac, std::string_view onLinux)
{
    return std::string(onThisComputer() ? onLinux : onMac);
}

// The device name of a disk's partition `index` (from 1): "disk0s1", or on
// this computer "sda1" and, after a name ending in a digit, "nvme0n1p1".
std::string partitionName(const std::string& disk, std::size_t index)
{
    if (!onThisComputer()) return disk + "s" + std::to_string(index);
    const bool endsInDigit = !disk.empty() && disk.back() >= '0' && disk.back() <= '9';
    return disk + (endsInDigit ? "p" : "") + std::to_string(index);
}

// The inputs of a sample's general rows that the summary does not carry.
struct GeneralFacts {
    std::vector<std::string> volumeNames;
    std::optional<std::string> serial;
    std::optional<std::string> firmware;
    std::optional<std::uint64_t> powerCycles;
};

// The sample's general rows, then its S.M.A.R.T. row.
DriveInsight sampleInsight(const DriveSummary& sample, const GeneralFacts& facts)
{
    DriveKit::Drive drive;
    drive.bsdName = sample.bsdName;
    drive.model = sample.model;
    drive.sizeBytes = sample.capacityBytes;
    drive.transport = transportOf(sample.kind);
    drive.isSolidState = true;
    drive.isRAIDMember = sample.isRAIDMember;
    drive.blockSize = 4096;
    drive.hostsBootVolume = sample.kind == DriveSummary::Kind::internalSSD;
    for (std::size_t i = 0; i < facts.volumeNames.size(); ++i) {
        DriveKit::Volume volume;
        volume.bsdName = partitionName(sample.bsdName, i + 1);
        volume.name = facts.volumeNames[i];
        drive.volumes.push_back(std::move(volume));
    }
    DriveInsight insight = DriveInsight::withGeneralRows(drive, sample.model, facts.serial, facts.firmware,
                                                         sample.powerOnHours, facts.powerCycles,
                                                         sampleInterface(sample.kind), sample.transferMode);
    insight.general.push_back(DriveSummary::Field{insightRowTitle(InsightRow::smartStatus),
                                                  DriveKit::smartStatusLabel(sample.smartStatus), "",
                                                  std::string(insightRowRawValue(InsightRow::smartStatus))});
    return insight;
}

DriveSummary internalSample()
{
    const SampleLog log{309, 100, 99, 9, 807031250, 403515625, 1204, 5671, 41};
    DriveSummary sample;
    sample.id = "internal";
    sample.bsdName = deviceName("disk0", "nvme0n1");
    sample.name = text("Macintosh HD");
    sample.model = "APPLE SSD AP1024R";
    sample.kind = DriveSummary::Kind::internalSSD;
    sample.tier = Tier::healthy;
    sample.score = 91;
    sample.title = DriveSummary::pageTitle(Tier::healthy, true, false);
    sample.line = lifeLeftLine(91, true);
    sample.lifeLeft = 91;
    sample.temperatureC = 36;
    sample.powerOnHours = 5671;
    sample.dataWrittenBytes = 206600000000000;
    sample.capacityBytes = 1000000000000;
    const auto link = DriveKit::LinkInfo::pcie({4, 4}, std::nullopt, std::nullopt);
    sample.link = link->current;
    sample.ceilingMBps = 6700;
    sample.readSource = nvmeReadSource(true);
    sample.healthLog = sampleHealthLog(log, sample.bsdName, sample.model);
    sample.smartStatus = DriveKit::SMARTStatus::verified;
    // The Apple silicon fabric is a Mac's; on this computer the sample SSD shows its PCIe link.
    if (!onThisComputer()) {
        DriveKit::TransferMode mode;
        mode.appleSilicon = true;
        sample.transferMode = mode;
    } else {
        sample.transferMode = transferModeOf(*link);
    }
    sample.insight = sampleInsight(sample, {{text("Macintosh HD"), text("Macintosh HD - Data")}, "0F1E2D3C4B5A6978",
                                            "1012.120.", 1204});
    return sample;
}

DriveSummary thunderboltSample()
{
    const SampleLog log{313, 100, 10, 0, 23593750, 11796875, 88, 4826, 3};
    DriveSummary sample;
    sample.id = "wd";
    sample.bsdName = deviceName("disk16", "nvme1n1");
    sample.name = "WD Blue SN5000";
    sample.model = "WD Blue SN5000 2TB";
    sample.kind = DriveSummary::Kind::thunderbolt;
    sample.tier = Tier::healthy;
    sample.score = 100;
    sample.title = DriveSummary::pageTitle(Tier::healthy, false, false);
    sample.line = lifeLeftLine(100, true);
    sample.lifeLeft = 100;
    sample.temperatureC = 40;
    sample.powerOnHours = 4826;
    sample.dataWrittenBytes = 6040000000000;
    sample.capacityBytes = 2000000000000;
    // A PCIe 4.0 ×4 drive held to two lanes of PCIe 3.0 by its enclosure.
    const auto link = DriveKit::LinkInfo::pcie({3, 2}, DriveKit::LinkInfo::PCIeLink{4, 4},
                                               DriveKit::LinkInfo::Tunnel::thunderbolt3);
    sample.link = link->current;
    sample.linkNote = linkNote(*link);
    sample.ceilingMBps = 1674;
    sample.readSource = nvmeReadSource(false);
    sample.healthLog = sampleHealthLog(log, sample.bsdName, sample.model);
    sample.isRAIDMember = true;
    sample.smartStatus = DriveKit::SMARTStatus::verified;
    sample.transferMode = transferModeOf(*link);
    sample.insight = sampleInsight(sample, {{sample.name}, "24251B800123", "291020WD", 88});
    return sample;
}

DriveSummary usbSample()
{
    DriveSummary sample;
    sample.id = "qvo";
    sample.bsdName = deviceName("disk6", "sda");
    sample.name = "Samsung 870 QVO";
    sample.model = "SSD 870 QVO 4TB";
    sample.kind = DriveSummary::Kind::usb;
    sample.tier = Tier::limited;
    sample.title = DriveSummary::pageTitle(Tier::limited, false, false);
    // The reason of a drive behind a SATA bridge on a system that can hand it over.
    sample.line = limitedLine(limitedReason(Transport::usb, DriveKit::Bridge::Kind::sata, true), true);
    sample.capacityBytes = 4000000000000;
    const auto link = DriveKit::LinkInfo::usb(5'000'000'000);
    sample.link = link.current;
    sample.ceilingMBps = link.ceilingMBps;
    sample.readSource = text("USB through its ASMedia ASM235CM bridge.");
    ErrorCounters zero;
    zero.readErrors = zero.writeErrors = zero.readRetries = zero.writeRetries = 0;
    sample.healthLog = errorCounterRows(zero);
    sample.smartStatus = DriveKit::SMARTStatus::notSupported;
    sample.transferMode = transferModeOf(link);
    sample.insight = sampleInsight(sample, {{sample.name}, std::nullopt, std::nullopt, std::nullopt});
    return sample;
}

} // namespace

std::vector<DriveSummary> DriveSummary::madeSamples() { return {internalSample(), thunderboltSample(), usbSample()}; }

const std::vector<DriveSummary>& DriveSummary::samples()
{
    // Built once for each machine's wording: a program uses one, tests both.
    if (onThisComputer()) {
        static const std::vector<DriveSummary> host = madeSamples();
        return host;
    }
    static const std::vector<DriveSummary> mac = madeSamples();
    return mac;
}

std::vector<DriveSummary> DriveSummary::previewSamples()
{
    auto previews = samples();
    for (auto& sample : previews) {
        if (sample.lifeLeft && sample.dataWrittenBytes && sample.powerOnHours) {
            sample.forecast = DriveKit::LifeForecast::bootstrap(100 - *sample.lifeLeft, *sample.dataWrittenBytes,
                                                               *sample.powerOnHours, sample.capacityBytes);
        }
    }
    previews[0].space = FreeSpace{412300000000, 994700000000};
    previews[1].space = FreeSpace{1843000000000, 2000000000000};
    return previews;
}

} // namespace Pelloran
