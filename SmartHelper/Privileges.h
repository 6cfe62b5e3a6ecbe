#pragma once

#include "Platform/smart/SMARTClients.h"
#include "Support/Result.h"

#include <functional>
#include <string>

namespace SmartHelper {

// The helper's capabilities over its life. The installed copy is given three
// in its file: CAP_SYS_RAWIO (ATA pass-through), CAP_SYS_ADMIN (NVMe admin
// commands) and CAP_DAC_READ_SEARCH, which lets it open a disk's node for
// reading although the node belongs to root and the disk group. None of them
// is effective until needed: the read-search right only while the node is
// opened, then gone for good, leaving the one capability the disk's protocol
// needs. The helper holds no other capability, passes none on, and runs with
// no_new_privs.
class Privileges {
public:
    // At start: the permitted set cut down to the three, nothing effective
    // or inheritable, no ambient capabilities. Fails when the kernel refuses,
    // or when the program runs set-user-ID or set-group-ID (real and
    // effective ids differ), which it is never installed as.
    static Support::Result<Privileges, std::string> limit();

    // Makes the read-search right effective for opening a node (when permitted).
    void raiseForOpening();
    // Keeps only the capability the protocol's commands need, effective from
    // now on; false when the others could not be given up.
    [[nodiscard]] bool keepOnlyCommands(Platform::SMARTProtocol protocol);
    // The answer of `check` run with no capability effective; false, without
    // running it, when they cannot be lowered.
    bool withoutAny(const std::function<bool()>& check);

private:
    Privileges() = default;
};

} // namespace SmartHelper
