#pragma once

#include "Platform/Machine.h"
#include "Support/Clock.h"
#include "Support/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// The stand-in for a Mac's backup tool (Time Machine's tmutil): whether a
// backup is running now, and where its destinations are mounted. The USB
// health check asks before it unmounts a drive, so it never pulls a drive
// out from under a backup that is writing to it.
//
// Two backends:
//  - HostBackupStatus: Linux has no Time Machine and no system backup of that
//    kind whose run could be asked about, so it always answers that no backup
//    is running and that there are no destinations;
//  - SimulatedBackupStatus answers from the "timeMachine" section of a
//    machine file: the text the Mac's tool prints for its status and for its
//    destinations (fixtures/machines/README.md), read as the Mac's is read.
//
// Each question is bounded in time: a tool that has not answered within the
// limit counts as one that could not be asked (no backup, no destinations).
class BackupStatus {
public:
    virtual ~BackupStatus() = default;

    // True when a backup is running now.
    virtual bool isRunning(Support::Duration limit) const = 0;
    // The mount points of the backup destinations, in the tool's order.
    virtual std::vector<std::string> destinationMountPoints(Support::Duration limit) const = 0;

    // The Mac's tool's status output says a backup runs: it holds "Running = 1".
    static bool statusSaysRunning(std::string_view statusOutput);
    // The mount points its destination listing names: of every line that
    // begins with "Mount Point", the text after its first colon, trimmed of
    // spaces and tabs (a line without text after the colon gives the text
    // before it, as splitting at the colon and keeping the last piece does).
    static std::vector<std::string> mountPointsOf(std::string_view destinationInfo);

    // The host's answer, or the simulated machine's section on `clock`.
    static Support::Result<std::shared_ptr<const BackupStatus>, std::string> forMachine(const Machine& machine,
                                                                                       Support::Clock& clock);
};

// This Linux computer: no Time Machine, so never a running backup.
class HostBackupStatus final : public BackupStatus {
public:
    bool isRunning(Support::Duration) const override { return false; }
    std::vector<std::string> destinationMountPoints(Support::Duration) const override { return {}; }
};

// A simulated machine's "timeMachine" section. Each question takes the
// section's `answersAfterSeconds` on the clock, or the limit when that is
// shorter, and then counts as unanswered.
class SimulatedBackupStatus final : public BackupStatus {
public:
    struct Script {
        std::optional<std::string> status;          // what "status" prints; absent: the tool cannot be run
        std::optional<std::string> destinationInfo; // what "destinationinfo" prints; absent likewise
        Support::Duration answerTime{};             // how long each run takes
    };

    // The section's own JSON; a section that breaks the format is refused with the place and the reason.
    static Support::Result<std::shared_ptr<const SimulatedBackupStatus>, std::string>
    fromSection(const nlohmann::json& section, Support::Clock& clock);

    SimulatedBackupStatus(Script script, Support::Clock& clock) : script_(std::move(script)), clock_(clock) {}

    bool isRunning(Support::Duration limit) const override;
    std::vector<std::string> destinationMountPoints(Support::Duration limit) const override;

private:
    // The output of one run, or nothing when it cannot be run or takes longer than the limit.
    std::optional<std::string> run(const std::optional<std::string>& output, Support::Duration limit) const;

    Script script_;
    Support::Clock& clock_;
};

} // namespace Platform
