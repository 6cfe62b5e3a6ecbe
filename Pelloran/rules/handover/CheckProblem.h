#pragma once

#include "Pelloran/rules/handover/USBHealthFailure.h"
#include "Pelloran/rules/handover/USBStep.h"

#include <optional>
#include <string>

namespace Pelloran {

// Why a USB health check or surface scan stopped without a result: the step
// at which it stopped, a title naming the drive, what to do next, and for a
// refused unmount the system's status code (eight upper-case hex digits).
struct CheckProblem {
    USBStep step = USBStep::unmounting;
    std::string title;
    std::string advice;
    std::optional<std::string> code;
    bool operator==(const CheckProblem&) const = default;

    // The problem of the error that ended a run; none for a cancelled check
    // or an unplugged drive, which need no explanation. `newSystem`: the
    // system can hand a drive over at all.
    static std::optional<CheckProblem> forFailure(const USBHealth::Error& error, const std::string& driveName,
                                                  bool newSystem);
    // An automatic check of an arriving drive, stopped because the drive was
    // not handed over by itself.
    static CheckProblem notHandedOverOnArrival(const std::string& driveName);
    // What to do after an error of the drive library.
    static std::string adviceFor(const DriveKit::Checker::Error& error);
    // What to do about a drive in use, after the system's own explanation;
    // after a list of the processes holding it (a line each), on a line of its own.
    static std::string inUseAdvice(const std::optional<std::string>& explanation);
};

} // namespace Pelloran
