#pragma once

#include "Platform/processes/OwnWriteCounters.h"
#include "Platform/processes/ProcessTable.h"

#include <mutex>
#include <unordered_map>

namespace Platform {

// This computer's processes, read from /proc: the identifiers from the
// folder's numbered entries, bytes written from <pid>/io (write_bytes), the
// start from <pid>/stat measured from the boot time, the executable from the
// <pid>/exe link. A process the user may not inspect (another user's, without
// the right to trace it) has no readable usage record; a kernel thread has no
// executable.
//
// The kernel's write_bytes also holds what every child the process reaped had
// written; the table answers each process's own bytes instead (see
// OwnWriteCounters), so it remembers the processes it read from one listing to
// the next. Listing the processes reads every counter at once; the counters and
// start times of that listing are then handed out once each to the questions
// that follow it, and a question outside a listing reads its process afresh.
class HostProcessTable final : public ProcessTable {
public:
    // Opens the folder and reads the boot time once, so that every start time
    // this table gives is measured from the same moment and a process keeps
    // one start time from reading to reading.
    static Support::Result<std::shared_ptr<const HostProcessTable>, std::string> open(const std::string& procFolder = "/proc");

    HostProcessTable(int procFd, std::uint64_t bootSeconds, std::uint64_t ticksPerSecond);
    ~HostProcessTable() override;
    HostProcessTable(const HostProcessTable&) = delete;
    HostProcessTable& operator=(const HostProcessTable&) = delete;

    std::vector<std::int32_t> processIdentifiers() const override;
    std::optional<std::uint64_t> bytesWritten(std::int32_t pid) const override;
    std::optional<std::uint64_t> startMicroseconds(std::int32_t pid) const override;
    // The link's target without the " (deleted)" the kernel appends once the
    // file was removed (a program that was upgraded while it ran).
    std::optional<std::string> executablePath(std::int32_t pid) const override;

private:
    struct Stat {
        std::int32_t parentPid = 0;
        std::uint64_t startTicks = 0;
    };
    // A listing's answers for one process, each given out once.
    struct Listed {
        std::optional<std::uint64_t> written;
        std::optional<std::uint64_t> startMicroseconds;
        bool writtenTaken = false;
        bool startTaken = false;
    };

    std::optional<std::uint64_t> kernelTotal(std::int32_t pid) const;
    std::optional<Stat> stat(std::int32_t pid) const;
    std::uint64_t microsecondsOf(std::uint64_t startTicks) const;
    bool isAlive(const OwnWriteCounters::Identity& process) const;

    int procFd_;
    std::uint64_t bootSeconds_;
    std::uint64_t ticksPerSecond_;
    mutable std::mutex mutex_; // guards the two below
    mutable OwnWriteCounters counters_;
    mutable std::unordered_map<std::int32_t, Listed> listed_;
};

} // namespace Platform
