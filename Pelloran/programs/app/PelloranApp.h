#pragma once

#include "Platform/MachineChoice.h"

#include <filesystem>
#include <optional>

namespace Pelloran {

// The application's entry. It decides what kind of launch this is before any
// window exists: a copy that finds another one running hands its links over
// and ends; a one-shot hook ("--test-smart disk4") runs and ends the process
// with its status; otherwise the machine to show is chosen (this computer's
// drives, or a simulated machine when PELLORAN_MACHINE names one or no drive
// exists), the drive store is made and started, and the main window and the
// tray item come up.
//
// "--quit-after-first-frame" is the start-up diagnostic: the application
// starts as always and, at the first frame of its main window that shows the
// drive store's first read, prints "first frame of the main window, drives
// listed: N" and quits. bench/startup times it.
struct PelloranApp {
    // `standInMachine`: the simulated machine shown when this computer has no drive.
    static int main(int argc, char** argv, const std::filesystem::path& standInMachine);

    // Starts the machine layer and chooses the machine a launch shows, whose
    // wording the texts then use. None, with the reason on standard error,
    // when there is none to show.
    static std::optional<Platform::MachineChoice> chooseMachine(const std::filesystem::path& standInMachine);
};

} // namespace Pelloran
