/*
 * Turns start at login on and off by writing or deleting one desktop entry file; the file itself
 * is the only record of the state.
 */
#include "Platform/login/AutostartLoginItem.h"

#include "Platform/Paths.h"
#include "Platform/login/DesktopEntry.h"
#include "Support/JsonFile.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace Platform {

namespace fs = std::filesystem;

AutostartLoginItem::AutostartLoginItem(fs::path executable, fs::path folder)
    : executable_(std::move(executable)), folder_(std::move(folder))
{
}

AutostartLoginItem AutostartLoginItem::forThisProgram()
{
    std::error_code error;
    // A failed read leaves the path empty, which setEnabled(true) later refuses; turning off still
    // works.
    fs::path executable = fs::read_symlink("/proc/self/exe", error);
    return AutostartLoginItem(error ? fs::path() : executable, Paths::autostartFolder());
}

bool AutostartLoginItem::isEnabled() const
{
    std::error_code error;
    // Only the file's presence counts, not its contents. A lookup error reads as not enabled.
    return fs::is_regular_file(entryPath(), error);
}

Support::Result<void, std::string> AutostartLoginItem::setEnabled(bool enabled)
{
    if (!enabled) {
        // An entry already gone is the wanted result, so turning off twice succeeds.
        if (::unlink(entryPath().c_str()) != 0 && errno != ENOENT) {
            return Support::failure("cannot remove " + entryPath().string() + ": " + std::strerror(errno));
        }
        return {};
    }
    if (executable_.empty() || !executable_.is_absolute()) {
        return Support::failure(std::string("the program's own path is unknown, so it cannot be started at login"));
    }
    const auto exec = DesktopEntry::execValue({executable_.string(), LoginItem::launchArgument});
    if (!exec) return Support::failure("the program's path " + executable_.string() + " cannot stand in a desktop entry");
    const std::string text = DesktopEntry::applicationEntry(*exec, {"X-GNOME-Autostart-enabled=true"});
    // Replaces the entry as a whole, so a login does not meet a half-written one.
    auto written = Support::JsonFile::writeAtomically(entryPath(), text);
    if (!written.ok()) return Support::failure(written.error().description);
    return {};
}

} // namespace Platform
