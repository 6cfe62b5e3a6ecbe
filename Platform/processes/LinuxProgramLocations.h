#pragma once

#include "Platform/processes/DesktopApplications.h"
#include "Platform/processes/ProgramLocations.h"

namespace Platform {

// A Linux machine's program folders.
//   system:        the distribution's folders /usr/bin/, /usr/sbin/, /usr/libexec/, /usr/lib/,
//                  /usr/lib32/, /usr/lib64/, /usr/libx32/, /usr/share/, /usr/games/, /bin/,
//                  /sbin/, /lib/, /lib32/, /lib64/, /libx32/, and the snaps that carry the
//                  system itself (/snap/snapd/, /snap/core/, /snap/coreNN/, /snap/bare/).
//                  Kernel threads have no executable and count as system by their empty path.
//   application:   a desktop application's folder or program (DesktopApplications), else
//                  /snap/<name> for a program inside an application snap, else /opt/<name>
//                  for one installed under /opt.
//   system apps:   a system path that belongs to a desktop application (Firefox in
//                  /usr/lib/firefox-esr/, a GNOME app in /usr/bin/).
//   web content:   WebKitGTK's helper processes: a file named WebKit…Process inside a folder
//                  named webkit2gtk-… or webkitgtk-….
// Everything else — /usr/local/bin, ~/.local/bin, ~/bin, a build folder — is a tool.
class LinuxProgramLocations final : public ProgramLocations {
public:
    explicit LinuxProgramLocations(DesktopApplications applications = {});

    bool isSystemPath(std::string_view path) const override;
    std::optional<std::string> applicationOf(std::string_view path) const override;
    bool isSystemApplication(std::string_view path) const override;
    bool isWebContent(std::string_view path) const override;
    // The Name of the application's desktop entry.
    std::optional<std::string> applicationName(std::string_view applicationPath) const override;

private:
    DesktopApplications applications_;
};

} // namespace Platform
