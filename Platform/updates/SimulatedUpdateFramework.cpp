/*
 * Acts out an update framework with stored flags, passing offers to the driver given to `start`
 * and setting changes to the observers; without a driver, the offer calls reach nobody.
 */
#include "Platform/updates/SimulatedUpdateFramework.h"

namespace Platform {

Support::Result<void, std::string> SimulatedUpdateFramework::start(Driver& driver)
{
    // A scripted failure leaves `driver_` as it was.
    if (startFailure_) return Support::failure(*startFailure_);
    driver_ = &driver;
    return {};
}

void SimulatedUpdateFramework::setAutomaticallyChecksForUpdates(bool automatic)
{
    // Setting the same value again notifies nobody.
    if (automatic_ == automatic) return;
    automatic_ = automatic;
    notify();
}

void SimulatedUpdateFramework::checkForUpdates()
{
    // Counted even when no driver is set or no update is waiting.
    ++requestedChecks_;
    if (driver_ && updateWaiting_) driver_->willHandleShowingUpdate(true);
}

void SimulatedUpdateFramework::changeCanCheck(bool canCheck)
{
    if (canCheck_ == canCheck) return;
    canCheck_ = canCheck;
    notify();
}

void SimulatedUpdateFramework::changeAutomaticChecks(bool automatic) { setAutomaticallyChecksForUpdates(automatic); }

void SimulatedUpdateFramework::runScheduledCheck()
{
    if (driver_ && updateWaiting_) driver_->willHandleShowingUpdate(false);
}

void SimulatedUpdateFramework::userAttendsToUpdate()
{
    if (driver_) driver_->didGiveUserAttentionToUpdate();
}

void SimulatedUpdateFramework::finishUpdateSession()
{
    if (driver_) driver_->willFinishUpdateSession();
}

void SimulatedUpdateFramework::notify()
{
    // An observer must not register another from here, since growing the vector would invalidate
    // this loop.
    for (const auto& observer : observers_) observer();
}

} // namespace Platform
