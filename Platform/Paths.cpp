#include "Platform/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform::Paths {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> environmentPath(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value || value[0] != '/') return std::nullopt; // XDG asks for absolute paths
    return fs::path(value);
}

fs::path userHome()
{
    if (auto home = environmentPath("HOME")) return *home;
    return fs::path("/tmp");
}

std::optional<fs::path> pelloranHome() { return environmentPath("PELLORAN_HOME"); }

} // namespace

fs::path configFolder()
{
    if (auto home = pelloranHome()) return *home / "config";
    return environmentPath("XDG_CONFIG_HOME").value_or(userHome() / ".config") / "pelloran";
}

fs::path dataFolder()
{
    if (auto home = pelloranHome()) return *home / "data";
    return environmentPath("XDG_DATA_HOME").value_or(userHome() / ".local" / "share") / "pelloran";
}

fs::path autostartFolder()
{
    if (auto home = pelloranHome()) return *home / "autostart";
    return environmentPath("XDG_CONFIG_HOME").value_or(userHome() / ".config") / "autostart";
}

fs::path groupContainer() { return dataFolder() / "group"; }

fs::path runtimeFolder()
{
    if (auto home = pelloranHome()) return *home / "runtime";
    if (auto runtime = environmentPath("XDG_RUNTIME_DIR")) return *runtime / "pelloran";
    // Without a runtime folder, a per-user folder under /tmp; its owner and mode are checked before use.
    return fs::path("/tmp") / ("pelloran-" + std::to_string(::getuid()));
}

Support::Result<void, std::string> ensurePrivateFolder(const fs::path& folder)
{
    std::error_code error;
    if (folder.has_parent_path() && !fs::exists(folder.parent_path(), error)) {
        fs::create_directories(folder.parent_path(), error);
        if (error) return Support::failure("cannot create " + folder.parent_path().string() + ": " + error.message());
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return Support::failure("cannot create " + folder.string() + ": " + std::strerror(errno));
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Support::failure(folder.string() + " is not a folder of its own: " + std::strerror(errno));
    struct stat info {};
    const bool statted = ::fstat(fd, &info) == 0;
    if (!statted || info.st_uid != ::getuid()) {
        ::close(fd);
        return Support::failure(folder.string() + " belongs to another user");
    }
    if ((info.st_mode & 0077) != 0 && ::fchmod(fd, 0700) != 0) {
        ::close(fd);
        return Support::failure("cannot close " + folder.string() + " to other users");
    }
    ::close(fd);
    return {};
}

} // namespace Platform::Paths
