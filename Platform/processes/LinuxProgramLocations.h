#pragma once

#include "Platform/processes/DesktopApplications.h"
#include "Platform/processes/ProgramLocations.h"

#include <cstdint>

namespace Platform {

// A Linux machine's programs. Every packaged program lives in /usr/bin (or
// /usr/lib, /usr/libexec), whoever runs it, so no folder says a program is
// the system's: a process is the system's when it runs under another user
// than the desktop's (the system's services and daemons); a kernel thread,
// which runs no program, is the system's by its empty path. A process of the
// desktop's user is named by what it runs, wherever the program lives:
//   application:   a desktop application's folder or program (DesktopApplications), else
//                  /snap/<name> for a program inside an application snap (not the snaps that
//                  carry the system itself: snapd, core, coreNN, bare), else /opt/<name> for
//                  one installed under /opt.
//   web content:   WebKitGTK's helper processes: a file named WebKit…Process inside a folder
//                  named webkit2gtk-… or webkitgtk-….
// Everything else (/usr/bin/dd, /usr/local/bin, ~/.local/bin, a build folder) is a tool.
class LinuxProgramLocations final : public ProgramLocations {
public:
    // `desktopUser`: the user id of the desktop's user, whose processes are named.
    LinuxProgramLocations(DesktopApplications applications, std::uint32_t desktopUser);

    // False for every path: the folder says nothing of who runs a program.
    bool isSystemPath(std::string_view path) const override;
    // A known user other than the desktop's.
    bool isSystemUser(std::optional<std::uint32_t> user) const override;
    std::optional<std::string> applicationOf(std::string_view path) const override;
    // A desktop application's program, wherever it lives.
    bool isSystemApplication(std::string_view path) const override;
    bool isWebContent(std::string_view path) const override;
    // The Name of the application's desktop entry.
    std::optional<std::string> applicationName(std::string_view applicationPath) const override;

private:
    DesktopApplications applications_;
    std::uint32_t desktopUser_;
};

} // namespace Platform
