#pragma once

#include "Support/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

// What a simulated disk is and how it answers, as a machine file's
// "blockDevices" section describes it (fixtures/machines/README.md).
struct SimulatedDisk {
    // A run of blocks that does not answer as the rest do.
    struct Region {
        enum class Answer {
            slow,       // reads touching it take `milliseconds` more
            unreadable, // reads touching it fail, after `milliseconds`
        };
        std::uint64_t firstBlock = 0;
        std::uint64_t blocks = 0;
        Answer answer = Answer::slow;
        double milliseconds = 0;

        bool operator==(const Region&) const = default;
    };

    std::uint64_t totalBlocks = 0;
    std::uint32_t blockSize = 512;
    double readMilliseconds = 1.0;           // every read, whatever its size
    std::optional<double> megabytesPerSecond; // and, when given, its bytes at this rate (10^6 bytes/s)
    std::vector<Region> regions;
    // After this many reads have been answered, the disk answers nothing more:
    // every later command waits out its time-out and fails.
    std::optional<std::uint64_t> stopsAnsweringAfterReads;
    // Whether the disk then says so (`stoppedAnswering`), as a USB transport
    // that gave up on a command does; false for one that just stays silent.
    bool reportsStopping = true;
    // Command names ("READ (10)", "READ CAPACITY (16)", …) answered with an
    // illegal-request error, as an enclosure that lacks them does.
    std::vector<std::string> refuses;
    // Reads asking for more bytes than this are refused the same way.
    std::optional<std::uint64_t> maxTransferBytes;
    // Raw answers to READ CAPACITY (10) and (16) instead of the true ones.
    std::optional<std::vector<std::uint8_t>> capacity10Answer;
    std::optional<std::vector<std::uint8_t>> capacity16Answer;
    // The largest read the system makes on the disk, for the read limit.
    std::optional<std::int64_t> maxReadBytes;

    static Support::Result<SimulatedDisk, std::string> fromJson(const nlohmann::json& json);

    bool operator==(const SimulatedDisk&) const = default;
};

} // namespace Platform
