#pragma once

#include "Platform/SimulatedMachine.h"
#include "Platform/smart/SMARTClients.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

// The SMART user clients of a simulated machine: each drive of the machine
// file's "smart" section answers with its raw pages, or with the failure
// scripted for an operation (fixtures/machines/README.md).
class SimulatedSMARTClients final : public SMARTClients {
public:
    struct Drive {
        SMARTProtocol protocol = SMARTProtocol::ata;
        // ATA
        std::optional<std::vector<std::uint8_t>> identify;
        std::uint32_t identifySize = 512;
        std::optional<std::vector<std::uint8_t>> data;
        std::optional<std::vector<std::uint8_t>> thresholds;
        std::map<std::uint32_t, std::vector<std::uint8_t>> logs;
        bool thresholdExceeded = false;
        std::uint8_t powerMode = 0xFF; // CHECK POWER MODE's answer: FFh active or idle, 00h standby
        // NVMe
        std::optional<std::vector<std::uint8_t>> log;
        std::optional<std::vector<std::uint8_t>> controllerIdentify;
        // Operation name → the status it fails with.
        std::map<std::string, IOReturn> failures;
        // How a self-test started on the drive goes (none: it runs ten reads and passes).
        struct SelfTestScript {
            std::uint8_t outcome = 0;        // the status code it ends with (0 passed, 1 aborted by the host, 7 read failure, …)
            int stopsAtPercent = 100;        // the percentage done at which it ends (an outcome other than passed) or the drive stops answering
            std::optional<std::uint32_t> failingLBA; // logged with a failed test
            bool stopsAnswering = false;     // at stopsAtPercent every later SMART READ DATA fails (not responding)
            int staleReads = 0;              // reads after the start that still show the status from before it
            std::optional<int> powerOnHours; // the hours logged with the test (none: those of the newest entry, else 0)
            bool operator==(const SelfTestScript&) const = default;
        };
        std::optional<SelfTestScript> selfTest;
    };

    // A self-test a simulated drive was asked to start.
    struct StartedSelfTest {
        std::string disk;
        bool extended = false;
        bool operator==(const StartedSelfTest&) const = default;
    };

    explicit SimulatedSMARTClients(const SimulatedMachine& machine);
    explicit SimulatedSMARTClients(std::map<std::string, Drive> drives);

    std::unique_ptr<SMARTNode> findNode(std::string_view bsdName, SMARTProtocol protocol) const override;

    // Entries of the section that could not be read, with the reason (those drives offer no SMART).
    const std::vector<std::string>& problems() const { return problems_; }
    std::vector<StartedSelfTest> startedSelfTests() const;

    // The status a failure is written as: a number, "0x…" hex text, or a name
    // ("timeout", "notPrivileged", "unsupported", "noDevice", "ioError", "busy",
    // "deviceError", "notResponding", "error").
    static std::optional<IOReturn> failureFromJson(const nlohmann::json& value);

    struct State; // a drive's pages and the self-tests it was asked to run, shared by its nodes

private:
    std::map<std::string, std::shared_ptr<State>, std::less<>> drives_;
    std::vector<std::string> problems_;
};

} // namespace Platform
