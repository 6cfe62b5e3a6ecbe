#pragma once

#include "Platform/smart/SMARTClients.h"

namespace Platform {

// The host's SMART user clients. ATA disks on libata ports get ATA
// PASS-THROUGH (16) blocks through SG_IO on their block device; NVMe namespaces
// get admin commands through the NVMe ioctl on their controller. Both need the
// device node opened and, for the pass-through itself, CAP_SYS_RAWIO (ATA) or
// CAP_SYS_ADMIN (NVMe); without them a command fails with notPrivileged.
// Under tests it finds no node at all, so no test reaches a real device.
class HostSMARTClients final : public SMARTClients {
public:
    std::unique_ptr<SMARTNode> findNode(std::string_view bsdName, SMARTProtocol protocol) const override;
};

} // namespace Platform
