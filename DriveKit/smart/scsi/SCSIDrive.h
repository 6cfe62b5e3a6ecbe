#pragma once

#include "DriveKit/model/DiagnosticsLog.h"
#include "DriveKit/smart/ata/ATAAttribute.h"
#include "DriveKit/smart/ata/ATAIdentity.h"
#include "DriveKit/smart/scsi/SAT.h"
#include "Support/Result.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace DriveKit {

// A drive that takes SCSI commands: a USB enclosure taken over from the system,
// or a test's fake. Implementers are shared by reference; the operations below
// are built on `command` alone and send one command at a time.
class SCSIDrive {
public:
    // Why a command did not complete, in the implementer's own words.
    struct CommandFailure {
        std::string description;
        // The device answered the command with an error status (a medium
        // error, an illegal request), so it still took commands then; false
        // when no answer came (a time-out, a failed transfer, a device given up on).
        bool answered = false;
    };

    struct InquiryAnswer {
        std::string vendor;  // bytes 8..<16, trimmed of white space
        std::string product; // bytes 16..<32, trimmed of white space
        bool operator==(const InquiryAnswer&) const = default;
    };

    struct IdentifyAnswer {
        ATAIdentity identity;
        SAT::Variant variant; // the block size that worked
    };

    static constexpr double commandTimeoutSeconds = 4.0;

    virtual ~SCSIDrive() = default;

    // Sends one command block; `dataIn` is the number of bytes expected from the
    // device (0 for none). Gives the bytes the device sent, or why it failed.
    virtual Support::Result<std::vector<std::uint8_t>, CommandFailure>
    command(std::span<const std::uint8_t> block, std::int64_t dataIn, double timeoutSeconds) = 0;
    // Sends one command block whose data land at the start of `dataIn` (its
    // size is the number of bytes expected); gives how many bytes the device
    // sent, which may exceed the buffer (the excess is dropped). For bulk reads:
    // a transport that can read straight into the caller's memory overrides it;
    // the default goes through `command` and copies.
    virtual Support::Result<std::int64_t, CommandFailure>
    commandInto(std::span<const std::uint8_t> block, std::span<std::uint8_t> dataIn, double timeoutSeconds);
    // Memory of the drive's own, `bytes` long, lent for the next bulk read's
    // `dataIn`: a transport that reads into memory of its own (to bound a
    // read by its time-out) puts the data straight there, with no copy. It
    // stays the drive's: ask again for every read. Empty (the default): the
    // caller reads into memory of its own.
    virtual std::span<std::uint8_t> readMemory(std::size_t bytes);
    // The drive's diagnostics log, the same object for the life of the drive.
    virtual DiagnosticsLog& log() = 0;
    // True once the device cannot take any further command until it is reset.
    virtual bool stoppedAnswering() const { return false; }

    // INQUIRY for 36 bytes; nothing when the command fails or fewer than 32 bytes come back.
    std::optional<InquiryAnswer> inquiry();
    // IDENTIFY DEVICE with the 16-byte block, then the 12-byte one; the first
    // answer that parses, with its variant; nothing when neither does.
    std::optional<IdentifyAnswer> ataIdentify();
    // SMART READ DATA, then READ THRESHOLDS, with the given variant: the parsed
    // attributes; empty when the data read fails, thresholds 0 when theirs does.
    std::vector<ATAAttribute> smart(SAT::Variant variant);

protected:
    SCSIDrive() = default;
    SCSIDrive(const SCSIDrive&) = default;
    SCSIDrive& operator=(const SCSIDrive&) = default;
};

} // namespace DriveKit
