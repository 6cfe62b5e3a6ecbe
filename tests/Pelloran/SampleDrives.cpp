/*
 * Builds the drive summaries that the page tests and renders draw. Fixture files go through
 * readMachine, which runs the read pass over a simulated machine, and find picks one drive for
 * each named sample; the host's disk is put together by hand from a DriveKit::Drive instead. The
 * sample lists and the longest name are made once, on first use, and kept as statics that callers
 * get by reference.
 */
#include "SampleDrives.h"

#include "Pelloran/rules/model/DriveReadPass.h"
#include "Pelloran/rules/model/LimitedSummary.h"
#include "Platform/SimulatedMachine.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace Pelloran;
using Kind = DriveSummary::Kind;

namespace PelloranTesting {

namespace {

// Returns a copy of the first match, so the list's order decides between several. Without a match
// the running test fails, but an empty summary still fills the place, and the static lists below
// keep it for later callers.
DriveSummary find(const std::vector<DriveSummary>& list, const std::function<bool(const DriveSummary&)>& test)
{
    for (const auto& drive : list) {
        if (test(drive)) return drive;
    }
    ADD_FAILURE() << "no such sample drive";
    return DriveSummary{};
}

} // namespace

// A machine or services that do not load fail the test and give an empty list, in which find then
// has no drive to pick.
std::vector<DriveSummary> readMachine(const std::string& name)
{
    auto machine = Platform::SimulatedMachine::load(TestSupport::fixturePath("machines/" + name));
    EXPECT_TRUE(machine.ok());
    if (!machine.ok()) return {};
    auto services = DriveReadPass::Services::forMachine(Platform::Machine::simulated(machine.value()));
    EXPECT_TRUE(services.ok());
    if (!services.ok()) return {};
    auto made = std::move(services).value();
    // Each call makes locks of its own, so two passes made here share none.
    made.deviceLocks = std::make_shared<DeviceLocks>();
    return DriveReadPass(made).readDriveSummaries({}, true);
}

DriveSummary hostVirtualDisk()
{
    // Declared first, so the summary is made from start to end in the host's wording.
    const TestSupport::ScopedWording host(Support::Wording::host);
    DriveKit::Drive disk;
    disk.bsdName = "vda";
    // 256 GiB: 256 × 2^30 = 274,877,906,944 bytes.
    disk.sizeBytes = 274'877'906'944;
    disk.transport = DriveKit::Transport::other;
    disk.isInternal = true;
    disk.hostsBootVolume = true;
    disk.volumes = {DriveKit::Volume{"vda", std::nullopt, std::string("/"), std::string("ext4"), {}}};
    const auto conventions = Platform::MountConventions::host();
    // As the read pass makes it: the limited summary with the drive's own rows.
    auto summary = limitedSummary(disk, LimitedFacts{ErrorCounters::of(std::nullopt, conventions), true, LimitedCause::noHealthData},
                                  conventions);
    // Set last, since it asks the summary itself whether the drive is inside the computer.
    summary.insight = DriveInsight::limited(disk, summary.isInsideComputer());
    return summary;
}

const std::string& longestFixtureDriveName()
{
    static const std::string longest = [] {
        std::string found;
        for (const auto& entry : std::filesystem::directory_iterator(TestSupport::fixturePath("machines"))) {
            if (entry.path().extension() != ".json") continue;
            for (const auto& drive : readMachine(entry.path().filename().string())) {
                // Lengths are in bytes, not characters. On a tie the name met first stays, and the
                // order of a directory's entries is not fixed.
                if (drive.name.size() > found.size()) found = drive.name;
            }
        }
        return found;
    }();
    return longest;
}

const std::vector<Sample>& fixtureSamples()
{
    static const std::vector<Sample> samples = [] {
        const auto pass = readMachine("read-pass.json");
        const auto studio = readMachine("mac-studio-raid.json");
        std::vector<Sample> out;
        out.push_back({"healthy-nvme", find(pass, [](const auto& d) { return d.kind == Kind::internalSSD; })});
        // A SATA disk read in place whose own counters show wear and errors.
        out.push_back({"worn-ata", find(pass, [](const auto& d) { return d.bsdName == "disk10"; })});
        out.push_back({"failing", find(pass, [](const auto& d) {
                           return d.smartStatus == DriveKit::SMARTStatus::failing && d.tier == Tier::failing;
                       })});
        out.push_back({"limited-usb", find(pass, [](const auto& d) { return d.kind == Kind::usb && d.tier == Tier::limited; })});
        out.push_back({"raid-member", find(studio, [](const auto& d) { return d.raid.has_value(); })});
        return out;
    }();
    return samples;
}

const std::vector<Sample>& sampleDrives()
{
    static const std::vector<Sample> samples = [] {
        // A copy, so adding the host's disk leaves the fixture list as it was.
        auto out = fixtureSamples();
        out.push_back({"host-disk", hostVirtualDisk(), true});
        return out;
    }();
    return samples;
}

} // namespace PelloranTesting
