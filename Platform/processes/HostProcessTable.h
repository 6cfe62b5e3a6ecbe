#pragma once

#include "Platform/processes/OwnWriteCounters.h"
#include "Platform/processes/ProcessTable.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace Platform {

// This computer's processes, read from /proc: the identifiers from the
// folder's numbered entries, bytes written from <pid>/io (write_bytes), the
// start from <pid>/stat measured from the boot time, the executable from the
// <pid>/exe link, the user from the owner of the <pid> folder. A process the user may not inspect (another user's, without
// the right to trace it) has no readable usage record; a kernel thread has no
// executable.
//
// The kernel's write_bytes also holds what every child the process reaped had
// written; the table answers each process's own bytes instead (see
// OwnWriteCounters), so it remembers the processes it read from one listing to
// the next. Listing the processes reads every counter at once; the counters and
// start times of that listing are then handed out once each to the questions
// that follow it, and a question outside a listing reads its process afresh.
//
// With a state file, what it remembers outlives the table: it goes on from the
// file at its first question and writes the file after every reading, so a
// service that stops and starts again answers as if it had run all along,
// instead of handing every process its whole kernel total again (which would
// credit a parent once more with every child already taken off it).
class HostProcessTable final : public ProcessTable {
public:
    // Opens the folder and reads the boot time once, so that every start time
    // this table gives is measured from the same moment and a process keeps
    // one start time from reading to reading. `stateFile`: where to keep what
    // it remembers (one table at a time may use a file); none: memory only.
    static Support::Result<std::shared_ptr<const HostProcessTable>, std::string>
    open(const std::string& procFolder = "/proc", std::optional<std::filesystem::path> stateFile = std::nullopt);

    HostProcessTable(int procFd, std::uint64_t bootSeconds, std::uint64_t ticksPerSecond, std::string boot = {},
                     std::optional<std::filesystem::path> stateFile = std::nullopt);
    ~HostProcessTable() override;
    HostProcessTable(const HostProcessTable&) = delete;
    HostProcessTable& operator=(const HostProcessTable&) = delete;

    std::vector<std::int32_t> processIdentifiers() const override;
    std::optional<std::uint64_t> bytesWritten(std::int32_t pid) const override;
    std::optional<std::uint64_t> startMicroseconds(std::int32_t pid) const override;
    // The link's target without the " (deleted)" the kernel appends once the
    // file was removed (a program that was upgraded while it ran).
    std::optional<std::string> executablePath(std::int32_t pid) const override;
    // The owner of the process's folder: its effective user.
    std::optional<std::uint32_t> user(std::int32_t pid) const override;

private:
    struct Stat {
        std::int32_t parentPid = 0;
        std::uint64_t startTicks = 0;
        bool isKernelThread = false;
    };
    // A listing's answers for one process, each given out once; kept until the next listing.
    struct Listed {
        std::optional<std::uint64_t> written;
        std::optional<std::uint64_t> startMicroseconds;
        bool isKernelThread = false; // it has no executable
        bool writtenTaken = false;
        bool startTaken = false;
        bool pathTaken = false;
    };

    std::optional<std::uint64_t> kernelTotal(std::int32_t pid) const;
    std::optional<Stat> stat(std::int32_t pid) const;
    std::uint64_t microsecondsOf(std::uint64_t startTicks) const;
    bool isAlive(const OwnWriteCounters::Identity& process) const;
    // Goes on from the state file, once, before the first reading. Call under the lock.
    void restoreLocked() const;
    // Writes what is known to the state file. Call under the lock.
    void saveLocked() const;

    int procFd_;
    std::uint64_t bootSeconds_;
    std::uint64_t ticksPerSecond_;
    std::string boot_; // tells this boot from others in the state file
    std::optional<std::filesystem::path> stateFile_;
    mutable std::mutex mutex_; // guards the three below
    mutable OwnWriteCounters counters_;
    mutable std::unordered_map<std::int32_t, Listed> listed_;
    mutable bool restored_ = false;
};

} // namespace Platform
