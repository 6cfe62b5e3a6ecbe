/*
 * Calls `reply` once on either path and before returning, so a caller may pass a lambda that
 * refers to its own locals.
 */
#include "WritesService/Service.h"

#include "DriveKit/writes/WritesServiceReply.h"

namespace WritesService {

void Service::snapshotWithReply(const Reply& reply)
{
    const auto processes = read_();
    auto data = DriveKit::WritesServiceReply::encode(processes);
    if (data.ok()) {
        reply(data.value());
        return;
    }
    log_.error("couldn't encode {} counters: {}", processes.size(), data.error().description);
    reply(std::string());
}

} // namespace WritesService
