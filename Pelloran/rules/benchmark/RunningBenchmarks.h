#pragma once

#include <mutex>
#include <set>
#include <string>

namespace Pelloran {

// The drives being benchmarked in this process, by drive key, so a second
// benchmark of a drive that is already being measured is refused: two tests
// on one drive would each measure half of it.
class RunningBenchmarks {
public:
    static RunningBenchmarks& shared();

    // False when the drive is already being benchmarked.
    bool claim(const std::string& driveKey);
    void release(const std::string& driveKey);
    bool isRunning(const std::string& driveKey) const;

private:
    mutable std::mutex mutex_;
    std::set<std::string> keys_;
};

} // namespace Pelloran
