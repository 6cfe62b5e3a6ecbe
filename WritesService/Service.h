#pragma once

#include "DriveKit/writes/ProcessWrites.h"
#include "DriveKit/writes/WritesService.h"
#include "Support/Logger.h"

#include <functional>
#include <vector>

namespace WritesService {

// Answers one connection's calls: reads every process's counter afresh and
// replies with the encoded list, or with zero bytes (and one error line in
// the log) when the list cannot be encoded. Keeps no state between calls.
class Service final : public DriveKit::WritesService {
public:
    using Read = std::function<std::vector<DriveKit::ProcessWrites>()>;

    Service(Read read, const Support::Logger& log) : read_(std::move(read)), log_(log) {}

    void snapshotWithReply(const Reply& reply) override;

private:
    Read read_;
    const Support::Logger& log_;
};

} // namespace WritesService
