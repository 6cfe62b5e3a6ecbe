// The watcher's default side effects: describing a disk by discovery, root as an
// effective user id of 0, and the library's own health check of each kind of drive.

#include "DriveKit/discovery/Discovery.h"
#include "DriveKit/health/HealthRules.h"
#include "DriveKit/smart/nvme/NVMeReader.h"
#include "DriveKit/text/DriveKitText.h"
#include "DriveKit/watcher/Watcher.h"

#include <unistd.h>

namespace DriveKit {

Watcher::Mac Watcher::standardMac(std::shared_ptr<const Platform::DeviceTree> tree,
                                  std::shared_ptr<const Platform::SMARTClients> clients)
{
    Mac mac;
    mac.describe = [tree](const std::string& bsdName) -> std::optional<Drive> {
        if (!tree) return std::nullopt;
        return Discovery::drive(tree->snapshot(), bsdName);
    };
    mac.isRoot = [] { return ::geteuid() == 0; };
    mac.check = [clients](const Drive& drive, const Log& log, const Release&) -> CheckResult {
        switch (drive.transport) {
        case Transport::internalNVMe:
        case Transport::externalNVMe: {
            log("Reading NVMe SMART…");
            if (!clients) {
                return Support::failure(CheckFailure{CheckFailure::Kind::readFailed,
                                                     NVMeReader::Failure::noSMARTService().description()});
            }
            auto health = NVMeReader::read(*clients, drive.bsdName);
            if (!health.ok()) return Support::failure(CheckFailure{CheckFailure::Kind::readFailed, health.error().description()});
            return HealthRules::evaluate(health.value(), drive);
        }
        case Transport::sdCard:
        case Transport::other:
            return Support::failure(CheckFailure{CheckFailure::Kind::unsupported,
                                                 text("Pelloran can't read health data from this kind of connection yet.")});
        case Transport::usb:
            // Reading a USB drive's health needs its device handed over to this
            // process, which this build cannot do yet; nothing is touched.
            return Support::failure(CheckFailure{CheckFailure::Kind::unavailable,
                                                 text("Pelloran can't take over USB drives for a health check yet.")});
        }
        return Support::failure(CheckFailure{CheckFailure::Kind::unsupported,
                                             text("Pelloran can't read health data from this kind of connection yet.")});
    };
    return mac;
}

} // namespace DriveKit
