/*
 * Chooses by machine which folder rules a benchmark gets: a simulated machine takes its free space
 * from host_ and judges a folder's place only by whether the path is a directory here.
 */
#include "Pelloran/rules/benchmark/BenchmarkFolders.h"

namespace Pelloran {

std::shared_ptr<BenchmarkFolders> BenchmarkFolders::forMachine(const Platform::Machine& machine)
{
    if (machine.isSimulated()) return std::make_shared<SimulatedBenchmarkFolders>();
    return std::make_shared<HostBenchmarkFolders>();
}

std::optional<FreeSpace> SimulatedBenchmarkFolders::freeSpace(const std::filesystem::path& folder) const
{
    return host_.freeSpace(folder);
}

BenchmarkFolders::Place SimulatedBenchmarkFolders::place(const std::filesystem::path& folder, const std::string&) const
{
    // With the error code overload a path that cannot be examined does not throw; it reads as no
    // directory, so its place is unknown.
    std::error_code error;
    return std::filesystem::is_directory(folder, error) ? Place::onDrive : Place::unknown;
}

} // namespace Pelloran
