#pragma once

#include "Platform/smart/SMARTClients.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

namespace Platform {

class SMARTHelperLauncher;
class SMARTHelperPool;

// The host's SMART user clients. ATA disks on libata ports, and USB disks
// on the kernel's usb-storage or uas driver (whose bridge translates), get
// ATA PASS-THROUGH blocks through SG_IO on their block device; NVMe
// namespaces get admin commands through the NVMe ioctl on their own node.
//
// The kernel takes those commands only from a process holding CAP_SYS_RAWIO
// (ATA) or CAP_SYS_ADMIN (NVMe). A process that holds the protocol's
// capability in its effective set sends them itself; any other one (the
// application and every program a user starts) sends them through
// pelloran-smart-helper, the one program given the capabilities, which reads
// the same pages and answers with the same status codes. Without an
// installed helper a command fails as the kernel refuses it: notPrivileged.
// A helper stays a few seconds after its client closes, so the commands of
// one drive's read share one helper process.
class HostSMARTClients final : public SMARTClients {
public:
    struct Options {
        std::filesystem::path sysBlockFolder = "/sys/block";
        std::filesystem::path devFolder = "/dev";
        // Whether this process may send the protocol's commands itself.
        std::function<bool(SMARTProtocol)> holdsCapability;
        // Where the commands go otherwise; nothing: nowhere.
        std::shared_ptr<const SMARTHelperLauncher> helper;
        // How long a helper is kept after use for the same disk's next command.
        std::chrono::milliseconds keepHelperFor = std::chrono::seconds(3);
    };

    // This computer: its /sys/block and /dev, this process's effective
    // capabilities and the installed helper. Under tests it finds no node at
    // all, so no test reaches a real device.
    HostSMARTClients();
    // The given folders, capability answer and helper (tests give a stand-in
    // helper). A node is opened in this process only outside tests.
    explicit HostSMARTClients(Options options);

    std::unique_ptr<SMARTNode> findNode(std::string_view bsdName, SMARTProtocol protocol) const override;

    // The helpers kept now (tests and diagnostics).
    std::size_t keptHelpers() const;

private:
    Options options_;
    std::shared_ptr<SMARTHelperPool> helpers_;
    bool thisComputer_ = false;
};

} // namespace Platform
