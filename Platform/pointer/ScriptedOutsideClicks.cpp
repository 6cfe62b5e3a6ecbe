/*
 * Keeps a list of numbered callbacks that watches enter and leave, and calls them on demand. Each
 * watch shares ownership of the list, so it can still take itself off after the object that made
 * it is gone.
 */
#include "Platform/pointer/ScriptedOutsideClicks.h"

#include <algorithm>

namespace Platform {

std::unique_ptr<OutsideClickWatch> ScriptedOutsideClicks::watch(std::function<void()> clicked)
{
    class Watch final : public OutsideClickWatch {
    public:
        Watch(std::shared_ptr<Shared> shared, int id) : shared_(std::move(shared)), id_(id) {}
        ~Watch() override
        {
            const std::lock_guard lock(shared_->mutex);
            std::erase_if(shared_->watches, [this](const auto& watch) { return watch.first == id_; });
        }

    private:
        std::shared_ptr<Shared> shared_;
        int id_;
    };
    const std::lock_guard lock(shared_->mutex);
    // Numbers are not reused, so a watch's destructor removes its own entry and no other.
    const int id = shared_->next++;
    shared_->watches.emplace_back(id, std::move(clicked));
    return std::make_unique<Watch>(shared_, id);
}

void ScriptedOutsideClicks::click()
{
    // Copied first and called without the lock, so a callback may itself start or end a watch
    // without deadlock.
    std::vector<std::function<void()>> callbacks;
    {
        const std::lock_guard lock(shared_->mutex);
        for (const auto& watch : shared_->watches) callbacks.push_back(watch.second);
    }
    for (const auto& callback : callbacks) callback();
}

std::size_t ScriptedOutsideClicks::watches() const
{
    const std::lock_guard lock(shared_->mutex);
    return shared_->watches.size();
}

} // namespace Platform
