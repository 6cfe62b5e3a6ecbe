#pragma once

#include "SmartHelper/Privileges.h"
#include "SmartHelper/Session.h"

namespace SmartHelper {

// This computer's disks: names checked against /sys/block (a whole disk
// attached now, of the request's protocol), nodes opened from /dev with the
// read-search right, which is given up as soon as the node is open.
class HostDriveAccess final : public DriveAccess {
public:
    explicit HostDriveAccess(Privileges& privileges) : privileges_(privileges) {}

    Support::Result<Platform::HostDiskNode, Platform::IOReturn> locate(std::string_view disk,
                                                                       Platform::SMARTProtocol protocol) override;
    Support::Result<std::unique_ptr<Platform::ATASMARTInterface>, Platform::IOReturn>
    openATA(const Platform::HostDiskNode& node) override;
    Support::Result<std::unique_ptr<Platform::NVMeSMARTInterface>, Platform::IOReturn>
    openNVMe(const Platform::HostDiskNode& node) override;
    // Opens the node with no capability effective: the user's own access
    // decides, as it would for any program of theirs.
    bool callerMayRead(const Platform::HostDiskNode& node) override;

private:
    Privileges& privileges_;
};

} // namespace SmartHelper
