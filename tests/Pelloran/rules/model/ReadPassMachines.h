/*
 * Builds simulated machines, runs the drive read pass over them and compares the listed drives
 * with what a test expects. A machine comes from a fixture file or from JSON written here,
 * services() turns it into what DriveReadPass needs, and readMachine() does the whole way for a
 * fixture. The summaries then go to expectShown() for the full list, or to summaryNamed() and
 * smartRow() for one drive. Problems are reported as GoogleTest failures, so the helpers belong
 * inside a running test. The functions and texts are inline so that several test files can include
 * them.
 */
#pragma once

#include "Pelloran/rules/model/DriveReadPass.h"

#include "Pelloran/rules/model/LimitedSummary.h"
#include "Platform/SimulatedMachine.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The machines the drive read pass tests read, the stand-ins they read them
// through, and what the tests look for in the drives' list entries.
namespace ReadPassMachines {

using namespace Pelloran;

// A file that does not load fails the test with the loader's own description, and the caller gets
// null. EXPECT is used because ASSERT can only stand in functions that return void.
inline std::shared_ptr<const Platform::SimulatedMachine> machineFile(const std::string& name)
{
    auto machine = Platform::SimulatedMachine::load(TestSupport::fixturePath("machines/" + name));
    EXPECT_TRUE(machine.ok()) << (machine.ok() ? "" : machine.error().description);
    return machine.ok() ? machine.value() : nullptr;
}

// A machine written here, reading its pages from fixtures/pages as the fixture machines do.
inline std::shared_ptr<const Platform::SimulatedMachine> machineText(const nlohmann::json& document)
{
    // The text comes from `document`; the path gives the machine a place beside the fixture
    // machines, from which its pages are found.
    auto machine = Platform::SimulatedMachine::parse(document.dump(), TestSupport::fixturePath("machines/inline.json"));
    EXPECT_TRUE(machine.ok()) << (machine.ok() ? "" : machine.error().description);
    return machine.ok() ? machine.value() : nullptr;
}

// The machine's stand-ins, with device locks of the test's own.
inline DriveReadPass::Services services(const std::shared_ptr<const Platform::SimulatedMachine>& machine)
{
    auto made = DriveReadPass::Services::forMachine(Platform::Machine::simulated(machine));
    EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error());
    auto result = std::move(made).value();
    // Made anew on every call, so passes from two calls share no locks. A test in which passes
    // must wait for each other has to copy one Services, since the copies point to the same locks.
    result.deviceLocks = std::make_shared<DeviceLocks>();
    return result;
}

// Loads the machine and makes its services afresh on each call. What an earlier read learned over
// USB therefore has to be handed in through `reports`.
inline std::vector<DriveSummary> readMachine(const std::string& name, bool readLiveATA = true, const USBReports& reports = {})
{
    return DriveReadPass(services(machineFile(name))).readDriveSummaries(reports, readLiveATA);
}

// Returns a reference into `summaries`, so the list must outlive it: keep it in a variable instead
// of passing the result of readMachine() directly. A missing drive fails the test and gives an
// empty static summary, which the caller can still read.
inline const DriveSummary& summaryNamed(const std::vector<DriveSummary>& summaries, const std::string& bsdName)
{
    static const DriveSummary none;
    for (const auto& summary : summaries) {
        if (summary.bsdName == bsdName) return summary;
    }
    ADD_FAILURE() << bsdName << " is not listed";
    return none;
}

// Keeps the order of the list, which expectShown() relies on to check the order as well as the
// names.
inline std::vector<std::string> bsdNames(const std::vector<DriveSummary>& summaries)
{
    std::vector<std::string> names;
    for (const auto& summary : summaries) names.push_back(summary.bsdName);
    return names;
}

// The value of the drive's S.M.A.R.T. status row, "<none>" without one.
inline std::string smartRow(const DriveSummary& summary)
{
    std::string value = "<none>";
    // Counted because `value` keeps the last match, which alone would hide a row listed twice.
    int rows = 0;
    for (const auto& row : summary.insight.general) {
        if (row.key == "S.M.A.R.T. status") {
            value = row.value;
            ++rows;
        }
    }
    EXPECT_LE(rows, 1) << summary.bsdName;
    return value;
}

// What one drive's list entry shows.
struct Shown {
    std::string bsdName;
    std::string name;
    DriveSummary::Kind kind;
    Tier tier;
    std::string title;
    std::string line;
    std::string smartRow;
};

// Checks the names and their order first, then the fields drive by drive. Both lists must have the
// same length and order.
inline void expectShown(const std::vector<DriveSummary>& summaries, const std::vector<Shown>& expected)
{
    std::vector<std::string> wanted;
    for (const auto& want : expected) wanted.push_back(want.bsdName);
    // ASSERT leaves the function on a mismatch, so the loop below cannot index past a shorter
    // list. The lambda runs only on failure and prints what was listed, ready to compare with the
    // expected entries.
    ASSERT_EQ(bsdNames(summaries), wanted) << [&] {
        std::string listed;
        for (const auto& got : summaries) {
            listed += got.bsdName + " \"" + got.name + "\" " + std::string(rawValue(got.tier)) + " \"" + got.title +
                      "\" \"" + got.line + "\" " + smartRow(got) + "\n";
        }
        return listed;
    }();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& got = summaries[i];
        const auto& want = expected[i];
        // Adds the drive's name to any failure until the end of this round, since the checks below
        // do not say which drive they are on.
        SCOPED_TRACE(want.bsdName);
        EXPECT_EQ(got.bsdName, want.bsdName);
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_EQ(got.tier, want.tier);
        EXPECT_EQ(got.title, want.title);
        EXPECT_EQ(got.line, want.line);
        EXPECT_EQ(smartRow(got), want.smartRow);
    }
}

inline const std::string permission = "Pelloran needs permission to read this drive's health data. Run Pelloran's set-up "
                               "(tools/start) once: it installs the helper that reads drive health, asking for your "
                               "password.";
// Starts with a space because it is appended to another sentence.
inline const std::string tracksErrors = " Pelloran still tracks its read and write errors.";
inline const std::string nvmeBridge = "Its enclosure has an NVMe bridge, and Pelloran reads health over USB from SATA drives only.";
inline const std::string checkHealth = "Check health reads it over USB: Pelloran borrows the drive for a few seconds.";
inline const std::string failingItself = "The drive itself reports that it is failing. Copy what matters on it to another drive now.";
inline const std::string internalHealthy =
    "It has used 3% of its rated life. 14\u201320+ years left at your current usage. Nothing to do.";

// A Mac with one USB SATA enclosure at one port; `registryID` tells one
// attachment of a USB device from another.
inline nlohmann::json usbMachine(std::uint64_t registryID)
{
    // In these braces a list made up of pairs that start with a string becomes a JSON object, and
    // other lists become arrays. A single child therefore needs its own extra pair of braces. The
    // whole disk has an empty volume, and the mounted one, "Work", is on its partition.
    const nlohmann::json media = {
        {"class", "IOMedia"},
        {"properties", {{"BSD Name", "disk6"}, {"Whole", true}, {"Size", 1000204886016LL}, {"Preferred Block Size", 512}}},
        {"volume", nlohmann::json::object()},
        {"children",
         {{{"class", "IOMedia"},
           {"properties", {{"BSD Name", "disk6s1"}, {"Whole", false}}},
           {"volume", {{"name", "Work"}, {"mountPoint", "/Volumes/Work"}, {"kind", "apfs"}}}}}}};
    // Only the id differs between two calls. Machines made with two ids thus show the same
    // enclosure at the same location, attached a second time.
    const nlohmann::json device = {
        {"id", registryID},
        {"class", "IOUSBHostDevice"},
        {"properties",
         {{"UsbLinkSpeed", 5000000000LL}, {"idVendor", 5964}, {"idProduct", 4435}, {"locationID", 34603008},
          {"USB Product Name", "ASM1153E"}, {"USB Vendor Name", "ASMedia"}}},
        {"children",
         {{{"class", "IOSCSIPeripheralDeviceType00"},
           {"conformsTo", {"IOBlockStorageDevice", "IOService"}},
           {"properties",
            {{"Protocol Characteristics", {{"Physical Interconnect", "USB"}, {"Physical Interconnect Location", "External"}}},
             {"Device Characteristics", {{"Product Name", "Samsung SSD 870 EVO 1TB"}}}}},
           {"children", {{{"class", "IOBlockStorageDriver"}, {"children", {media}}}}}}}}};
    return {{"format", "pelloran-machine"},
            {"version", 1},
            {"name", "one USB drive"},
            {"deviceTree", {{"entries", {device}}}}};
}

// Leaves the device tree out altogether instead of giving it an empty list of entries.
inline nlohmann::json emptyMachine()
{
    return {{"format", "pelloran-machine"}, {"version", 1}, {"name", "no drives"}};
}

} // namespace ReadPassMachines
