/*
 * Deletes benchmark files that earlier runs left behind, either one by its path or every match in
 * a folder. Both ways test the name first, then hand an open folder descriptor and the bare name
 * to removeInFolder, which checks owner, type and lock before it unlinks. Working relative to that
 * descriptor keeps all steps in the same folder even if its path is renamed meanwhile.
 */
#include "Pelloran/rules/benchmark/Bench.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Pelloran::Bench {

namespace {

// Owns one descriptor and closes it on every return path; copying is barred because two owners
// would close the same number twice.
class LeftoverDescriptor {
public:
    explicit LeftoverDescriptor(int fd) : fd_(fd) {}
    ~LeftoverDescriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    LeftoverDescriptor(const LeftoverDescriptor&) = delete;
    LeftoverDescriptor& operator=(const LeftoverDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

Removal removeInFolder(int folder, const char* name)
{
    // O_NOFOLLOW makes a link fail to open, and O_NONBLOCK keeps a FIFO with such a name from
    // blocking the call.
    const LeftoverDescriptor file(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) return errno == ENOENT ? Removal::gone : Removal::leftAlone;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        return Removal::leftAlone;
    }
    // A benchmark holds its file locked while it runs, in this process or another.
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return Removal::inUse;
    struct stat named {};
    if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0) return Removal::gone;
    // The name may have been given to another file since the open, so device and inode must still
    // match the file that was checked and locked.
    if (named.st_dev != info.st_dev || named.st_ino != info.st_ino) return Removal::leftAlone;
    if (::unlinkat(folder, name, 0) != 0) return errno == ENOENT ? Removal::gone : Removal::leftAlone;
    return Removal::removed;
}

bool isUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

} // namespace

bool isTestFileName(std::string_view name)
{
    constexpr std::string_view prefix = ".pelloran-benchmark-";
    constexpr std::string_view suffix = ".tmp";
    // 20 + 8 + 4 = 32 characters; testing the length first keeps the substr positions below in
    // range.
    if (name.size() != prefix.size() + 8 + suffix.size()) return false;
    if (name.substr(0, prefix.size()) != prefix || name.substr(prefix.size() + 8) != suffix) return false;
    for (const char c : name.substr(prefix.size(), 8)) {
        if (!isUpperHex(c)) return false;
    }
    return true;
}

Removal removeTestFile(const std::filesystem::path& file)
{
    const std::string name = file.filename().string();
    if (!isTestFileName(name)) return Removal::leftAlone;
    const auto parent = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    const LeftoverDescriptor folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) return errno == ENOENT ? Removal::unreachable : Removal::leftAlone;
    return removeInFolder(folder.get(), name.c_str());
}

int sweepFolder(const std::filesystem::path& folder)
{
    LeftoverDescriptor descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (descriptor.get() < 0) return 0;
    // fdopendir takes over the descriptor it gets and closedir closes it, so the listing runs on a
    // duplicate while the original serves removeInFolder.
    const int listed = ::fcntl(descriptor.get(), F_DUPFD_CLOEXEC, 0);
    if (listed < 0) return 0;
    DIR* directory = ::fdopendir(listed);
    if (!directory) {
        ::close(listed);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(directory)) {
        if (!isTestFileName(entry->d_name)) continue;
        if (removeInFolder(descriptor.get(), entry->d_name) == Removal::removed) ++removed;
    }
    ::closedir(directory);
    return removed;
}

} // namespace Pelloran::Bench
