#include "Platform/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Platform::Paths {

namespace fs = std::filesystem;

std::optional<fs::path> passwordDatabaseHome(uid_t uid)
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0 || size > 1 << 20) size = 16384;
    std::vector<char> buffer(static_cast<std::size_t>(size));
    struct passwd entry {};
    struct passwd* found = nullptr;
    for (;;) {
        const int error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || !found || !found->pw_dir || found->pw_dir[0] != '/') return std::nullopt;
        return fs::path(found->pw_dir);
    }
}

namespace {

std::optional<fs::path> environmentPath(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value || value[0] != '/') return std::nullopt; // XDG asks for absolute paths
    return fs::path(value);
}

std::optional<fs::path> pelloranHome() { return environmentPath("PELLORAN_HOME"); }

} // namespace

// The user's home folder: $HOME, else the one the password database gives
// this user (a service or a login without HOME), never a shared folder such
// as /tmp, where another user could have made the folders first.
fs::path homeFolder()
{
    if (auto home = environmentPath("HOME")) return *home;
    if (auto home = passwordDatabaseHome(::getuid())) return *home;
    // No account at all (a bare uid in a container): the system's own word
    // for no home, where making a folder fails with a clear error.
    return fs::path("/nonexistent");
}

fs::path configFolder()
{
    if (auto home = pelloranHome()) return *home / "config";
    return environmentPath("XDG_CONFIG_HOME").value_or(homeFolder() / ".config") / "pelloran";
}

fs::path dataFolder()
{
    if (auto home = pelloranHome()) return *home / "data";
    return environmentPath("XDG_DATA_HOME").value_or(homeFolder() / ".local" / "share") / "pelloran";
}

fs::path autostartFolder()
{
    if (auto home = pelloranHome()) return *home / "autostart";
    return environmentPath("XDG_CONFIG_HOME").value_or(homeFolder() / ".config") / "autostart";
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
