/*
 * Builds USB targets from a simulated machine's description and finds them by location for a
 * caller that lists, describes or opens devices. The constructor does all the building: each entry
 * is parsed, given its SMART source and disk where named, and stored, or else skipped with a
 * problem noted. After that the map of targets stays as it is; a device that vanishes keeps its
 * entry and is filtered out by asking the target whether it is gone.
 */
#include "Platform/usbhost/SimulatedUSBHost.h"

#include "Platform/blockdevice/SimulatedBlockDevices.h"
#include "Platform/smart/SimulatedSMARTClients.h"
#include "Support/Logger.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace Platform {

SimulatedUSBHost::SimulatedUSBHost(std::shared_ptr<const SimulatedMachine> machine, Support::Clock& clock)
{
    // No machine or no section is a normal case: the host stays empty and reports no problem. A
    // section of the wrong shape does get a problem.
    if (!machine) return;
    const auto* section = machine->section("usbHost");
    if (!section) return;
    const auto* devices = section->is_object() && section->contains("devices") ? &(*section)["devices"] : nullptr;
    if (!devices || !devices->is_array()) {
        problems_.push_back("the \"usbHost\" section needs a \"devices\" list");
    } else {
        const SimulatedSMARTClients smart(*machine);
        for (std::size_t i = 0; i < devices->size(); ++i) {
            auto description = SimulatedUSBTarget::Description::fromJson((*devices)[i]);
            if (!description.ok()) {
                problems_.push_back(fmt::format("usbHost.devices[{}]: {}", i, description.error()));
                // A bad entry costs just itself; the loop goes on, so the other enclosures still
                // load.
                continue;
            }
            // The first entry that loads keeps the location. An entry that failed earlier was not
            // stored, so a later one may still use its location.
            if (targets_.count(description->locationID) != 0) {
                problems_.push_back(fmt::format("usbHost.devices[{}]: location {} is listed twice", i, description->locationID));
                continue;
            }
            std::unique_ptr<ATASMARTInterface> ata;
            if (!description->smartDisk.empty()) {
                const auto node = smart.findNode(description->smartDisk, SMARTProtocol::ata);
                // An unknown name and a node that will not open as ATA end in the same problem
                // text.
                auto opened = node ? node->openATA() : Support::failure(IOReturnCode::noDevice);
                if (!opened.ok()) {
                    problems_.push_back(fmt::format("usbHost.devices[{}]: smart.{} is no ATA drive", i, description->smartDisk));
                    continue;
                }
                ata = std::move(opened).value();
            }
            // The enclosure and its disk wait on one clock, which a host that
            // gives up on the device's transfers interrupts.
            auto waits = std::make_shared<Support::InterruptibleClock>(clock);
            std::unique_ptr<BlockDevice> disk;
            if (!description->disk.empty()) {
                // The disk gets the same interruptible clock that the target receives below, so
                // one interruption reaches both.
                const SimulatedBlockDevices disks(machine, *waits);
                auto opened = disks.open(description->disk);
                if (!opened.ok()) {
                    problems_.push_back(fmt::format("usbHost.devices[{}]: {}", i, opened.error().description));
                    continue;
                }
                disk = std::move(opened).value();
            }
            auto drive = std::make_unique<SimulatedSATADrive>(description->identity, std::move(ata), std::move(disk));
            // Copied out first because the description is moved from in the call that stores the
            // target.
            const auto location = description->locationID;
            targets_.emplace(location, std::make_shared<SimulatedUSBTarget>(std::move(description).value(),
                                                                            std::move(drive), std::move(waits)));
        }
    }
    Support::Logger log{"usb"};
    for (const auto& problem : problems_) log.error("simulated machine {}: {}", machine->name(), problem);
}

void SimulatedUSBHost::setDriverListener(std::function<void(std::int64_t locationID, bool attached)> listener)
{
    for (const auto& [location, target] : targets_) {
        // An empty listener is passed on as empty. Wrapping it would give the target a callable
        // that looks set and throws when called.
        if (!listener) {
            target->setDriverListener({});
            continue;
        }
        // Each target gets its own copy of the listener bound to its location, since a target
        // reports just attached or detached.
        target->setDriverListener([listener, location = location](bool attached) { listener(location, attached); });
    }
}

std::shared_ptr<SimulatedUSBTarget> SimulatedUSBHost::target(std::int64_t locationID) const
{
    const auto found = targets_.find(locationID);
    return found == targets_.end() ? nullptr : found->second;
}

Support::Result<std::shared_ptr<USBDevice>, USBHost::OpenFailure> SimulatedUSBHost::open(std::int64_t locationID,
                                                                                         const OpenOptions& options)
{
    const auto found = target(locationID);
    // An unknown location and a vanished device both count as notFound, while a failure from the
    // target itself counts as refused. The target checks again under its own lock, so one that
    // vanishes between the two steps is refused.
    if (!found || found->gone()) {
        return Support::failure(OpenFailure{OpenFailure::Kind::notFound, USBError::of(IOReturnCode::noDevice)});
    }
    auto device = found->open(options);
    if (!device.ok()) return Support::failure(OpenFailure{OpenFailure::Kind::refused, device.error()});
    return std::move(device).value();
}

Support::Result<USBDeviceFacts, USBHost::OpenFailure> SimulatedUSBHost::describe(std::int64_t locationID) const
{
    const auto found = target(locationID);
    if (!found || found->gone()) {
        return Support::failure(OpenFailure{OpenFailure::Kind::notFound, USBError::of(IOReturnCode::noDevice)});
    }
    // Reading the facts opens nothing and adds no event.
    return found->facts();
}

std::vector<std::int64_t> SimulatedUSBHost::massStorageDevices() const
{
    std::vector<std::int64_t> locations;
    // The map is ordered, so locations come out ascending.
    for (const auto& [location, target] : targets_) {
        if (!target->gone()) locations.push_back(location);
    }
    return locations;
}

} // namespace Platform
