#pragma once

// Stand-ins for the helper's machine: drives whose every command answers as
// scripted, and a DriveAccess over them; and a launcher that serves a real
// helper session on a thread at the other end of a socket pair.

#include "Platform/smart/SMARTHelperClient.h"
#include "SmartHelper/Session.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace StandIn {

// One drive: its pages, the status each operation answers with, and what it was asked.
struct Drive {
    Platform::SMARTProtocol protocol = Platform::SMARTProtocol::ata;
    // Each read's page by operation name; a read without one gets 5Ah bytes.
    std::map<std::string, std::vector<std::uint8_t>> pages;
    std::uint32_t identifySize = 512;
    bool thresholdExceeded = false;
    std::uint8_t powerMode = 0xFF; // CHECK POWER MODE's answer: FFh active or idle, 00h standby
    std::map<std::string, Platform::IOReturn> failures; // "open", "identify", "readData", "readThresholds",
                                                        // "returnStatus", "readLog", "selfTest", "checkPowerMode",
                                                        // "nvmeLog", "nvmeIdentify"
    bool callerMayRead = true;

    struct Asked {
        std::vector<std::string> operations;
        std::vector<bool> selfTests; // the extended flag of each self-test started
        std::vector<std::uint32_t> logAddresses;
    };
    std::shared_ptr<Asked> asked = std::make_shared<Asked>();

    Platform::IOReturn statusOf(const std::string& operation) const;
    // The operation's page, cut or filled with zeros to the size asked.
    std::vector<std::uint8_t> pageOf(const std::string& operation, std::size_t size) const;
};

// A page of fixtures/pages ("ata/ssd-data.hex"); empty when it cannot be read (a test failure).
std::vector<std::uint8_t> fixturePage(const std::string& name);
// A SATA drive answering with the fixture pages of a kind ("ssd", "hdd"):
// IDENTIFY, SMART data and thresholds, and the self-test log when asked for.
Drive sataDrive(const std::string& kind, bool withSelfTestLog = false);

class Access final : public SmartHelper::DriveAccess {
public:
    explicit Access(std::map<std::string, Drive> drives) : drives_(std::move(drives)) {}

    Support::Result<Platform::HostDiskNode, Platform::IOReturn> locate(std::string_view disk,
                                                                       Platform::SMARTProtocol protocol) override;
    Support::Result<std::unique_ptr<Platform::ATASMARTInterface>, Platform::IOReturn>
    openATA(const Platform::HostDiskNode& node) override;
    Support::Result<std::unique_ptr<Platform::NVMeSMARTInterface>, Platform::IOReturn>
    openNVMe(const Platform::HostDiskNode& node) override;
    bool callerMayRead(const Platform::HostDiskNode& node) override;

private:
    std::map<std::string, Drive> drives_;
};

// Starts a helper session over `drives` on a thread for each connection.
class Launcher final : public Platform::SMARTHelperLauncher {
public:
    explicit Launcher(std::map<std::string, Drive> drives) : drives_(std::move(drives)) {}
    ~Launcher() override;

    Support::Result<std::unique_ptr<Platform::SMARTHelperConnection>, std::string> start() const override;
    int started() const;

private:
    std::map<std::string, Drive> drives_;
    mutable std::mutex mutex_;
    mutable std::vector<std::thread> sessions_;
};

// A launcher that never starts a helper, as when none is installed.
class NoHelper final : public Platform::SMARTHelperLauncher {
public:
    Support::Result<std::unique_ptr<Platform::SMARTHelperConnection>, std::string> start() const override
    {
        return Support::failure(std::string("no helper here"));
    }
};

} // namespace StandIn
