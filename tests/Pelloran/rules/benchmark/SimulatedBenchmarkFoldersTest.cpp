#include "Pelloran/rules/benchmark/BenchmarkFolders.h"

#include "Platform/Machine.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace Pelloran;

// On a simulated machine the benchmark still writes into a folder of this
// computer, which no simulated drive holds: the folder picked stands for the
// drive measured, whichever drive that is, and its free space is this
// computer's, where the test file really goes.
TEST(SimulatedBenchmarkFolders, AFolderOfThisComputerStandsForTheSimulatedDrive)
{
    TestSupport::TemporaryFolder folder;
    const auto machine = Platform::SimulatedMachine::load(TestSupport::fixturePath("machines/workstation.json"));
    ASSERT_TRUE(machine.ok());
    const auto folders = BenchmarkFolders::forMachine(Platform::Machine::simulated(machine.value()));

    struct Case {
        const char* what;
        std::filesystem::path folder;
        std::string drive;
        BenchmarkFolders::Place place;
    };
    const std::vector<Case> cases{
        {"the SATA SSD", folder.path(), "disk2", BenchmarkFolders::Place::onDrive},
        {"the internal SSD", folder.path(), "disk0", BenchmarkFolders::Place::onDrive},
        {"a folder that is gone", folder / "gone", "disk2", BenchmarkFolders::Place::unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(folders->place(c.folder, c.drive), c.place) << c.what;

    const auto space = folders->freeSpace(folder.path());
    const auto here = HostBenchmarkFolders().freeSpace(folder.path());
    ASSERT_TRUE(space && here);
    EXPECT_EQ(space->total, here->total);

    // This computer's folders are placed by this computer's disks.
    EXPECT_NE(dynamic_cast<const HostBenchmarkFolders*>(BenchmarkFolders::forMachine(Platform::Machine::host()).get()),
              nullptr);
}
