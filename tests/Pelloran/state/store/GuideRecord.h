#pragma once

#include "Pelloran/state/store/DriveStore.h"
#include "Pelloran/state/store/HandOverGuide.h"

#include <optional>
#include <string>
#include <vector>

namespace StoreWorld {

// Records what the store tells the hand-over guide; the guide is up from a
// drive's wait for its hand-over until it is closed.
class GuideRecord final : public Pelloran::HandOverGuide {
public:
    void update(const Pelloran::DriveSummary& drive, Pelloran::USBStep step, Pelloran::DriveStore&) override
    {
        calls.push_back("update " + drive.id + " " + Pelloran::stepName(step));
        if (step == Pelloran::USBStep::waitingForAssignment) key_ = drive.usbKey;
    }
    void finish(const Pelloran::DriveSummary& drive, bool timedOut) override
    {
        calls.push_back("finish " + drive.id + (timedOut ? " timed out" : ""));
    }
    void close() override
    {
        calls.push_back("close");
        key_.reset();
    }
    std::optional<std::string> key() const override { return key_; }
    bool isShown() const override { return key_.has_value(); }
    std::vector<std::string> calls;

private:
    std::optional<std::string> key_;
};

} // namespace StoreWorld
