#pragma once

#include "Platform/MachineChoice.h"
#include "Support/Result.h"

#include <filesystem>
#include <optional>
#include <string>

namespace DriveKit {

// True when discovery finds at least one drive on this computer, whether or
// not this user may read its health.
bool hostHasDrive();

// The rule of Platform::chooseMachine with this computer's discovery: the
// machine a program shows, or why the named or stand-in file cannot be read.
Support::Result<Platform::MachineChoice, std::string> chooseShownMachine(const std::filesystem::path& standInMachine);

// What the window title and the log say of a simulated machine, in the user's
// language: which one and why. Nothing for this computer.
std::optional<std::string> shownMachineNote(const Platform::MachineChoice& choice);

} // namespace DriveKit
