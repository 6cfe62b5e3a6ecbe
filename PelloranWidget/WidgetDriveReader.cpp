/*
 * Reads the drives through a read pass and remembers each result, so that the next pass can fall
 * back on it. forMachine() sets up the pass for a machine, or gives the reason it cannot.
 */
#include "PelloranWidget/WidgetDriveReader.h"

#include "Platform/MountConventions.h"

namespace Pelloran {

WidgetDriveReader::WidgetDriveReader(DriveReadPass pass, bool readsATA) : pass_(std::move(pass)), readsATA_(readsATA) {}

Support::Result<std::shared_ptr<WidgetDriveReader>, std::string> WidgetDriveReader::forMachine(const Platform::Machine& machine)
{
    auto services = DriveReadPass::Services::forMachine(machine);
    if (!services.ok()) return Support::failure(services.error());
    // The widget runs no USB hand-over; its texts do not offer one.
    services.value().handsOverUSB = false;
    const bool onLinux = Platform::MountConventions::of(machine).kind() == Platform::MountConventions::Kind::linux;
    return std::make_shared<WidgetDriveReader>(DriveReadPass(std::move(services).value()), onLinux);
}

std::vector<DriveSummary> WidgetDriveReader::read()
{
    // Held for the whole pass: a second caller waits, then starts from the first one's result.
    std::lock_guard hold(lock_);
    DriveReadPass::Options options;
    options.wakeSleepingDrives = false;
    options.previous = previous_;
    auto result = pass_.run({}, readsATA_, options);
    previous_ = result.summaries;
    // Moved out after previous_ took its copy; the other order would leave previous_ without the
    // drives.
    return std::move(result.summaries);
}

} // namespace Pelloran
