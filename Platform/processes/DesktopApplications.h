#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Platform {

// The applications a Linux desktop offers its user, from the application
// entries (".desktop" files) of the XDG data folders. Each entry's program is
// resolved to its real path, and the application is the folder that program
// lives in when it has one of its own (/opt/<app>/…, /usr/lib/<app>/…), else
// the program itself. Entries that are hidden, not shown in menus, run in a
// terminal, or start their program through an interpreter or launcher (sh,
// env's program aside, python, flatpak, …) name no application: their
// program would claim every process of that interpreter.
class DesktopApplications {
public:
    // The real, absolute path of an entry's program ("firefox" is looked up
    // in PATH), or nothing when there is none.
    using Resolver = std::function<std::optional<std::string>(std::string_view program)>;

    static constexpr std::size_t maxEntryBytes = 64 * 1024;
    static constexpr std::size_t maxEntries = 20'000;

    DesktopApplications() = default;
    explicit DesktopApplications(std::vector<std::string> applicationPaths);

    // Reads the entries under "<folder>/applications" of each data folder.
    static DesktopApplications load(const std::vector<std::filesystem::path>& dataFolders, const Resolver& resolve);
    // This desktop's: $XDG_DATA_HOME (or ~/.local/share), then $XDG_DATA_DIRS
    // (or /usr/local/share and /usr/share), resolving programs through PATH.
    static DesktopApplications forThisDesktop();
    static std::vector<std::filesystem::path> dataFolders();
    static std::optional<std::string> resolveInPath(std::string_view program);

    // The program an entry's Exec value starts (quoting and escapes undone,
    // env's variable settings skipped), or nothing for an empty value.
    static std::optional<std::string> programOfExec(std::string_view exec);
    // The program's application path: its own folder below /opt or below a
    // library or share folder, else the program itself.
    static std::string applicationPathOfProgram(std::string_view program);
    static bool isLauncher(std::string_view program);

    // The application a process path belongs to: the longest application path
    // that is the path itself or a folder holding it.
    std::optional<std::string> applicationOf(std::string_view path) const;
    bool empty() const { return paths_.empty(); }
    // The name the application's first entry gives it ("Name"), or nothing.
    std::optional<std::string> nameOf(std::string_view applicationPath) const;
    std::vector<std::string> applicationPaths() const;

private:
    std::unordered_set<std::string> paths_;
    std::unordered_map<std::string, std::string> names_;
};

} // namespace Platform
