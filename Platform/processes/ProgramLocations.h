#pragma once

#include "Platform/Machine.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// Where a platform keeps its programs: the questions the writes accounting
// asks of a process to tell an application from a command-line tool, the web
// engine's content processes and the system's own programs. A Mac answers
// from its fixed folders, its system's being sealed; on Linux, where every
// packaged program lives in /usr/bin whoever runs it, the system is told by
// the user a process runs under, and the desktop's application entries name
// the applications. Answers depend on the path (and the user) alone (and, on
// Linux, on the entries read when the rules were made); every test is
// case-sensitive unless said otherwise.
class ProgramLocations {
public:
    virtual ~ProgramLocations() = default;

    // The path lies where the operating system keeps its own programs, so
    // that where it lives says it is the system's.
    virtual bool isSystemPath(std::string_view path) const = 0;
    // A process running under this user (its effective user id; nothing when
    // unknown) is the system's, whatever program it runs.
    virtual bool isSystemUser(std::optional<std::uint32_t>) const { return false; }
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
// describe a Mac), Linux's with this desktop's application entries and this
// process's user as the desktop's for the host.
std::shared_ptr<const ProgramLocations> programLocationsFor(const Machine& machine);

} // namespace Platform
