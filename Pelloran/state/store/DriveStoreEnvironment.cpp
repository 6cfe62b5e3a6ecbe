/*
 * Reports which parts of the store's environment the program has filled in. `hooks` pairs each
 * name with a yes or no taken from the current values, and `emptyHooks` keeps the names that got a
 * no. Both build their list anew on each call, so a hook set later shows up only in the next one.
 */
#include "Pelloran/state/store/DriveStoreEnvironment.h"

namespace Pelloran {

// Pointers are compared with null, the path counts as filled when it isn't empty, and the
// callables need the cast because `std::function` converts to bool only explicitly. Members of
// nested structures carry the outer name as well, as in `scanSession.tile`.
std::vector<DriveStoreEnvironment::Hook> DriveStoreEnvironment::hooks() const
{
    // Left out: `scanLog` and `scanSession.read` have the shared log and the
    // process's own reading as their defaults, and the facts of the launch
    // are values, not hooks.
    return {
        {"clock", clock != nullptr},
        {"scheduler", scheduler != nullptr},
        {"queue", queue != nullptr},
        {"background", background != nullptr},
        {"readDrives", static_cast<bool>(readDrives)},
        {"lineWording.driveLine", static_cast<bool>(lineWording.driveLine)},
        {"lineWording.raidSentence", static_cast<bool>(lineWording.raidSentence)},
        {"forecastSentence", static_cast<bool>(forecastSentence)},
        {"prefs", prefs != nullptr},
        {"defaults", defaults != nullptr},
        {"notifier", notifier != nullptr},
        {"systemInfo", systemInfo != nullptr},
        {"blockStatistics", blockStatistics != nullptr},
        {"benchWrites", static_cast<bool>(benchWrites)},
        {"diskArb", diskArb != nullptr},
        {"readingsFile", !readingsFile.empty()},
        {"reloadWidgetTimelines", static_cast<bool>(reloadWidgetTimelines)},
        {"windowVisible", static_cast<bool>(windowVisible)},
        {"findDrive", static_cast<bool>(findDrive)},
        {"checkOverUSB", static_cast<bool>(checkOverUSB)},
        {"scanOverUSB", static_cast<bool>(scanOverUSB)},
        {"scanSession.scheduler", scanSession.scheduler != nullptr},
        {"scanSession.tile", scanSession.tile != nullptr},
        {"scanSession.scanRunningChanged", static_cast<bool>(scanSession.scanRunningChanged)},
        {"scanSession.showTestsTab", static_cast<bool>(scanSession.showTestsTab)},
        {"guide", guide != nullptr},
        {"driveChecked", static_cast<bool>(driveChecked)},
        {"startWritesSampling", static_cast<bool>(startWritesSampling)},
        {"saveWrites", static_cast<bool>(saveWrites)},
        {"ejectDisks", static_cast<bool>(ejectDisks)},
        {"mountAgainOverUSB", static_cast<bool>(mountAgainOverUSB)},
    };
}

// The names come back in the order of `hooks`, as strings of their own; an empty result means that
// every listed hook is filled.
std::vector<std::string> DriveStoreEnvironment::emptyHooks() const
{
    std::vector<std::string> empty;
    for (const Hook& hook : hooks()) {
        if (!hook.filled) empty.emplace_back(hook.name);
    }
    return empty;
}

} // namespace Pelloran
