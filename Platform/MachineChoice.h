#pragma once

#include "Platform/Machine.h"
#include "Support/Result.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// Which machine a program shows, and why.
struct MachineChoice {
    enum class Reason {
        thisComputer, // the host, whatever its drives let this user read
        namedMachine, // PELLORAN_MACHINE names a machine file
        noDriveFound, // this computer has no drive at all (a container, a build machine)
    };

    Machine machine;
    Reason reason = Reason::thisComputer;
};

// The one rule every program follows: this computer, always, unless
// PELLORAN_MACHINE names a machine file, or discovery finds no drive at all
// on this computer, in which case the stand-in machine file is shown. A drive
// this user may not read is still this computer's drive (limited, "needs
// permission"): it never makes the program show a simulated machine.
//
// `machineVariable` is PELLORAN_MACHINE's value (absent or empty: not set);
// `hostHasDrive` answers whether discovery finds a drive on this computer and
// is asked only when no machine is named; `standInMachine` is the file shown
// when there is none. Fails, with the reason, when the named or the stand-in
// file cannot be read: the program then says so rather than show something else.
Support::Result<MachineChoice, std::string> chooseMachine(std::optional<std::string_view> machineVariable,
                                                          const std::function<bool()>& hostHasDrive,
                                                          const std::filesystem::path& standInMachine);

// The same rule with PELLORAN_MACHINE read from this process's environment.
Support::Result<MachineChoice, std::string> chooseMachineFromEnvironment(const std::function<bool()>& hostHasDrive,
                                                                         const std::filesystem::path& standInMachine);

} // namespace Platform
