#pragma once

#include "DriveKit/smart/SelfTest.h"
#include "DriveKit/smart/ata/ATAAttribute.h"
#include "DriveKit/smart/ata/ATAIdentity.h"
#include "Platform/smart/IOReturn.h"
#include "Platform/smart/SMARTClients.h"
#include "Support/Result.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace DriveKit {

// ATA SMART through the system's ATA SMART user client, for a drive whose
// whole disk offers it. Every operation finds the drive's SMART node afresh,
// blocks, and turns a failed command into an absent result, false, an empty
// list or an IdentifyFailure; none retries.
class ATASMARTLib {
public:
    class IdentifyFailure {
    public:
        enum class Kind {
            failed,     // the IDENTIFY command returned `code`
            unusable,   // the data was not an identity; `bytes` is the size the drive reported
            notCapable, // no SMART node
        };

        static IdentifyFailure failed(Platform::IOReturn code) { return IdentifyFailure(Kind::failed, code, 0); }
        static IdentifyFailure unusable(std::int64_t bytes) { return IdentifyFailure(Kind::unusable, 0, bytes); }
        static IdentifyFailure notCapable() { return IdentifyFailure(Kind::notCapable, 0, 0); }

        Kind kind() const { return kind_; }
        Platform::IOReturn code() const { return code_; }
        std::int64_t bytes() const { return bytes_; }
        // True when only a missing permission stopped the command.
        bool needsPermission() const { return kind_ == Kind::failed && Platform::ioReturnNeedsPermission(code_); }
        // "GetATAIdentifyData returned 0xe00002c7", "unusable IDENTIFY data (256 bytes)",
        // "no SMART Capable node" (fixed English, for diagnostics lines).
        std::string description() const;

        bool operator==(const IdentifyFailure&) const = default;

    private:
        IdentifyFailure(Kind kind, Platform::IOReturn code, std::int64_t bytes) : kind_(kind), code_(code), bytes_(bytes) {}
        Kind kind_;
        Platform::IOReturn code_;
        std::int64_t bytes_;
    };

    // Why the SMART data page, and with it the attributes, could not be read.
    class ReadFailure {
    public:
        enum class Kind {
            failed,     // SMART READ DATA returned `code`
            notCapable, // no SMART node
        };

        static ReadFailure failed(Platform::IOReturn code) { return ReadFailure(Kind::failed, code); }
        static ReadFailure notCapable() { return ReadFailure(Kind::notCapable, 0); }

        Kind kind() const { return kind_; }
        Platform::IOReturn code() const { return code_; }
        // True when only a missing permission stopped the read: the drive is
        // limited until the user grants access, as an NVMe drive is.
        bool needsPermission() const { return kind_ == Kind::failed && Platform::ioReturnNeedsPermission(code_); }
        // "SMART READ DATA returned 0xe00002c1", "no SMART Capable node" (fixed English, for diagnostics lines).
        std::string description() const;

        bool operator==(const ReadFailure&) const = default;

    private:
        ReadFailure(Kind kind, Platform::IOReturn code) : kind_(kind), code_(code) {}
        Kind kind_;
        Platform::IOReturn code_;
    };

    // What CHECK POWER MODE says of a drive.
    enum class PowerMode {
        standby, // spun down (standby, or a hybrid drive's spindle stopped): reading wakes it
        idle,    // idle: spinning, or ready at once
        active,  // active or idle
        other,   // an answer no mode of the standard has
    };
    static PowerMode powerModeOf(std::uint8_t countRegister);

    static bool isCapable(const Platform::SMARTClients& clients, std::string_view bsdName);
    // The drive's power mode, asked without waking it: the command's code when
    // it could not be asked (no node: noDevice; a bridge that does not pass
    // the command on: its code).
    static Support::Result<PowerMode, Platform::IOReturn> powerMode(const Platform::SMARTClients& clients,
                                                                   std::string_view bsdName);
    // The SMART READ DATA page; absent when there is no node or the read failed.
    static std::optional<std::array<std::uint8_t, 512>> data(const Platform::SMARTClients& clients, std::string_view bsdName);
    // The attributes with thresholds (threshold 0 when those could not be read);
    // absent only when the data page could not be read.
    static std::optional<std::vector<ATAAttribute>> attributes(const Platform::SMARTClients& clients, std::string_view bsdName);
    // The same two reads, keeping why the data page could not be read, so a
    // caller can tell a drive that needs permission from one without SMART.
    static Support::Result<std::array<std::uint8_t, 512>, ReadFailure> readData(const Platform::SMARTClients& clients,
                                                                                std::string_view bsdName);
    static Support::Result<std::vector<ATAAttribute>, ReadFailure> readAttributes(const Platform::SMARTClients& clients,
                                                                                  std::string_view bsdName);
    static Support::Result<ATAIdentity, IdentifyFailure> identify(const Platform::SMARTClients& clients, std::string_view bsdName);
    static std::optional<SelfTest::Progress> selfTestProgress(const Platform::SMARTClients& clients, std::string_view bsdName);
    // True when the drive took the command to start the test.
    static bool startSelfTest(const Platform::SMARTClients& clients, SelfTest::Kind kind, std::string_view bsdName);
    // The same with the command's status: success, the status it failed with
    // (notPrivileged when this user may not send it), or noDevice without a node.
    static Platform::IOReturn startSelfTestStatus(const Platform::SMARTClients& clients, SelfTest::Kind kind,
                                                  std::string_view bsdName);
    // The self-test log (log address 6), newest first; empty when it could not be read.
    static std::vector<SelfTest::Entry> selfTestLog(const Platform::SMARTClients& clients, std::string_view bsdName);
    // Where the self-test log's newest entry stands; absent when the log could not be read.
    static std::optional<SelfTest::LogMark> selfTestLogMark(const Platform::SMARTClients& clients, std::string_view bsdName);
};

} // namespace DriveKit
