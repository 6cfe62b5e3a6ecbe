/*
 * Fetches the per-process write counters in two steps, first the raw reply through client_ and
 * then its decoding, and turns a failure of either into one log line and an empty optional. A
 * caller can therefore tell the failures apart only in the log. A static lookup, which needs no
 * client, finds the service's program on disk.
 */
#include "Pelloran/rules/writesmodel/WritesHelperClient.h"

#include "DriveKit/writes/WritesServiceReply.h"
#include "Pelloran/rules/writesmodel/WritesLog.h"

#include <unistd.h>

namespace Pelloran {

namespace {

constexpr const char* serviceProgramName = "PelloranWrites";

} // namespace

WritesHelperClient::WritesHelperClient(Options options)
    : timeout_(options.timeout),
      client_(DriveKit::WritesServiceClient::Options{options.socketPath, options.serviceExecutable, options.timeout})
{
}

std::optional<std::vector<DriveKit::ProcessWrites>> WritesHelperClient::snapshot()
{
    auto data = client_.snapshotData();
    if (!data.ok()) {
        // timeout_ is kept beside the client's own copy for this text alone; 5000 ms is logged as
        // 5 seconds.
        if (data.error().reason == DriveKit::WritesServiceClient::Failure::Reason::timedOut) {
            writesLog().error("helper: no answer in {:f} s", std::chrono::duration<double>(timeout_).count());
        } else {
            writesLog().error("helper: {}", data.error().description);
        }
        return std::nullopt;
    }
    auto processes = DriveKit::WritesServiceReply::decode(data.value());
    if (!processes.ok()) {
        writesLog().error("helper: couldn't read its answer ({} bytes): {}", data.value().size(),
                          processes.error().description);
        return std::nullopt;
    }
    return std::move(processes).value();
}

std::optional<std::filesystem::path> WritesHelperClient::serviceBeside(const std::filesystem::path& program)
{
    // Installed side by side, or in the build tree, where each program has a folder of its own.
    const auto folder = program.parent_path();
    // For /a/bin/App this tries /a/bin/PelloranWrites, then /a/WritesService/PelloranWrites, and
    // the first one this process may execute wins.
    for (const auto& candidate : {folder / serviceProgramName, folder.parent_path() / "WritesService" / serviceProgramName}) {
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

} // namespace Pelloran
