#pragma once

#include "DriveKit/writes/ProcessWrites.h"
#include "DriveKit/writes/WritesServiceClient.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

namespace Pelloran {

// The application's side of the writes service: asks it for every process's
// write counter and hands back the list, or nothing when anything goes wrong
// (each failure logged once in the "writes" log). It waits at most `timeout`
// in all, starting the service on demand. It keeps one connection, talks only
// to a service of its own user, takes a reply of at most the service's
// largest size, and drops the connection whenever a call fails or runs out of
// time, so an answer that comes late is never read as the next call's.
// Blocking: call it away from the main thread. Calls from several threads
// take their turn.
class WritesHelperClient {
public:
    struct Options {
        std::filesystem::path socketPath;
        std::optional<std::filesystem::path> serviceExecutable; // none: never started
        std::chrono::milliseconds timeout{5000};
    };

    explicit WritesHelperClient(Options options);

    std::optional<std::vector<DriveKit::ProcessWrites>> snapshot();

    // The service program installed beside the application's own program (or
    // in its own folder beside the application's, as the build lays them out), when there is one.
    static std::optional<std::filesystem::path> serviceBeside(const std::filesystem::path& program);

private:
    std::chrono::milliseconds timeout_;
    DriveKit::WritesServiceClient client_;
};

} // namespace Pelloran
