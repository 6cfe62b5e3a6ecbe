/*
 * Keeps one pending request in memory and calls the observers whenever its value changes. Claiming
 * clears it through the same setter, so they hear of that too.
 */
#include "Pelloran/rules/benchmark/BenchmarkLinks.h"

namespace Pelloran {

BenchmarkLinks& BenchmarkLinks::shared()
{
    static BenchmarkLinks links;
    return links;
}

void BenchmarkLinks::setRequest(std::optional<Request> request)
{
    if (request == request_) return;
    request_ = std::move(request);
    const auto observers = observers_;
    for (const auto& [id, changed] : observers) changed();
}

bool BenchmarkLinks::claim(const ListKey& row, Support::Date now)
{
    if (!request_ || request_->row != row) return false;
    const Support::Date date = request_->date;
    setRequest(std::nullopt);
    // A request handled 119 s before now passes; one of exactly 120 s does not.
    return now - date < freshFor;
}

BenchmarkLinks::ObserverId BenchmarkLinks::observe(std::function<void()> changed)
{
    const ObserverId id = nextObserver_++;
    observers_.emplace(id, std::move(changed));
    return id;
}

void BenchmarkLinks::unobserve(ObserverId id) { observers_.erase(id); }

} // namespace Pelloran
