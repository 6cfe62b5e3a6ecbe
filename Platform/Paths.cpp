#include "Platform/Paths.h"

#include "Support/Logger.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <set>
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

namespace {

// Whether a folder's name is free, this user's own folder (a real folder, not
// a link), or held by something else.
enum class Claim { free, own, taken };

Claim claimOf(const fs::path& folder)
{
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return errno == ENOENT ? Claim::free : Claim::taken;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() ? Claim::own : Claim::taken;
}

// This computer's name as a folder name may hold it: a home folder may be
// shared by several computers, whose locks and sockets must not meet.
std::string hostPart()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "host";
    std::string part;
    for (const char* c = name; *c && part.size() < 64; ++c) {
        const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                           *c == '-' || *c == '.' || *c == '_';
        part += plain ? *c : '_';
    }
    return part.empty() || part == "." || part == ".." ? "host" : part;
}

} // namespace

fs::path runtimeFolderWithoutXDG(const fs::path& sharedTemporary, const fs::path& fallback)
{
    const fs::path predictable = sharedTemporary / ("pelloran-" + std::to_string(::getuid()));
    // The shared name when it is this user's. Once the fallback exists, it
    // stays the folder while the shared name is not this user's, also after
    // the other user's folder is gone: processes started before and after
    // must meet in one folder.
    const Claim shared = claimOf(predictable);
    if (shared == Claim::own) return predictable;
    const bool fallbackMade = claimOf(fallback) == Claim::own;
    if (shared == Claim::free && !fallbackMade) return predictable;
    // Said once a process for each folder.
    static std::mutex sayingLock;
    static std::set<fs::path> said;
    std::lock_guard saying(sayingLock);
    if (said.insert(fallback).second) {
        const Support::Logger log{"platform"};
        if (shared == Claim::taken) {
            log.notice("{} belongs to another user or is no folder; the lock and sockets live in {} instead",
                       predictable.string(), fallback.string());
        } else {
            log.notice("the lock and sockets live in {}, where this user's programs went while {} belonged to another user",
                       fallback.string(), predictable.string());
        }
    }
    return fallback;
}

fs::path runtimeFolder()
{
    if (auto home = pelloranHome()) return *home / "runtime";
    if (auto runtime = environmentPath("XDG_RUNTIME_DIR")) return *runtime / "pelloran";
    // Without a runtime folder, a per-user folder under /tmp; its owner and mode are checked before use.
    const fs::path cache = environmentPath("XDG_CACHE_HOME").value_or(homeFolder() / ".cache");
    return runtimeFolderWithoutXDG("/tmp", cache / "pelloran" / ("runtime-" + hostPart()));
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
