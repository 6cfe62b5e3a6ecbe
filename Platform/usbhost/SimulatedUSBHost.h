#pragma once

#include "Platform/SimulatedMachine.h"
#include "Platform/usbhost/SimulatedUSBTarget.h"
#include "Platform/usbhost/USBHost.h"
#include "Support/Clock.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

// The USB mass-storage enclosures of a simulated machine's "usbHost" section,
// each backed by a SATA drive answering with the "smart" section's ATA pages
// and reading from the "blockDevices" section's disk. Time-outs of Bulk-Only
// transfers and the disks' answers are spent on the given clock.
class SimulatedUSBHost final : public USBHost {
public:
    SimulatedUSBHost(std::shared_ptr<const SimulatedMachine> machine, Support::Clock& clock);

    Support::Result<std::shared_ptr<USBDevice>, OpenFailure> open(std::int64_t locationID,
                                                                  const OpenOptions& options) override;
    Support::Result<USBDeviceFacts, OpenFailure> describe(std::int64_t locationID) const override;
    std::vector<std::int64_t> massStorageDevices() const override;

    // Told, with the device's location, when a capture detaches the kernel
    // driver of an enclosure (false) and when it is given back (true); see
    // SimulatedUSBTarget::setDriverListener for what it may do.
    void setDriverListener(std::function<void(std::int64_t locationID, bool attached)> listener);

    // The enclosure at a location, for tests to read what it saw; null when none.
    std::shared_ptr<SimulatedUSBTarget> target(std::int64_t locationID) const;
    // Entries of the section that could not be read, with the reason.
    const std::vector<std::string>& problems() const { return problems_; }

private:
    std::map<std::int64_t, std::shared_ptr<SimulatedUSBTarget>> targets_;
    std::vector<std::string> problems_;
};

} // namespace Platform
