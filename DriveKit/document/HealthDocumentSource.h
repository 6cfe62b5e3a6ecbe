#pragma once

#include "DriveKit/document/HealthDocument.h"
#include "DriveKit/health/HealthReport.h"
#include "DriveKit/model/Drive.h"
#include "DriveKit/model/SATALink.h"
#include "DriveKit/smart/SMARTStatus.h"
#include "DriveKit/smart/SelfTest.h"
#include "DriveKit/smart/ata/ATAAttribute.h"
#include "DriveKit/smart/nvme/NVMeHealth.h"

#include <optional>
#include <vector>

namespace DriveKit {

// One reading of a drive: the drive, its judgement when there is one, the raw
// NVMe log of an NVMe reading, how it was read and the drive's own SMART
// status. The makers pair each way of reading with the content it gives.
struct HealthDocument::Source {
    Drive drive;
    std::optional<HealthReport> report;
    std::optional<NVMeHealth> nvme;
    Reading::Method method = Reading::Method::none;
    SMARTStatus smartStatus = SMARTStatus::notSupported;
    // Check health is offered for a USB drive that was not read (the USB
    // hand-over's switch as the application has it): the document says so
    // only then.
    bool usbHandOverOffered = true;

    // The NVMe log judged; the SMART status from its critical-warning byte.
    static Source nvmeReading(const NVMeHealth& health, const Drive& drive);
    // ATA SMART read live through the system: the attributes judged without IDENTIFY data.
    static Source ataLive(const std::vector<ATAAttribute>& attributes, const std::vector<SelfTest::Entry>& selfTests,
                          const Drive& drive, SMARTStatus smartStatus, const std::optional<SATALink>& sataLink);
    // The report of a USB hand-over check.
    static Source handOver(const HealthReport& report, const Drive& drive, SMARTStatus smartStatus);
    // Nothing was read.
    static Source unread(const Drive& drive, SMARTStatus smartStatus);
};

} // namespace DriveKit
