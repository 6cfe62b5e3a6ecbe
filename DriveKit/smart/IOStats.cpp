#include "DriveKit/smart/IOStats.h"

#include <algorithm>
#include <chrono>

namespace DriveKit {

IOStats::Rates IOStats::rates(const IOStats& older) const
{
    const double elapsed = std::chrono::duration<double>(sampledUptime - older.sampledUptime).count();
    const double seconds = std::max(elapsed, 0.001);
    if (isRestart(older)) return {};
    return {static_cast<double>(bytesRead - older.bytesRead) / seconds,
            static_cast<double>(bytesWritten - older.bytesWritten) / seconds};
}

bool IOStats::isRestart(const IOStats& older) const
{
    return bytesRead < older.bytesRead || bytesWritten < older.bytesWritten;
}

} // namespace DriveKit
