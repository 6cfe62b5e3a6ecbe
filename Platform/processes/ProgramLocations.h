#pragma once

#include "Platform/Machine.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// Where a platform keeps its programs: the questions the writes accounting
// asks of an executable path to tell an application from a command-line tool,
// the web engine's content processes and the system's own programs. A Mac
// answers from its fixed folders; Linux from its usual folders and the
// desktop's application entries. Answers depend on the path alone (and, on
// Linux, on the entries read when the rules were made); every test is
// case-sensitive unless said otherwise.
class ProgramLocations {
public:
    virtual ~ProgramLocations() = default;

    // The path lies where the operating system keeps its own programs.
    virtual bool isSystemPath(std::string_view path) const = 0;
    // The application the program belongs to: the folder (or program) that
    // stands for it, as it stands in the path; nothing for a program outside any.
    virtual std::optional<std::string> applicationOf(std::string_view path) const = 0;
    // A system path whose application still counts as one the user runs.
    virtual bool isSystemApplication(std::string_view path) const = 0;
    // One of the content processes of the system's web engine.
    virtual bool isWebContent(std::string_view path) const = 0;
    // The name the desktop gives an application `applicationOf` answered
    // with; nothing when it gives none (a Mac's bundle is named by its folder).
    virtual std::optional<std::string> applicationName(std::string_view) const { return std::nullopt; }
};

// The rules for the machine: the Mac's for a simulated machine (its fixtures
// describe a Mac), Linux's with this desktop's application entries for the host.
std::shared_ptr<const ProgramLocations> programLocationsFor(const Machine& machine);

} // namespace Platform
