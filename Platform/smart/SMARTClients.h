#pragma once

#include "Platform/Machine.h"
#include "Platform/smart/SMARTInterfaces.h"
#include "Support/Result.h"

#include <memory>
#include <string>
#include <string_view>

namespace Platform {

// Which SMART user client a node offers.
enum class SMARTProtocol { ata, nvme };

// The node of a drive that offers SMART through the system: the whole disk's
// ATA device, or its NVMe controller. Opening a connection is what the shim
// does for each command; a node holds no open connection itself.
class SMARTNode {
public:
    virtual ~SMARTNode() = default;

    virtual SMARTProtocol protocol() const = 0;
    // For diagnostics lines: "/dev/sda", "/dev/nvme0n1", "simulated disk2".
    virtual std::string description() const = 0;
    // A connection to the ATA SMART client, or the code of why there is none
    // (unsupported for a node of the other protocol, notPrivileged without access).
    virtual Support::Result<std::unique_ptr<ATASMARTInterface>, IOReturn> openATA() const = 0;
    virtual Support::Result<std::unique_ptr<NVMeSMARTInterface>, IOReturn> openNVMe() const = 0;
};

// The system's SMART user clients: finds the SMART node of a whole disk.
class SMARTClients {
public:
    virtual ~SMARTClients() = default;

    // The node offering the protocol's SMART for the whole disk named `bsdName`
    // (disk4, sda, nvme0n1); nothing when the name is not a disk here, or the
    // drive offers no SMART of that protocol through the system. Looked up
    // afresh on every call.
    virtual std::unique_ptr<SMARTNode> findNode(std::string_view bsdName, SMARTProtocol protocol) const = 0;

    // The host's clients, or the simulated machine's.
    static std::shared_ptr<const SMARTClients> forMachine(const Machine& machine);
};

} // namespace Platform
