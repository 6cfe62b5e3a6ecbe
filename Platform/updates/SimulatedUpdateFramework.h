#pragma once

#include "Platform/updates/UpdateFramework.h"

#include <optional>
#include <vector>

namespace Platform {

// An update framework that reads no feed and installs nothing: a test scripts
// what it does (a failed start, whether it can check, an update found by a
// scheduled or a requested check, the end of the offer) and reads what the
// application asked of it.
class SimulatedUpdateFramework final : public UpdateFramework {
public:
    Support::Result<void, std::string> start(Driver& driver) override;
    bool canCheckForUpdates() const override { return canCheck_; }
    bool automaticallyChecksForUpdates() const override { return automatic_; }
    void setAutomaticallyChecksForUpdates(bool automatic) override;
    // With an update waiting, a requested check shows it as user-initiated.
    void checkForUpdates() override;
    void observeSettings(std::function<void()> changed) override { observers_.push_back(std::move(changed)); }

    // Script.
    void failStart(std::string reason) { startFailure_ = std::move(reason); }
    void setUpdateWaiting(bool waiting) { updateWaiting_ = waiting; }
    // A change made inside the framework (its own windows, its schedule).
    void changeCanCheck(bool canCheck);
    void changeAutomaticChecks(bool automatic);
    // A scheduled check finds the waiting update and shows it.
    void runScheduledCheck();
    void userAttendsToUpdate();
    void finishUpdateSession();

    // What the application did.
    bool started() const { return driver_ != nullptr; }
    int requestedChecks() const { return requestedChecks_; }

private:
    void notify();

    Driver* driver_ = nullptr;
    std::optional<std::string> startFailure_;
    bool canCheck_ = true;
    bool automatic_ = true;
    bool updateWaiting_ = false;
    int requestedChecks_ = 0;
    std::vector<std::function<void()>> observers_;
};

} // namespace Platform
