#pragma once

#include "Platform/Machine.h"
#include "Platform/dock/Dock.h"

#include <functional>
#include <memory>

namespace Platform {

// The dock of the machine the program shows: the launcher entry on this
// computer's desktop (`activate` brings the application's window to the
// front), a recorder on a simulated Mac, whose Dock always shows its tile.
std::unique_ptr<Dock> dockOf(const Machine& machine, std::function<void()> activate);

} // namespace Platform
