#pragma once

#include "Pelloran/views/scenes/QuitDuringScanAlert.h"
#include "Pelloran/state/store/DriveStore.h"

#include <functional>
#include <memory>
#include <optional>

namespace Pelloran {

// What the quit question asks of the store: its running scan, and stopping them all.
class StoreScans final : public QuitDuringScanAlert::Store {
public:
    explicit StoreScans(DriveStore& store) : store_(store) {}
    std::optional<QuitDuringScanAlert::RunningScan> runningUSBScan() const override;
    void stopScans(double withinSeconds, std::function<void()> done) override;
    std::shared_ptr<void> watchScans(std::function<void()> changed) override;

private:
    DriveStore& store_;
};

} // namespace Pelloran
