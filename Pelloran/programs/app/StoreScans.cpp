#include "Pelloran/programs/app/StoreScans.h"

#include <algorithm>
#include <cstdint>

namespace Pelloran {

std::optional<QuitDuringScanAlert::RunningScan> StoreScans::runningUSBScan() const
{
    const auto running = store_.runningUSBScan();
    if (!running) return std::nullopt;
    const auto count = [](std::int64_t value) { return static_cast<std::uint64_t>(std::max<std::int64_t>(value, 0)); };
    return QuitDuringScanAlert::RunningScan{running->drive.name, count(running->result.readsDone),
                                            count(running->result.readsPlanned)};
}

void StoreScans::stopScans(double withinSeconds, std::function<void()> done)
{
    store_.stopScans(withinSeconds, std::move(done));
}

} // namespace Pelloran
