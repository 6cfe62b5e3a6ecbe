#pragma once

#include "Support/Result.h"

#include <functional>
#include <string>

namespace Platform {

// A software-update framework as the application's updater drives it: it
// reads a feed, checks, and shows an update offer on its own; the application
// only starts it, reads and sets its two settings, asks for a check, and hears
// when an offer is shown and ends.
//
// The Linux host has no such framework: Pelloran there is updated by the
// package manager or from its source tree and never downloads or runs code of
// its own accord. Only the simulated framework (SimulatedUpdateFramework)
// implements this, so the updater's logic runs in tests.
class UpdateFramework {
public:
    // What the framework tells the application about an update offer.
    class Driver {
    public:
        virtual ~Driver() = default;
        virtual bool supportsGentleScheduledUpdateReminders() = 0;
        // The framework is about to show an update; `userInitiated` when the user asked for the check.
        virtual void willHandleShowingUpdate(bool userInitiated) = 0;
        virtual void didGiveUserAttentionToUpdate() = 0;
        virtual void willFinishUpdateSession() = 0;
    };

    virtual ~UpdateFramework() = default;

    // Starts the updater with the driver that hears of offers; on failure, the reason.
    virtual Support::Result<void, std::string> start(Driver& driver) = 0;
    virtual bool canCheckForUpdates() const = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool automatic) = 0;
    // A check the user asked for.
    virtual void checkForUpdates() = 0;
    // Called, on any thread, after either setting changes.
    virtual void observeSettings(std::function<void()> changed) = 0;
};

} // namespace Platform
