/*
 * Answers which processes use files below given mount points, and reads a simulated machine's
 * processes from its JSON section. forMachine chooses between the /proc backend and the simulated
 * one, and fromSection turns the section into process records or a failure that says what is
 * wrong. usesUnder then spends clock time on one process after another until the limit and hands
 * what it gathered to listing, which keeps the paths that lie on the asked volumes. The simulated
 * backend holds the clock by reference, so the clock must outlive it.
 */
#include "Platform/probes/OpenFiles.h"

#include "Platform/MountConventions.h"
#include "Platform/SimulatedMachine.h"
#include "Support/JsonReader.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace Platform {

namespace {

// How long looking at one simulated process may be scripted to take: a day.
constexpr double longestProcessSeconds = 24.0 * 3600;

} // namespace

// The mount points form the outer loop, which is what groups the uses by mount point. A path that
// lies under two of the asked mount points is therefore reported once for each.
OpenFiles::Listing OpenFiles::listing(const std::vector<std::string>& mountPoints,
                                      const std::vector<ProcessFiles>& processes, bool complete)
{
    Listing result;
    result.complete = complete;
    for (const auto& mountPoint : mountPoints) {
        for (const auto& process : processes) {
            for (const auto& [descriptor, path] : process.files) {
                if (!MountConventions::lies(path, mountPoint)) continue;
                result.uses.push_back(Use{mountPoint, process.pid, process.command, descriptor, path});
            }
        }
    }
    return result;
}

Support::Result<std::shared_ptr<const OpenFiles>, std::string> OpenFiles::forMachine(const Machine& machine,
                                                                                    Support::Clock& clock)
{
    if (!machine.isSimulated()) return std::shared_ptr<const OpenFiles>(std::make_shared<HostOpenFiles>("/proc", clock));
    if (const auto* section = machine.simulatedMachine()->section("openFiles")) {
        auto made = SimulatedOpenFiles::fromSection(*section, clock);
        // A malformed section fails the whole call instead of passing for a machine without
        // processes.
        if (!made.ok()) return Support::failure(made.error());
        return std::shared_ptr<const OpenFiles>(made.value());
    }
    // A machine without the section runs no process that holds a file.
    return std::shared_ptr<const OpenFiles>(
        std::make_shared<SimulatedOpenFiles>(std::vector<SimulatedOpenFiles::Process>{}, Support::Duration::zero(), clock));
}

// ---- The simulated machine's processes

Support::Result<std::shared_ptr<const SimulatedOpenFiles>, std::string>
SimulatedOpenFiles::fromSection(const nlohmann::json& section, Support::Clock& clock)
{
    if (!section.is_object()) return Support::failure(std::string("openFiles must be an object"));
    // Stays zero when the key is absent or null, and looking at a process then takes no clock
    // time.
    Support::Duration timePerProcess{};
    if (const auto found = section.find("secondsPerProcess"); found != section.end() && !found->is_null()) {
        // A value that is not a number becomes -1, so the range check below refuses it with the
        // same message.
        const double seconds = found->is_number() ? found->get<double>() : -1;
        if (!std::isfinite(seconds) || seconds < 0 || seconds > longestProcessSeconds) {
            return Support::failure(std::string("openFiles.secondsPerProcess must be a number of seconds from 0 to a day"));
        }
        timePerProcess = std::chrono::duration_cast<Support::Duration>(std::chrono::duration<double>(seconds));
    }
    std::vector<Process> processes;
    const auto list = section.find("processes");
    if (list != section.end() && !list->is_null()) {
        if (!list->is_array()) return Support::failure(std::string("openFiles.processes must be a list"));
        for (std::size_t i = 0; i < list->size(); ++i) {
            const auto place = "openFiles.processes[" + std::to_string(i) + "]";
            const auto& item = (*list)[i];
            if (!item.is_object()) return Support::failure(place + " must be an object");
            Support::JsonReader reader(item, place);
            Process process;
            process.pid = reader.int64("pid");
            process.command = reader.string("command");
            process.cwd = reader.optionalString("cwd");
            process.root = reader.optionalString("root");
            process.executable = reader.optionalString("executable");
            const auto paths = [&](const char* key, std::vector<std::string>& into) {
                const auto* value = reader.optionalValue(key);
                if (!value || value->is_null()) return;
                if (!value->is_array()) return reader.fail(place + "." + key + " must be a list of paths");
                for (const auto& path : *value) {
                    if (!path.is_string()) return reader.fail(place + "." + key + " must be a list of paths");
                    into.push_back(path.get<std::string>());
                }
            };
            paths("mapped", process.mapped);
            paths("files", process.files);
            // The reads above are checked once, here, so this has to come before the process joins
            // the list.
            if (!reader.ok()) return Support::failure(reader.error());
            processes.push_back(std::move(process));
        }
    }
    return std::make_shared<const SimulatedOpenFiles>(std::move(processes), timePerProcess, clock);
}

OpenFiles::Listing SimulatedOpenFiles::usesUnder(const std::vector<std::string>& mountPoints, Support::Duration limit) const
{
    // A negative limit counts as zero.
    const auto deadline = clock_.uptime() + std::max(limit, Support::Duration::zero());
    std::vector<ProcessFiles> looked;
    bool complete = true;
    for (const auto& process : processes_) {
        // A process is started only if it can be finished by the deadline. If the sleeps alone
        // move the clock, 2 seconds per process and a limit of 5 let two be looked at by second 4;
        // the third would end at 6, so the remaining second is slept away and the listing is
        // incomplete. With a limit of 4, two processes fit exactly.
        if (clock_.uptime() + timePerProcess_ > deadline) {
            clock_.sleepFor(deadline - clock_.uptime());
            complete = false;
            break;
        }
        clock_.sleepFor(timePerProcess_);
        ProcessFiles files{process.pid, process.command, {}};
        if (process.cwd) files.files.emplace_back("cwd", *process.cwd);
        if (process.root) files.files.emplace_back("rtd", *process.root);
        if (process.executable) files.files.emplace_back("txt", *process.executable);
        for (const auto& path : process.mapped) files.files.emplace_back("mem", path);
        // Descriptors 0 to 2 are by convention the standard streams, so the listed files count up
        // from 3.
        int descriptor = 3;
        for (const auto& path : process.files) files.files.emplace_back(std::to_string(descriptor++), path);
        looked.push_back(std::move(files));
    }
    return listing(mountPoints, looked, complete);
}

} // namespace Platform
