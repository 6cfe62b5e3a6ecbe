#include "DriveKit/writes/ProcessWritesReader.h"

#include "DriveKit/writes/Utf8Text.h"

namespace DriveKit {

std::vector<ProcessWrites> ProcessWritesReader::snapshot() const
{
    std::vector<ProcessWrites> processes;
    const auto pids = table_.processIdentifiers();
    processes.reserve(pids.size());
    for (const std::int32_t pid : pids) {
        if (pid <= 0) continue;
        if (auto process = read(pid)) processes.push_back(std::move(*process));
    }
    return processes;
}

std::optional<ProcessWrites> ProcessWritesReader::read(std::int32_t pid) const
{
    // The usage record decides whether the process is listed at all; the
    // other questions are not asked of a process without one.
    const auto written = table_.bytesWritten(pid);
    if (!written) return std::nullopt;
    ProcessWrites process;
    process.pid = pid;
    process.written = *written;
    process.started = table_.startMicroseconds(pid).value_or(0);
    if (auto path = table_.executablePath(pid)) process.path = Utf8Text::repaired(*path);
    process.user = table_.user(pid);
    return process;
}

} // namespace DriveKit
