#pragma once

#include "Platform/processes/ProcessTable.h"

namespace Platform {

// This computer's processes, read from /proc: the identifiers from the
// folder's numbered entries, bytes written from <pid>/io (write_bytes), the
// start from <pid>/stat measured from the boot time, the executable from the
// <pid>/exe link. A process the user may not inspect (another user's, without
// the right to trace it) has no readable usage record; a kernel thread has no
// executable.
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
    int procFd_;
    std::uint64_t bootSeconds_;
    std::uint64_t ticksPerSecond_;
};

} // namespace Platform
