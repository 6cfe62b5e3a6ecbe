#pragma once

#include "Platform/blockdevice/BlockDevice.h"
#include "Platform/blockdevice/ReadOnlyCommand.h"
#include "Platform/blockdevice/SimulatedDisk.h"
#include "Support/Clock.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

// A disk that answers from its description. Every command takes its time on
// the given clock (a test's ManualClock advances instead of sleeping), so
// slow regions, failed reads and time-outs run instantly and repeatably. A
// command whose answer would come after its time-out fails as timed out when
// the time-out has passed.
// Reads return their blocks filled with the low byte of each block's address.
class SimulatedBlockDevice final : public BlockDevice {
public:
    SimulatedBlockDevice(SimulatedDisk disk, Support::Clock& clock, std::string name = "disk");

    Support::Result<std::size_t, CommandFailure> execute(std::span<const std::uint8_t> block,
                                                         std::span<std::uint8_t> dataIn,
                                                         double timeoutSeconds) override;
    bool stoppedAnswering() const override { return stopped_ && disk_.reportsStopping; }
    const std::string& description() const override { return description_; }

    const SimulatedDisk& disk() const { return disk_; }
    // Every command of the read-only set that reached the disk, in order, answered or not.
    const std::vector<ReadOnlyCommand>& received() const { return received_; }
    // Blocks that were not of the read-only set (never acted upon).
    std::uint64_t refusedBlocks() const { return refusedBlocks_; }
    // Reads answered so far, good or failed.
    std::uint64_t readsAnswered() const { return readsAnswered_; }

private:
    bool refusesByName(const std::string& name) const;
    void spend(double milliseconds);
    // Spends the time of an answer, or the time-out when the answer would come
    // later; true when the answer came in time.
    bool answersInTime(double milliseconds, double timeoutSeconds);

    SimulatedDisk disk_;
    Support::Clock& clock_;
    std::string description_;
    std::vector<ReadOnlyCommand> received_;
    std::uint64_t refusedBlocks_ = 0;
    std::uint64_t readsAnswered_ = 0;
    bool stopped_ = false;
};

} // namespace Platform
