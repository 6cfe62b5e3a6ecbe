/*
 * Connects a session's disk requests to the device layer, with the process's capabilities changed
 * around each open. Opening for commands raises the read-search right, opens the node and then
 * cuts the capabilities down, before the ATA or NVMe interface is built on the node.
 */
#include "SmartHelper/HostDriveAccess.h"

#include "Platform/smart/HostSMARTDevice.h"

namespace SmartHelper {

namespace {

using Platform::HostDiskNode;
using Platform::IOReturn;
namespace Device = Platform::HostSMARTDevice;

// Opens the node with the read-search right, then keeps only the protocol's capability.
Support::Result<std::unique_ptr<Device::OpenNode>, IOReturn> openWithRight(Privileges& privileges, const HostDiskNode& node)
{
    privileges.raiseForOpening();
    auto opened = Device::openNode(node);
    // Runs before `opened` is looked at, so the right goes even when the open failed. If it cannot
    // be given up, the opened node is dropped and the caller gets a general error.
    if (!privileges.keepOnlyCommands(node.protocol)) return Support::failure(Platform::IOReturnCode::error);
    return opened;
}

} // namespace

Support::Result<HostDiskNode, IOReturn> HostDriveAccess::locate(std::string_view disk, Platform::SMARTProtocol protocol)
{
    return HostDiskNode::locate(disk, protocol);
}

Support::Result<std::unique_ptr<Platform::ATASMARTInterface>, IOReturn> HostDriveAccess::openATA(const HostDiskNode& node)
{
    auto opened = openWithRight(privileges_, node);
    if (!opened.ok()) return Support::failure(opened.error());
    return Device::ataInterface(std::move(opened).value(), node.isOnUSB());
}

Support::Result<std::unique_ptr<Platform::NVMeSMARTInterface>, IOReturn> HostDriveAccess::openNVMe(const HostDiskNode& node)
{
    auto opened = openWithRight(privileges_, node);
    if (!opened.ok()) return Support::failure(opened.error());
    return Device::nvmeInterface(std::move(opened).value());
}

bool HostDriveAccess::callerMayRead(const HostDiskNode& node)
{
    // Only whether the open worked comes back; the node is a temporary that ends inside the
    // lambda.
    return privileges_.withoutAny([&] { return Device::openNode(node).ok(); });
}

} // namespace SmartHelper
