#include "DriveKit/check/Checker.h"

#include "DriveKit/check/USBSteps.h"
#include "DriveKit/health/HealthRules.h"
#include "DriveKit/text/DriveKitText.h"

namespace DriveKit {

Checker::Services Checker::Services::of(const Platform::StandIns& standIns, Support::Clock& clock)
{
    Services services;
    services.tree = standIns.tree;
    services.arbiter = standIns.arbiter;
    services.usbHost = standIns.usbHost;
    services.smart = standIns.smart;
    services.backups = standIns.backups;
    services.openFiles = standIns.openFiles;
    services.clock = &clock;
    // On Linux any user whose usbfs node of the device may be opened takes
    // it over (Pelloran's udev rule grants the seat's user that); the
    // capture's open is the test, and it refuses everyone else.
    if (standIns.usbAccess) services.isRoot = handOverIsThePermission;
    return services;
}

Support::Result<HealthReport, Checker::Error> Checker::check(const Drive& drive, const Log& log, const Release& onRelease,
                                                             const Services& services)
{
    switch (drive.transport) {
    case Transport::internalNVMe:
    case Transport::externalNVMe: {
        log("Reading NVMe SMART\u2026");
        if (!services.smart) return Support::failure(Error(NVMeReader::Failure::noSMARTService()));
        auto health = NVMeReader::read(*services.smart, drive.bsdName);
        if (!health.ok()) return Support::failure(Error(health.error()));
        return HealthRules::evaluate(health.value(), drive);
    }
    case Transport::usb: return handOver(drive, log, onRelease, USBSteps::standard(services, log));
    case Transport::sdCard:
    case Transport::other: break;
    }
    return Support::failure(Error(Failure::unsupported(text("Pelloran can't read health data from this kind of connection yet."))));
}

} // namespace DriveKit
