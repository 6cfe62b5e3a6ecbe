#pragma once

#include "DriveKit/smart/scsi/SAT.h"
#include "DriveKit/usb/CapturedUSBDrive.h"
#include "Platform/smart/HexPage.h"
#include "Platform/usbhost/SimulatedUSBHost.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace USBRig {

using Bytes = std::vector<std::uint8_t>;

// The INQUIRY command block every rig test sends first.
inline const Bytes inquiry(DriveKit::SAT::inquiry.begin(), DriveKit::SAT::inquiry.end());

// Where the test enclosures sit: bus 2, port 1.
inline constexpr std::int64_t location = 0x0002'0100'0000'0000;

// A machine with the SSD pages as drive disk6, a small disk6 to read, and
// the given "usbHost" devices (a JSON list).
inline std::shared_ptr<const Platform::SimulatedMachine> machine(const std::string& devices)
{
    const std::string text = R"({"format": "pelloran-machine", "version": 1, "name": "USB test machine",
      "smart": {"disk6": {"protocol": "ata", "identify": "file:../pages/ata/ssd-identify.hex",
                          "data": "file:../pages/ata/ssd-data.hex", "thresholds": "file:../pages/ata/ssd-thresholds.hex"}},
      "blockDevices": {"disk6": {"blocks": 4096, "blockSize": 512, "readMs": 0,
                                 "regions": [{"firstBlock": 1024, "blocks": 8, "answer": "unreadable", "ms": 0}]}},
      "usbHost": {"devices": )" + devices + "}}";
    auto loaded = Platform::SimulatedMachine::parse(text, TestSupport::fixturePath("machines/usb-test.json"));
    EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? "" : loaded.error().description);
    return loaded.ok() ? loaded.value() : nullptr;
}

// One enclosure at `location` backed by disk6, with the given extra keys
// (JSON members without braces, such as `"settings": ["uas"]`).
inline std::string enclosure(const std::string& extra)
{
    return R"([{"locationID": )" + std::to_string(location) +
           R"(, "drive": {"vendor": "ASMT", "product": "2115", "smart": "disk6", "disk": "disk6"})" +
           (extra.empty() ? std::string() : ", " + extra) + "}]";
}

// A simulated host with one enclosure, timed by a manual clock so set-up
// waits and Bulk-Only time-outs take no real time.
struct Rig {
    Support::ManualClock clock;
    std::shared_ptr<const Platform::SimulatedMachine> machine;
    std::shared_ptr<Platform::SimulatedUSBHost> host;
    std::shared_ptr<Platform::SimulatedUSBTarget> target;

    explicit Rig(const std::string& extra, const std::string& devices = {})
        : machine(USBRig::machine(devices.empty() ? enclosure(extra) : devices)),
          host(std::make_shared<Platform::SimulatedUSBHost>(machine, clock)), target(host->target(location))
    {
        EXPECT_TRUE(host->problems().empty()) << ::testing::PrintToString(host->problems());
    }

    DriveKit::CapturedUSBDrive::Options options()
    {
        DriveKit::CapturedUSBDrive::Options options;
        options.clock = &clock;
        options.isRoot = [] { return true; };
        options.uasTiming.drainSeconds = 0.5;
        return options;
    }

    Support::Result<std::shared_ptr<DriveKit::CapturedUSBDrive>, DriveKit::CapturedUSBDrive::Failure> capture()
    {
        return DriveKit::CapturedUSBDrive::capture(*host, location, options());
    }

    std::shared_ptr<DriveKit::CapturedUSBDrive> captured()
    {
        auto drive = capture();
        EXPECT_TRUE(drive.ok()) << (drive.ok() ? "" : drive.error().description()) << "\n"
                                << ::testing::PrintToString(DriveKit::CapturedUSBDrive::lastDiagnostics());
        return drive.ok() ? drive.value() : nullptr;
    }

    bool saw(const std::string& event) const
    {
        const auto events = target->events();
        return std::find(events.begin(), events.end(), event) != events.end();
    }
};

// A 512-byte page of fixtures/pages, zero-filled past its end as the drive gives it.
inline std::vector<std::uint8_t> page(const std::string& name)
{
    auto bytes = Platform::HexPage::load(TestSupport::fixturePath("pages/ata/" + name));
    EXPECT_TRUE(bytes.ok());
    auto page = bytes.ok() ? bytes.value() : std::vector<std::uint8_t>{};
    page.resize(512, 0);
    return page;
}

inline bool holdsLine(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

inline bool holdsFragment(const std::vector<std::string>& lines, const std::string& fragment)
{
    return std::any_of(lines.begin(), lines.end(), [&](const auto& line) { return line.find(fragment) != std::string::npos; });
}

} // namespace USBRig
