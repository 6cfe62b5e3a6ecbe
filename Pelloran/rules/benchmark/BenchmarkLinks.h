#pragma once

#include "Support/IsoDate.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace Pelloran {

// The hand-over between a benchmark link and the drive page that shows it:
// at most one pending request to offer one drive's benchmark, stamped with
// the time the link was handled. The page of that drive claims it when it
// comes on screen, or at once when it is on screen already. A request is
// good for 120 seconds. Main thread only; it lives in memory alone.
class BenchmarkLinks {
public:
    struct Request {
        std::string driveID;
        Support::Date date;
        bool operator==(const Request&) const = default;
    };

    static constexpr std::chrono::seconds freshFor{120};

    // The app's one instance.
    static BenchmarkLinks& shared();

    const std::optional<Request>& request() const { return request_; }
    // Observers hear of a different value only; an equal one is stored silently.
    void setRequest(std::optional<Request> request);

    // True when the caller, the page of `driveID`, should offer the benchmark:
    // a pending request for that drive is taken (and cleared) and is younger
    // than 120 s. A request for another drive stays for its own page; one
    // dated after `now` (the clock went back) counts as fresh.
    bool claim(const std::string& driveID, Support::Date now);

    using ObserverId = std::uint64_t;
    ObserverId observe(std::function<void()> changed);
    void unobserve(ObserverId id);

private:
    std::optional<Request> request_;
    std::map<ObserverId, std::function<void()>> observers_;
    ObserverId nextObserver_ = 1;
};

} // namespace Pelloran
