#pragma once

#include "Platform/smart/HostDiskNode.h"
#include "Platform/smart/IOReturn.h"
#include "Platform/smart/SMARTInterfaces.h"
#include "Support/Result.h"

#include <memory>

// The host's SMART commands on an open disk node: ATA PASS-THROUGH blocks
// through SG_IO, NVMe admin commands through the namespace's node.
// Used in-process by a program that holds the capabilities, and by
// pelloran-smart-helper for every other program.
namespace Platform::HostSMARTDevice {

// An open descriptor, closed with the object.
class OpenNode {
public:
    explicit OpenNode(int fd) : fd_(fd) {}
    ~OpenNode();
    OpenNode(const OpenNode&) = delete;
    OpenNode& operator=(const OpenNode&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Opens a located disk's node read-only, without following a link and
// without waiting for media, and checks it is the block device sysfs named:
// the errno's code when it cannot be opened (notPrivileged without access),
// noDevice when it is something else.
Support::Result<std::unique_ptr<OpenNode>, IOReturn> openNode(const HostDiskNode& node);

// ATA commands go as ATA PASS-THROUGH (16) blocks. A disk behind a USB
// bridge (`overUSB`) whose bridge refuses that block's operation code gets the
// same command as ATA PASS-THROUGH (12), and every later command of this
// client too: some bridges know only the 12-byte block.
std::unique_ptr<ATASMARTInterface> ataInterface(std::unique_ptr<OpenNode> node, bool overUSB);
std::unique_ptr<NVMeSMARTInterface> nvmeInterface(std::unique_ptr<OpenNode> node);

} // namespace Platform::HostSMARTDevice
