/*
 * Joins the machine's arbiter, device tree and open-file listing into one function that ejects a
 * request. Each call gathers the request's disk names, adds a presence check and a holder listing
 * where their sources exist, and returns the Ejector's outcome unchanged. Both hooks do their work
 * when the Ejector calls them, not when they are set up.
 */
#include "Pelloran/rules/eject/MachineEjector.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

namespace Pelloran {

namespace {

// How long the listing of open files may take before it answers what it found.
constexpr auto holderListingLimit = std::chrono::seconds(5);

} // namespace

std::vector<std::string> holdersOf(const Platform::OpenFiles& openFiles, const std::vector<std::string>& mountPoints)
{
    std::vector<std::string> names;
    // With nothing mounted there is nothing to look under, so the listing and its wait of up to
    // five seconds are skipped.
    if (mountPoints.empty()) return names;
    const auto listing = openFiles.usesUnder(mountPoints, holderListingLimit);
    for (const auto& use : listing.uses) {
        // The command is the process's own short name: plain text, shown as it is.
        auto name = fmt::format("{} (PID {})", use.command, use.pid);
        // A process with several files open appears several times in the listing. Comparing the
        // whole text, PID included, drops those repeats but keeps two processes that share a
        // command name.
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    }
    return names;
}

std::function<Ejector::Outcome(const EjectRequest&)> machineEjector(std::shared_ptr<Platform::DiskArb> arbiter,
                                                                   std::shared_ptr<const Platform::DeviceTree> tree,
                                                                   std::shared_ptr<const Platform::OpenFiles> openFiles,
                                                                   Support::Clock& clock)
{
    return [arbiter, tree, openFiles, &clock](const EjectRequest& request) {
        if (!arbiter) return Ejector::Outcome::noAnswer();
        Ejector::Options options;
        options.listed.insert(request.disksOnTop.begin(), request.disksOnTop.end());
        options.listed.insert(request.bsdNames.begin(), request.bsdNames.end());
        if (tree) {
            // Takes a new snapshot for each question, so a disk that left after the listing is
            // seen as gone.
            options.present = [tree](const std::string& name) { return tree->snapshot().matchingBSDName(name) != nullptr; };
        }
        if (openFiles) {
            // Copies the mount points, so the hook does not depend on the request staying alive.
            options.holders = [openFiles, points = request.mountPoints] { return holdersOf(*openFiles, points); };
        }
        return Ejector::eject(*arbiter, clock, request.disksOnTop, request.bsdNames, options);
    };
}

} // namespace Pelloran
