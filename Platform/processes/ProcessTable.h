#pragma once

#include "Platform/Machine.h"
#include "Support/Clock.h"
#include "Support/Result.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

// The kernel's per-process counters that the writes accounting reads: which
// processes exist, and for each its bytes written to storage, its start time
// and its executable. Every question may go unanswered for a process the user
// may not inspect or that ended meanwhile; the caller decides what that means.
// Calls may run on any thread at the same time.
class ProcessTable {
public:
    virtual ~ProcessTable() = default;

    // The identifiers of the processes that exist now, in the order the kernel lists them.
    virtual std::vector<std::int32_t> processIdentifiers() const = 0;
    // Bytes the process itself has written to storage since it started (not
    // those of the children it reaped); nothing when its usage record cannot be read.
    virtual std::optional<std::uint64_t> bytesWritten(std::int32_t pid) const = 0;
    // When the process started, in microseconds since 1970-01-01 00:00 UTC.
    virtual std::optional<std::uint64_t> startMicroseconds(std::int32_t pid) const = 0;
    // The executable's path as the kernel gives it (raw bytes, not checked as UTF-8).
    virtual std::optional<std::string> executablePath(std::int32_t pid) const = 0;
    // The user the process runs as (its effective user id); nothing when it
    // cannot be read or the table does not tell.
    virtual std::optional<std::uint32_t> user(std::int32_t) const { return std::nullopt; }
};

// The process table the machine answers with: /proc on the host, the
// machine file's "processes" section when simulated. The clock must outlive
// the table (a simulated counter with a rate grows with it). `stateFile`:
// where the host's table keeps what it remembers between runs (see
// HostProcessTable); a simulated table needs none.
Support::Result<std::shared_ptr<const ProcessTable>, std::string>
processTableFor(const Machine& machine, const Support::Clock& clock,
                std::optional<std::filesystem::path> stateFile = std::nullopt);

} // namespace Platform
