#pragma once

#include "Pelloran/state/shell/AppRequests.h"

#include <atomic>
#include <memory>

namespace Pelloran {

class DriveStore;

// What the refresh requests of the widget and the command-line front ask of
// the store. A requested refresh counts as done once the shared files it
// published are on disk: the widget reloaded then reads the new state.
class StoreRequestTarget final : public AppRequests::Target {
public:
    explicit StoreRequestTarget(DriveStore& store);

    void refresh(std::function<void()> done) override;
    bool hasFinishedRefresh() const override { return finished_->load(); }
    std::vector<std::string> phraseKeys() const override;

private:
    DriveStore& store_;
    std::shared_ptr<std::atomic<bool>> finished_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace Pelloran
