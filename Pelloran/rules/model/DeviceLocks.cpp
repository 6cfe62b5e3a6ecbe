/*
 * Hands out one lock per device name from a table of the names held now. A successful acquire
 * enters the name and returns a Hold, whose destructor removes it and wakes the waiters. Each Hold
 * shares ownership of the table, so it may outlive the DeviceLocks it came from.
 */
#include "Pelloran/rules/model/DeviceLocks.h"

#include <condition_variable>
#include <mutex>
#include <set>

namespace Pelloran {

struct DeviceLocks::Table {
    std::mutex mutex;
    std::condition_variable released;
    std::set<std::string, std::less<>> held;
};

DeviceLocks::Hold::Hold(std::shared_ptr<Table> table, std::string device)
    : table_(std::move(table)), device_(std::move(device))
{
}

DeviceLocks::Hold::Hold(Hold&& other) noexcept : table_(std::move(other.table_)), device_(std::move(other.device_)) {}

DeviceLocks::Hold::~Hold()
{
    // A moved-from Hold has a null table, so only the Hold that took over releases the name.
    if (!table_) return;
    {
        std::lock_guard lock(table_->mutex);
        table_->held.erase(device_);
    }
    // Waiters for different devices share this condition; waking just one could pick a thread
    // whose device is still held.
    table_->released.notify_all();
}

DeviceLocks::DeviceLocks() : table_(std::make_shared<Table>()) {}

std::optional<DeviceLocks::Hold> DeviceLocks::acquire(std::string_view device, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(table_->mutex);
    const auto free = [&] { return !table_->held.contains(device); };
    if (!table_->released.wait_for(lock, limit, free)) return std::nullopt;
    table_->held.emplace(device);
    return Hold(table_, std::string(device));
}

bool DeviceLocks::isHeld(std::string_view device) const
{
    std::lock_guard lock(table_->mutex);
    return table_->held.contains(device);
}

const std::shared_ptr<DeviceLocks>& DeviceLocks::processWide()
{
    static const std::shared_ptr<DeviceLocks> shared = std::make_shared<DeviceLocks>();
    return shared;
}

} // namespace Pelloran
