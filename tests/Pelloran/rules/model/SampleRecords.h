/*
 * Supplies test data for stored drive summaries: one sparse, one filled in, and a check of JSON
 * text against golden files. Text from storedText can go straight to expectGolden, which compares
 * byte for byte, so changing a value in a summary also changes any golden file made from it. The
 * functions are inline so that several test files can include the header.
 */
#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

// Records the model tests share: a summary with every field set, one with
// every optional field absent, and the golden-file comparison.
namespace SampleRecords {

using Pelloran::DriveInsight;
using Pelloran::DriveSummary;
using Pelloran::HistoryFinding;
using Pelloran::Tier;

// Leaves the fields it doesn't name at their defaults, so a record made from it shows how absent
// values are stored. The id repeats bsdName, as it does for a drive without a serial.
inline DriveSummary minimalSummary()
{
    DriveSummary summary;
    summary.id = "disk7";
    summary.bsdName = "disk7";
    summary.name = "Holiday";
    summary.model = "Not reported";
    summary.kind = DriveSummary::Kind::sdCard;
    summary.tier = Tier::limited;
    summary.title = "SD cards don't report health data.";
    summary.line = "Pelloran tracks its read and write errors, its speed and its free space.";
    summary.capacityBytes = 63'864'569'856;
    summary.readSource = "SD cards share no health data.";
    return summary;
}

// A USB SATA SSD read through a hand-over, a member of a degraded mirror,
// with history findings: every one of the 47 fields holds a value.
inline DriveSummary fullSummary()
{
    DriveSummary summary;
    summary.id = "S5STNF0T812345X";
    summary.bsdName = "disk4";
    summary.name = "Samsung 870 QVO";
    summary.model = "SSD 870 QVO 4TB";
    summary.kind = DriveSummary::Kind::usb;
    summary.tier = Tier::warning;
    summary.score = 58;
    summary.title = "This drive needs care.";
    summary.line = "Spare capacity fell 12 points this week. One of 2 drives in the Raid2TB mirror (RAID 1), which is degraded.";
    summary.findings = {"Spare capacity is getting low (84%).", "Spare capacity fell 12 points this week."};
    summary.lifeLeft = 91;
    summary.lifeUsed = 9;
    summary.spare = 84;
    // The largest unsigned 64-bit value shows up lossy number handling: a double would round
    // 18446744073709551615 up to 18446744073709551616, and a signed 64-bit integer cannot hold it.
    // dataWrittenBytes uses the same number.
    summary.dataErrors = std::numeric_limits<std::uint64_t>::max();
    summary.forecast = DriveKit::LifeForecast{3.5, 7.25, DriveKit::LifeForecast::Confidence::medium, false};
    summary.temperatureC = 41;
    summary.powerOnHours = 8'760;
    summary.dataWrittenBytes = 18'446'744'073'709'551'615ull;
    summary.capacityBytes = 4'000'787'030'016;
    summary.link = "USB 10 Gb/s";
    summary.linkNote = "Supports \u2066SATA 6 Gb/s\u2069";
    summary.ceilingMBps = 1'050;
    summary.readSource = "ATA SMART over USB, read through the enclosure's bridge.";
    // One row has an empty note and a key, the other a note and no key, so both shapes are
    // covered.
    summary.healthLog = {{"Reallocated Sector Count", "0", "", "Reallocated Sector Count"},
                         {"Wear Leveling Count", "91", "Normalized", std::nullopt}};
    summary.isRAIDMember = true;
    summary.mountPoint = "/Volumes/Raid2TB";
    summary.volumeName = "Raid2TB";
    summary.raid = DriveKit::RAIDInfo{"Raid2TB", "Mirror", "Degraded", "Online", 2, std::string("disk12")};
    summary.modelHidden = false;
    summary.hostsBootVolume = false;
    summary.space = Pelloran::FreeSpace{412'300'000'000, 2'000'000'000'000};
    // The first volume has 0 bytes free and the second has no space figure at all. The two must
    // not be stored alike.
    summary.volumes = {
        {"Backups", "/Volumes/Backups", std::string("apfs"), true, Pelloran::FreeSpace{0, 1'000'000'000'000}},
        {"Raid2TB", "/Volumes/Raid2TB", std::nullopt, false, std::nullopt},
    };
    // The three indicators differ in what they lack: this one has a number and a key, the next has
    // no number, and the last has neither.
    DriveInsight::Indicator spare{"Available reserved space", "84%", 84, DriveKit::IndicatorStatus::watch,
                                  "Spare blocks left", std::string("Available reserved space")};
    DriveInsight::Indicator attribute{"Attribute 230", "77,000", std::nullopt, DriveKit::IndicatorStatus::failing,
                                      "Below the drive's own threshold", std::string("Attribute 230")};
    DriveInsight::Indicator unkeyed{"Temperature", "41 \u00B0C", std::nullopt, DriveKit::IndicatorStatus::ok, "Now",
                                    std::nullopt};
    // The first volume name contains a comma. Splitting the joined text "Work, 2024, Photos" would
    // give three names, so the list at the end holds the two real ones.
    summary.insight = DriveInsight{{{"Volumes", "Work, 2024, Photos", "", std::string("Volumes")},
                                    {"Device", "/dev/disk4", "", std::string("Device")}},
                                   {spare, attribute, unkeyed},
                                   std::nullopt,
                                   std::nullopt,
                                   {"Work, 2024", "Photos"}};
    // Both this key and the signature below end in 4000787030016, the value of capacityBytes, so
    // keep the three in step when changing the capacity.
    summary.usbKey = "336592896-4000787030016";
    summary.usbSignature = "174C:55AA:4000787030016";
    summary.usbProductName = "ASM1153E";
    summary.disksOnTop = {"disk12", "disk5"};
    summary.smartStatus = DriveKit::SMARTStatus::verified;
    summary.liveUSBHealth = true;
    summary.selfTests = {{1, DriveKit::SelfTest::Outcome::passed, 8'700, std::nullopt},
                         {2, DriveKit::SelfTest::Outcome::readFailure, 8'100, 0xFFFF'FFFFu}};
    summary.readOnly = false;
    summary.flaggedSignals = std::vector<std::string>{"spare"};
    // The first finding carries a tier and a number and the second has neither, which covers both
    // forms of the optional members.
    summary.history = std::vector<HistoryFinding>{
        {HistoryFinding::Rule::spareDrop, Tier::warning, "Spare capacity fell 12 points this week.", 12, false},
        {HistoryFinding::Rule::errorLogRising, std::nullopt, "The drive's error log grew this week.", std::nullopt, false},
    };
    // Differs from score, which is 58, so a record that mixed up the two fields would not match.
    summary.ownScore = 63;
    summary.transferMode = DriveKit::TransferMode{"USB 10 Gb/s", std::nullopt, "SATA 6 Gb/s", "SATA 6 Gb/s", std::nullopt};
    summary.hasVolumes = true;
    summary.usbNVMeBridge = false;
    return summary;
}

// The JSON text the records are stored as: two-space indent, keys sorted.
inline std::string storedText(const nlohmann::json& json) { return json.dump(2); }

// Compares the text with a golden file byte for byte. With
// PELLORAN_WRITE_GOLDEN=1 the file is written instead, to be read over before it is committed.
inline void expectGolden(const std::string& text, const std::string& name)
{
    const auto path = TestSupport::fixturePath("records/" + name);
    // Only the exact value 1 switches to writing; an unset variable or any other text compares as
    // usual. The null test comes first because a std::string must not be built from a null
    // pointer.
    if (const char* write = std::getenv("PELLORAN_WRITE_GOLDEN"); write && std::string(write) == "1") {
        TestSupport::writeFile(path, text);
        return;
    }
    // A fatal assertion returns from this function only, so the calling test goes on after a
    // missing file.
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    const std::string golden = TestSupport::readFile(path);
    if (golden != text) {
        // The new text goes to the temporary directory, which leaves the golden file untouched and
        // lets the two be compared with a diff tool. ADD_FAILURE is not fatal, so later
        // comparisons in the same test still run.
        const auto actual = std::filesystem::temp_directory_path() / (name + ".actual");
        TestSupport::writeFile(actual, text);
        ADD_FAILURE() << name << " differs from its golden file; the text written now is at " << actual;
    }
}

} // namespace SampleRecords
