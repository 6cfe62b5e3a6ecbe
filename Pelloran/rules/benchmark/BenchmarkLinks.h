#pragma once

#include "Pelloran/rules/model/ListKey.h"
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
// comes on screen, or at once when it is on screen already: the drive of the
// row the link chose (two drives may share an id). A request is good for
// 120 seconds. Main thread only; it lives in memory alone.
class BenchmarkLinks {
public:
    struct Request {
        ListKey row; // the drive's row in the lists
        Support::Date date;
        bool operator==(const Request&) const = default;
    };

    static constexpr std::chrono::seconds freshFor{120};

    // The app's one instance.
    static BenchmarkLinks& shared();

    const std::optional<Request>& request() const { return request_; }
    // Observers hear of a different value only; an equal one is stored silently.
    void setRequest(std::optional<Request> request);

    // True when the caller, the page of the drive listed as `row`, should
    // offer the benchmark: a pending request for that row is taken (and
    // cleared) and is younger than 120 s. A request for another drive stays
    // for its own page; one dated after `now` (the clock went back) counts as fresh.
    bool claim(const ListKey& row, Support::Date now);

    using ObserverId = std::uint64_t;
    ObserverId observe(std::function<void()> changed);
    void unobserve(ObserverId id);

private:
    std::optional<Request> request_;
    std::map<ObserverId, std::function<void()>> observers_;
    ObserverId nextObserver_ = 1;
};

} // namespace Pelloran
