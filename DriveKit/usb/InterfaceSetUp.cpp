// The set-up both ways into a CapturedUSBDrive run once the device is open:
// find (or make) the mass-storage interface, open it, survey its alternate
// settings, try USB Attached SCSI and fall back to Bulk-Only.
#include "DriveKit/usb/CapturedUSBDrive.h"

#include "DriveKit/text/DriveKitText.h"
#include "Platform/usbhost/USBDescriptors.h"

#include <fmt/format.h>

namespace DriveKit {

namespace {

constexpr std::uint8_t massStorageClass = 8;
constexpr std::uint8_t bulkOnlyProtocol = 0x50;
constexpr std::uint8_t uasProtocol = 0x62;
// 30 polls of 0.1 s give the interface up to 3 s to appear; 16 plain opens, each failure followed
// by 0.25 s, take 4 s of waiting before the seize.
constexpr int interfacePolls = 30;
constexpr double interfacePollSeconds = 0.1;
constexpr int plainOpenTries = 16;
constexpr double openRetrySeconds = 0.25;
constexpr double setUpRequestSeconds = 5.0;

// The first match in descriptor order, or null. The pointer leads into `configuration`, which must
// outlive it. Comparing the number keeps out the settings of another mass-storage interface on the
// same device.
const Platform::USBInterfaceDescriptor* firstSetting(const Platform::USBConfigurationDescriptor& configuration,
                                                    std::uint8_t number, std::uint8_t protocol)
{
    for (const auto& interface : configuration.interfaces) {
        if (interface.number == number && interface.interfaceClass == massStorageClass && interface.protocol == protocol) {
            return &interface;
        }
    }
    return nullptr;
}

// Parses what the interface reports at the moment of the call, so `setUp` asks again after a
// selection to learn the current alternate setting. Empty when the bytes can't be parsed.
std::optional<Platform::USBInterfaceDescriptor> ownDescriptor(const Platform::USBInterface& interface)
{
    auto parsed = Platform::USBInterfaceDescriptor::parse(interface.interfaceDescriptor());
    if (!parsed.ok()) return std::nullopt;
    return std::move(parsed).value();
}

} // namespace

// Asks the device for its nubs on each call, which lets `setUp` poll it. Of two mass-storage nubs
// with registry IDs 140 and 152 it takes 152; with none it returns empty.
std::optional<Platform::USBInterfaceNub> CapturedUSBDrive::massStorageInterface() const
{
    std::optional<Platform::USBInterfaceNub> chosen;
    for (const auto& nub : device_->interfaceNubs()) {
        if (nub.interfaceClass != massStorageClass) continue;
        if (!chosen || nub.registryID > chosen->registryID) chosen = nub; // the most recently made
    }
    return chosen;
}

// Seizes the interface only once the plain tries are used up. A refusal for lack of permission
// ends it at once, with no further try and no seize, and gets its own failure kind.
Support::Result<std::shared_ptr<Platform::USBInterface>, CapturedUSBDrive::Failure>
CapturedUSBDrive::openInterface(const Platform::USBInterfaceNub& nub)
{
    using Opening = Platform::USBDevice::InterfaceOpening;
    Platform::USBError lastError;
    for (int attempt = 1; attempt <= plainOpenTries; ++attempt) {
        auto opened = device_->openInterface(nub, Opening::plain);
        if (opened.ok()) {
            if (attempt > 1) log_->note(fmt::format("interface open: ok after {} retries", attempt - 1));
            return std::move(opened).value();
        }
        lastError = opened.error();
        if (isNotPermitted(lastError.code)) {
            log_->note("interface open: " + lastError.text());
            return Support::failure(Failure::of(Failure::Kind::notAllowed));
        }
        sleepSeconds(openRetrySeconds);
    }
    log_->note("interface open: " + lastError.text());
    auto seized = device_->openInterface(nub, Opening::seize);
    if (seized.ok()) {
        log_->note("interface open with seize: ok");
        return std::move(seized).value();
    }
    log_->note("interface open with seize: " + seized.error().text());
    // Carries the error of the last plain open; the seize's own error is only in the log.
    return Support::failure(Failure::captureFailed("interface: " + lastError.description));
}

// Each step needs the result of the one before: nub, open interface, descriptors, then a
// transport. A failure returns with things as they stand, perhaps with the interface open, and
// leaves the cleaning up to `capture` or `wrap`.
Support::Result<void, CapturedUSBDrive::Failure> CapturedUSBDrive::setUp()
{
    // The interface nub: at once for a device handed over configured, else after configuring.
    std::optional<Platform::USBInterfaceNub> nub;
    // A device this capture opened is always configured first, even if it already shows an
    // interface.
    if (!ownsDevice_) nub = massStorageInterface();
    if (!nub) {
        const auto descriptor = device_->configurationDescriptor();
        // Byte 5 of a configuration descriptor is its configuration value; when the descriptor is
        // missing or too short to hold it, 1 is used.
        const std::uint8_t value = descriptor && descriptor->size() > 5 ? (*descriptor)[5] : 1;
        if (const auto configured = device_->configure(value); !configured.ok()) {
            // Not fatal: the polls below decide whether an interface turned up.
            log_->note("configure: " + configured.error().text());
        }
        for (int poll = 0; poll < interfacePolls && !nub; ++poll) {
            sleepSeconds(interfacePollSeconds);
            nub = massStorageInterface();
        }
    }
    log_->note(nub ? "interface nub: found" : "interface nub: none");
    if (!nub) return Support::failure(Failure::of(Failure::Kind::noMassStorageInterface));

    auto opened = openInterface(*nub);
    if (!opened.ok()) return Support::failure(opened.error());
    interface_ = std::move(opened).value();

    // Survey the interface's settings, each step bounded by the bytes read.
    const auto bytes = device_->configurationDescriptor();
    // Asked for anew, because an earlier copy dates from before the device was configured, and a
    // nub found at once means none was read.
    if (!bytes) return Support::failure(Failure::of(Failure::Kind::noMassStorageInterface));
    const auto parsed = Platform::USBConfigurationDescriptor::parse(*bytes);
    if (!parsed.ok()) {
        log_->note("configuration descriptor: " + parsed.error());
        return Support::failure(Failure::of(Failure::Kind::noMassStorageInterface));
    }
    const auto& configuration = parsed.value();
    const auto own = ownDescriptor(*interface_);
    if (!own) {
        log_->note("interface descriptor: unreadable");
        return Support::failure(Failure::of(Failure::Kind::noMassStorageInterface));
    }
    const std::uint8_t number = own->number;
    interfaceNumber_ = number;
    // May be null, which ends the set-up only if USB Attached SCSI doesn't work out either.
    const auto* bulkOnly = firstSetting(configuration, number, bulkOnlyProtocol);
    log_->note(fmt::format("interface {}: class {:02X} subclass {:02X} protocol {:02X}, alt {}", own->number,
                           own->interfaceClass, own->subclass, own->protocol, own->alternate));
    // Only fills the log, one line per alternate setting with each endpoint as address/transfer
    // type/largest packet; nothing is chosen here.
    for (const auto& setting : configuration.interfaces) {
        if (setting.number != number) continue;
        std::string line = fmt::format("  alt {} protocol {:02X} endpoints ", setting.alternate, setting.protocol);
        for (std::size_t i = 0; i < setting.endpoints.size(); ++i) {
            const auto& endpoint = setting.endpoints[i];
            if (i > 0) line += ' ';
            line += fmt::format("{:02X}/{}/{}", endpoint.address, endpoint.transferType(), endpoint.maxPacketSize);
        }
        log_->note(std::move(line));
    }

    // USB Attached SCSI first.
    if (const auto* uas = firstSetting(configuration, number, uasProtocol)) {
        if (bulkOnly && own->alternate == uas->alternate) {
            // Select it afresh: an enclosure left in its UAS setting may hold old streams.
            (void)interface_->selectAlternateSetting(bulkOnly->alternate);
            sleepSeconds(0.05);
        }
        const auto selected = interface_->selectAlternateSetting(uas->alternate);
        if (selected.ok()) {
            sleepSeconds(0.1);
            const auto now = ownDescriptor(*interface_);
            log_->note(fmt::format("UAS setting selected: alt {}", now ? now->alternate : uas->alternate));
            const auto pipes = UASTransport::pipeMap(configuration, number, uas->alternate);
            std::string line = "UAS pipes: ";
            bool first = true;
            for (const auto& [pipeID, address] : pipes) {
                line += fmt::format("{}{}\u2192{:02X}", first ? "" : " ", pipeID, address);
                first = false;
            }
            log_->note(std::move(line));
            // The transport shares the interface and the log. If it can't be made, the error is
            // noted and the set-up goes on to Bulk-Only with the same open interface.
            auto transport = UASTransport::make(interface_, pipes, log_, options_.uasTiming);
            if (transport.ok()) {
                uas_ = std::move(transport).value();
                return {};
            }
            log_->note("UAS: " + transport.error().englishDescription() + "; trying Bulk-Only");
        } else {
            log_->note("UAS: " + selected.error().text() + "; trying Bulk-Only");
        }
        uas_.reset();
    }

    // Bulk-Only.
    if (!bulkOnly) return Support::failure(Failure::of(Failure::Kind::noBulkOnlySetting));
    log_->note(fmt::format("Bulk-Only setting: alt {}", bulkOnly->alternate));
    const auto current = ownDescriptor(*interface_);
    // After a failed UAS try the interface may still be at that setting, whose endpoints aren't
    // the ones opened below. An unreadable descriptor counts as being elsewhere, so the setting is
    // then selected too.
    if (!current || current->alternate != bulkOnly->alternate) {
        const auto selected = interface_->selectAlternateSetting(bulkOnly->alternate);
        if (!selected.ok()) {
            return Support::failure(Failure::transport("select Bulk-Only setting: " + selected.error().description));
        }
    }
    for (const auto& endpoint : bulkOnly->endpoints) {
        // Direction comes from the endpoint's address: 0x81 has the top bit set and fills
        // `bulkIn_`, 0x02 fills `bulkOut_`. A pipe that can't be opened is passed over here and
        // found missing after the loop.
        if (endpoint.transferType() != Platform::USBTransferType::bulk) continue;
        auto pipe = interface_->copyPipe(endpoint.address);
        if (!pipe.ok()) {
            log_->note(fmt::format("pipe {:02X}: {}", endpoint.address, pipe.error().text()));
            continue;
        }
        log_->note(fmt::format("pipe {:02X}: max packet {}", endpoint.address, pipe.value()->maxPacketSize()));
        (endpoint.isIn() ? bulkIn_ : bulkOut_) = std::move(pipe).value();
    }
    log_->note(fmt::format("pipes: in {}, out {}", bulkIn_ ? "ok" : "missing", bulkOut_ ? "ok" : "missing"));
    if (!bulkIn_ || !bulkOut_) return Support::failure(Failure::of(Failure::Kind::pipes));
    const auto now = ownDescriptor(*interface_);
    log_->note(fmt::format("now at alt {}", now ? now->alternate : bulkOnly->alternate));

    // The Bulk-Only class reset, followed by clearing a halt on both pipes, so the first command
    // doesn't run into a state left by earlier traffic. Failures are noted and the set-up goes on.
    const Platform::USBSetupPacket reset{0x21, 0xFF, 0, number, 0};
    const auto resetDone = interface_->deviceRequest(reset, {}, setUpRequestSeconds);
    log_->note(resetDone.ok() ? std::string("mass storage reset: ok") : "mass storage reset: " + resetDone.error().text());
    for (const auto& [pipe, name] : {std::pair{bulkOut_.get(), "out"}, std::pair{bulkIn_.get(), "in"}}) {
        if (const auto cleared = pipe->clearStall(); !cleared.ok()) {
            log_->note(fmt::format("clear {}: {}", name, cleared.error().text()));
        }
    }
    // The answer goes only to the log, where zero bytes received show as 0. A failed request
    // doesn't end the set-up, as a device with a single logical unit may refuse it.
    std::array<std::uint8_t, 1> lun{0};
    const Platform::USBSetupPacket getMaxLUN{0xA1, 0xFE, 0, number, 1};
    const auto lunRead = interface_->deviceRequest(getMaxLUN, lun, setUpRequestSeconds);
    if (lunRead.ok()) {
        log_->note(fmt::format("max LUN: {}", *lunRead > 0 ? lun[0] : 0));
    } else {
        log_->note("max LUN: " + lunRead.error().text());
    }
    sleepSeconds(0.1);
    return {};
}

} // namespace DriveKit
