#pragma once

#include <functional>
#include <string>

namespace DriveKit {

// The writes service's one call, shared by the service and its clients:
// `snapshotWithReply` reads every process's write counter and calls `reply`
// exactly once, before it returns, with the JSON reply (WritesServiceReply);
// zero bytes mean that the list could not be encoded.
class WritesService {
public:
    using Reply = std::function<void(const std::string& data)>;

    virtual ~WritesService() = default;
    virtual void snapshotWithReply(const Reply& reply) = 0;
};

} // namespace DriveKit
