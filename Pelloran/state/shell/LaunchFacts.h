#pragma once

#include <string>
#include <vector>

namespace Pelloran {

// What kind of launch this is, read once from the launch arguments and the
// environment and never changed afterwards.
struct LaunchFacts {
    // Set by a relaunch in another language for the new copy, which then waits
    // for the quitting copy to let go of the single-instance lock.
    static constexpr const char* relaunchVariable = "PELLORAN_RELAUNCH";

    bool isRenderLaunch = false;    // a render run: writes pictures, then ends
    bool isScanDemo = false;        // "--demo-scan"
    bool isUnderTests = false;      // PELLORAN_UNDER_TESTS is set
    bool isLoginItemLaunch = false; // started at login by the autostart entry
    bool isRelaunch = false;        // started by a relaunch of the application

    // The arguments as the program received them, its path first. Takes the
    // relaunch mark out of the environment: call it first thing in `main`,
    // while the process has one thread (changing the environment is not
    // safe once there are more).
    static LaunchFacts from(const std::vector<std::string>& arguments);

    // A whole-argument, case-sensitive match anywhere in the list.
    static bool hasArgument(const std::vector<std::string>& arguments, const std::string& flag);
    // The value after the first argument equal to the flag; nothing when the
    // flag is absent or is the last argument.
    static const std::string* value(const std::vector<std::string>& arguments, const std::string& flag);
};

} // namespace Pelloran
