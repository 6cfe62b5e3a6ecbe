#pragma once

#include "Platform/smart/HostDiskNode.h"
#include "Platform/smart/IOReturn.h"
#include "Platform/smart/SMARTHelperProtocol.h"
#include "Platform/smart/SMARTInterfaces.h"
#include "Support/Result.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace SmartHelper {

// What the helper needs of the machine; tests stand in for it.
class DriveAccess {
public:
    virtual ~DriveAccess() = default;

    // The whole disk of that name and protocol attached now, or why there is none.
    virtual Support::Result<Platform::HostDiskNode, Platform::IOReturn> locate(std::string_view disk,
                                                                               Platform::SMARTProtocol protocol) = 0;
    // The disk's SMART client on its opened node.
    virtual Support::Result<std::unique_ptr<Platform::ATASMARTInterface>, Platform::IOReturn>
    openATA(const Platform::HostDiskNode& node) = 0;
    virtual Support::Result<std::unique_ptr<Platform::NVMeSMARTInterface>, Platform::IOReturn>
    openNVMe(const Platform::HostDiskNode& node) = 0;
    // True when the calling user could open the disk's node for reading by
    // their own rights, without any the helper holds.
    virtual bool callerMayRead(const Platform::HostDiskNode& node) = 0;
};

// One connection's work: its first request opens one whole disk, each later
// request runs one command of the allow-list on that disk. A request out of
// turn (a command before the disk is open, a second open) is answered
// badArgument; a command of the other protocol, unsupported. A self-test
// starts only for a caller who may read the disk's node themselves
// (notPrivileged otherwise): it is something done to the drive, not read from it.
class Session {
public:
    explicit Session(DriveAccess& access) : access_(access) {}

    Platform::SMARTHelperProtocol::Reply handle(const Platform::SMARTHelperProtocol::Request& request);

private:
    Platform::SMARTHelperProtocol::Reply open(const Platform::SMARTHelperProtocol::Request& request);
    Platform::SMARTHelperProtocol::Reply ata(const Platform::SMARTHelperProtocol::Request& request);
    Platform::SMARTHelperProtocol::Reply nvme(const Platform::SMARTHelperProtocol::Request& request);

    DriveAccess& access_;
    bool openAsked_ = false;
    std::optional<Platform::HostDiskNode> node_;
    std::unique_ptr<Platform::ATASMARTInterface> ata_;
    std::unique_ptr<Platform::NVMeSMARTInterface> nvme_;
};

// Why serving a connection ended.
struct Ending {
    enum class Kind {
        inputClosed,   // the caller closed its end: the normal way
        malformed,     // a request that is not one; `detail` says why (no reply is sent)
        idle,          // no whole request within the idle time
        outputClosed,  // a reply could not be written
    };
    Kind kind = Kind::inputClosed;
    std::string detail;
};

// Reads requests of exactly the protocol's size from `input`, answers each
// on `output`, and returns when the caller closes, sends anything that is not
// a request, or stays silent for `idle`.
Ending serve(Session& session, int input, int output, std::chrono::milliseconds idle);

} // namespace SmartHelper
