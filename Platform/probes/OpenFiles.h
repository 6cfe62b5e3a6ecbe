#pragma once

#include "Platform/Machine.h"
#include "Support/Clock.h"
#include "Support/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Platform {

// Which processes use files on given mounted volumes: the stand-in for the
// Mac's open-file listing tool (lsof). The USB health check asks before it
// unmounts a drive, so it can name what holds the drive instead of failing
// on a refused unmount.
//
// Two backends:
//  - HostOpenFiles reads /proc itself (no external tool): for every process
//    its working folder (cwd), its root folder (root), its executable (exe),
//    the files it has mapped (maps) and its open descriptors (fd);
//  - SimulatedOpenFiles answers from the "openFiles" section of a machine file
//    (fixtures/machines/README.md).
//
// A listing is bounded in time: when the limit passes, the files found so far
// are answered and the answer says that not every process was looked at.
class OpenFiles {
public:
    // One use of a file on a volume.
    struct Use {
        std::string mountPoint; // the asked mount point the file lies on
        std::int64_t pid = 0;
        std::string command;    // the process's name (the kernel's short command name)
        // How it is used: "cwd" (working folder), "rtd" (root folder), "txt"
        // (executable), "mem" (mapped file), or the descriptor's number.
        std::string descriptor;
        std::string path;

        bool operator==(const Use&) const = default;
    };

    struct Listing {
        // Grouped by mount point in the order asked; within a mount point by
        // process in the order the system lists them; within a process in
        // the order of `descriptor` above (cwd first, descriptors last).
        std::vector<Use> uses;
        bool complete = true; // false when the limit ended the listing early

        bool operator==(const Listing&) const = default;
    };

    virtual ~OpenFiles() = default;

    // The uses of files at or below each mount point (MountConventions::lies).
    virtual Listing usesUnder(const std::vector<std::string>& mountPoints, Support::Duration limit) const = 0;

    // What one process uses, in the order of `Use::descriptor`: (descriptor, path) pairs.
    struct ProcessFiles {
        std::int64_t pid = 0;
        std::string command;
        std::vector<std::pair<std::string, std::string>> files;
    };
    // The uses of the processes' files under each mount point, grouped as `Listing` says.
    static Listing listing(const std::vector<std::string>& mountPoints, const std::vector<ProcessFiles>& processes,
                           bool complete);

    // This computer's /proc, or the simulated machine's section.
    static Support::Result<std::shared_ptr<const OpenFiles>, std::string> forMachine(const Machine& machine,
                                                                                    Support::Clock& clock);
};

// This Linux computer's processes, read from a /proc folder. Processes this
// user may not look into (another user's, without root) are passed over, as
// an unprivileged lsof passes them over.
class HostOpenFiles final : public OpenFiles {
public:
    explicit HostOpenFiles(std::string procFolder = "/proc", Support::Clock& clock = Support::SystemClock::shared())
        : procFolder_(std::move(procFolder)), clock_(clock)
    {
    }

    Listing usesUnder(const std::vector<std::string>& mountPoints, Support::Duration limit) const override;

    // The path of one line of /proc/<pid>/maps (address, permissions, offset,
    // device, inode, then the path after blanks); nothing for an anonymous
    // mapping or a pseudo-file ("[heap]", "[stack]") and for a line that does
    // not have that shape.
    static std::optional<std::string_view> mappedPath(std::string_view line);

    // Every file path a maps listing names, each once, in the order of first appearance.
    static std::vector<std::string> mappedPaths(std::string_view maps);

private:
    std::string procFolder_;
    Support::Clock& clock_;
};

// A simulated machine's processes and the files they use.
class SimulatedOpenFiles final : public OpenFiles {
public:
    struct Process {
        std::int64_t pid = 0;
        std::string command;
        std::optional<std::string> cwd;
        std::optional<std::string> root;
        std::optional<std::string> executable;
        std::vector<std::string> mapped;
        std::vector<std::string> files; // open descriptors, numbered from 3 in this order
    };

    // The section's own JSON; a section that breaks the format is refused with the place and the reason.
    static Support::Result<std::shared_ptr<const SimulatedOpenFiles>, std::string>
    fromSection(const nlohmann::json& section, Support::Clock& clock);

    SimulatedOpenFiles(std::vector<Process> processes, Support::Duration timePerProcess, Support::Clock& clock)
        : processes_(std::move(processes)), timePerProcess_(timePerProcess), clock_(clock)
    {
    }

    Listing usesUnder(const std::vector<std::string>& mountPoints, Support::Duration limit) const override;

private:
    std::vector<Process> processes_;
    Support::Duration timePerProcess_; // how long looking at one process takes on the clock
    Support::Clock& clock_;
};

} // namespace Platform
