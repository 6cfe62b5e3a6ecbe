/*
 * Gives scan tests a drive backed by a simulated disk built from JSON, a recorder for progress
 * reports and a search through log lines.
 */
#pragma once

#include "DriveKit/scan/BlockDeviceDrive.h"
#include "DriveKit/scan/Result.h"
#include "Platform/blockdevice/SimulatedBlockDevice.h"
#include "Platform/blockdevice/SimulatedDisk.h"
#include "Support/Clock.h"

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ScanTests {

// A simulated disk described in the machine file's words, wrapped as the drive
// the scan reads, on a fake clock.
struct Rig {
    // Declared before drive, so it is destroyed after the device that was given it.
    Support::ManualClock clock;
    Platform::SimulatedBlockDevice* disk = nullptr; // owned by drive
    std::unique_ptr<DriveKit::BlockDeviceDrive> drive;

    explicit Rig(const std::string& json)
    {
        auto description = Platform::SimulatedDisk::fromJson(nlohmann::json::parse(json));
        // EXPECT lets the constructor carry on after a bad description, so a default disk is used
        // below and value() is not called on a failure.
        EXPECT_TRUE(description.ok()) << (description.ok() ? "" : description.error());
        auto device = std::make_unique<Platform::SimulatedBlockDevice>(description.ok() ? description.value()
                                                                                        : Platform::SimulatedDisk{},
                                                                       clock, "disk4");
        // Taken before the move, which leaves device empty.
        disk = device.get();
        drive = std::make_unique<DriveKit::BlockDeviceDrive>(std::move(device));
    }

    // The reads the disk received, as (lba, blocks), in order.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> reads() const
    {
        std::vector<std::pair<std::uint64_t, std::uint32_t>> list;
        for (const auto& command : disk->received()) {
            // Commands that are not reads are left out.
            if (command.isRead()) list.emplace_back(command.lba, command.blocks);
        }
        return list;
    }

    std::vector<std::string> lines() const { return drive->log().lines(); }
};

// Records every progress report.
struct Progress {
    std::vector<DriveKit::SurfaceScan::Result> reports;
    std::function<void(const DriveKit::SurfaceScan::Result&)> callback()
    {
        // The callback captures this, so the Progress must stay alive and in place while it is in
        // use.
        return [this](const DriveKit::SurfaceScan::Result& result) { reports.push_back(result); };
    }
};

inline bool contains(const std::vector<std::string>& lines, const std::string& line)
{
    // Matches a whole line, not part of one.
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace ScanTests
