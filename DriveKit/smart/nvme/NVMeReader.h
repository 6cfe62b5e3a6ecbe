#pragma once

#include "DriveKit/smart/nvme/NVMeHealth.h"
#include "Platform/smart/IOReturn.h"
#include "Platform/smart/SMARTClients.h"
#include "Support/Result.h"

#include <string>
#include <string_view>

namespace DriveKit {

// Reads an NVMe drive's health through the system's NVMe SMART user client.
class NVMeReader {
public:
    class Failure {
    public:
        enum class Kind {
            ioError,        // a drive command failed; `code` says how
            noSMARTService, // the drive offers no NVMe SMART through the system
        };

        static Failure ioError(Platform::IOReturn code) { return Failure(Kind::ioError, code); }
        static Failure noSMARTService() { return Failure(Kind::noSMARTService, 0); }

        Kind kind() const { return kind_; }
        Platform::IOReturn code() const { return code_; }
        // True when the read failed only because this process may not send the
        // commands: the drive is limited until the user grants access.
        bool needsPermission() const { return kind_ == Kind::ioError && Platform::ioReturnNeedsPermission(code_); }
        // "NVMe SMART read failed (IOReturn 0xE00002C1)." or
        // "This drive doesn't expose NVMe SMART." (fixed English, for diagnostics).
        std::string description() const;

        bool operator==(const Failure&) const = default;

    private:
        Failure(Kind kind, Platform::IOReturn code) : kind_(kind), code_(code) {}
        Kind kind_;
        Platform::IOReturn code_;
    };

    // The health of the whole disk `bsdName` (disk4, nvme0n1): its log and its
    // controller's Identify data, both read or neither. Blocking.
    static Support::Result<NVMeHealth, Failure> read(const Platform::SMARTClients& clients, std::string_view bsdName);
};

} // namespace DriveKit
