#pragma once

#include "Pelloran/rules/handover/USBStep.h"
#include "Pelloran/rules/model/DriveSummary.h"

#include <optional>
#include <string>

namespace Pelloran {

class DriveStore;

// The hand-over guide, as the store drives it from the USB reads it runs.
class HandOverGuide {
public:
    virtual ~HandOverGuide() = default;
    // A step of a hand-over the user started.
    virtual void update(const DriveSummary& drive, USBStep step, DriveStore& store) = 0;
    // A run that failed; `timedOut` when the drive was never handed over in time.
    virtual void finish(const DriveSummary& drive, bool timedOut) = 0;
    virtual void close() = 0;
    // The USB key of the drive the guide is for (none: a drive without one, or no guide yet).
    virtual std::optional<std::string> key() const = 0;
    virtual bool isShown() const = 0;
};

} // namespace Pelloran
