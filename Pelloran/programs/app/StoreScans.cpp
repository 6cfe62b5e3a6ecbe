/*
 * Adapts the drive store to what the quit question needs: a snapshot of the running USB scan, a
 * stop within a time limit, and a watch that lasts as long as its handle is held.
 */
#include "Pelloran/programs/app/StoreScans.h"

#include <algorithm>
#include <cstdint>

namespace Pelloran {

std::optional<QuitDuringScanAlert::RunningScan> StoreScans::runningUSBScan() const
{
    const auto running = store_.runningUSBScan();
    if (!running) return std::nullopt;
    // Negative counts become 0, since a plain cast would turn -1 into the largest unsigned value.
    const auto count = [](std::int64_t value) { return static_cast<std::uint64_t>(std::max<std::int64_t>(value, 0)); };
    return QuitDuringScanAlert::RunningScan{running->drive.name, count(running->result.readsDone),
                                            count(running->result.readsPlanned)};
}

void StoreScans::stopScans(double withinSeconds, std::function<void()> done)
{
    store_.stopScans(withinSeconds, std::move(done));
}

std::shared_ptr<void> StoreScans::watchScans(std::function<void()> changed)
{
    using Field = DriveStore::Field;
    const DriveStore::ObserverId id = store_.observe([changed = std::move(changed)](Field field) {
        // A scan runs while its drive is listed, read over USB and its result says it runs.
        if (field == Field::usbScans || field == Field::usbReads || field == Field::allDrives) changed();
    });
    // Its destructor removes the observer, so releasing the last copy of the handle ends the
    // calls; the store must outlive it.
    struct Watch {
        DriveStore& store;
        DriveStore::ObserverId id;
        ~Watch() { store.removeObserver(id); }
    };
    return std::make_shared<Watch>(store_, id);
}

} // namespace Pelloran
