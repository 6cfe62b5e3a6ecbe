/*
 * Chooses the dock by machine: a simulated one gets a recorder, which never calls `activate`; any
 * other gets the launcher entry.
 */
#include "Platform/dock/MachineDock.h"

#include "Platform/dock/LauncherEntryDock.h"
#include "Platform/dock/RecordingDock.h"

namespace Platform {

std::unique_ptr<Dock> dockOf(const Machine& machine, std::function<void()> activate)
{
    if (machine.isSimulated()) return std::make_unique<RecordingDock>();
    return std::make_unique<LauncherEntryDock>(std::move(activate));
}

} // namespace Platform
