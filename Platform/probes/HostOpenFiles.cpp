#include "Platform/probes/OpenFiles.h"

#include "Platform/MountConventions.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <unistd.h>

namespace Platform {

namespace {

// The most of one process's maps listing that is read; a larger one is cut there.
constexpr std::size_t mapsReadLimit = 16u * 1024u * 1024u;
// Link targets longer than this are passed over (PATH_MAX).
constexpr std::size_t linkTargetLimit = 4096;
constexpr std::string_view deletedSuffix = " (deleted)";

// A number made of decimal digits only (a /proc entry of a process or a descriptor).
std::optional<std::int64_t> procNumber(std::string_view name)
{
    if (name.empty() || name.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), value);
    if (error != std::errc{} || end != name.data() + name.size() || value < 0) return std::nullopt;
    return value;
}

// The numbered entries of a folder, ascending.
std::vector<std::int64_t> numberedEntries(int folderFd)
{
    std::vector<std::int64_t> numbers;
    const int copy = ::dup(folderFd);
    if (copy < 0) return numbers;
    DIR* folder = ::fdopendir(copy);
    if (!folder) {
        ::close(copy);
        return numbers;
    }
    while (const dirent* entry = ::readdir(folder)) {
        if (const auto number = procNumber(entry->d_name)) numbers.push_back(*number);
    }
    ::closedir(folder);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// The target of a /proc link; a file removed since shows without its " (deleted)" mark.
std::optional<std::string> procLinkTarget(int folderFd, const std::string& relative)
{
    std::string target(linkTargetLimit, '\0');
    const ssize_t length = ::readlinkat(folderFd, relative.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return std::nullopt;
    target.resize(static_cast<std::size_t>(length));
    if (target.ends_with(deletedSuffix)) target.resize(target.size() - deletedSuffix.size());
    return target;
}

// At most `limit` bytes of a /proc file; nothing when it cannot be opened.
std::optional<std::string> procFileText(int folderFd, const std::string& relative, std::size_t limit)
{
    const int fd = ::openat(folderFd, relative.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    std::string text;
    std::string chunk(64 * 1024, '\0');
    while (text.size() < limit) {
        const ssize_t count = ::read(fd, chunk.data(), std::min(chunk.size(), limit - text.size()));
        if (count < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (count == 0) break;
        text.append(chunk.data(), static_cast<std::size_t>(count));
    }
    ::close(fd);
    return text;
}

// The files one process uses, in the order cwd, rtd, txt, mem, descriptors.
OpenFiles::ProcessFiles filesOf(int procFd, std::int64_t pid)
{
    const std::string folder = std::to_string(pid) + "/";
    OpenFiles::ProcessFiles process{pid, {}, {}};
    if (auto command = procFileText(procFd, folder + "comm", 256)) {
        while (!command->empty() && command->back() == '\n') command->pop_back();
        process.command = std::move(*command);
    }
    const auto add = [&](std::string descriptor, std::optional<std::string> path) {
        if (path && !path->empty() && path->front() == '/') process.files.emplace_back(std::move(descriptor), std::move(*path));
    };
    add("cwd", procLinkTarget(procFd, folder + "cwd"));
    add("rtd", procLinkTarget(procFd, folder + "root"));
    const auto executable = procLinkTarget(procFd, folder + "exe");
    add("txt", executable);
    if (const auto maps = procFileText(procFd, folder + "maps", mapsReadLimit)) {
        for (auto& path : HostOpenFiles::mappedPaths(*maps)) {
            if (executable && path == *executable) continue; // listed as the executable already
            add("mem", std::move(path));
        }
    }
    const int descriptors = ::openat(procFd, (folder + "fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptors >= 0) {
        for (const auto number : numberedEntries(descriptors)) {
            add(std::to_string(number), procLinkTarget(descriptors, std::to_string(number)));
        }
        ::close(descriptors);
    }
    return process;
}

} // namespace

std::optional<std::string_view> HostOpenFiles::mappedPath(std::string_view line)
{
    // address perms offset dev inode, each followed by blanks, then the path.
    std::string_view rest = line;
    for (int field = 0; field < 5; ++field) {
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        const std::size_t end = rest.find_first_of(" \t");
        if (rest.empty() || end == 0) return std::nullopt;
        if (end == std::string_view::npos) return std::nullopt; // an anonymous mapping: no path
        rest.remove_prefix(end);
    }
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    if (rest.empty() || rest.front() != '/') return std::nullopt;
    if (rest.ends_with(deletedSuffix)) rest.remove_suffix(deletedSuffix.size());
    return rest;
}

std::vector<std::string> HostOpenFiles::mappedPaths(std::string_view maps)
{
    std::vector<std::string> paths;
    std::set<std::string_view> seen;
    std::size_t position = 0;
    while (position < maps.size()) {
        const std::size_t end = std::min(maps.find('\n', position), maps.size());
        const auto path = mappedPath(maps.substr(position, end - position));
        position = end + 1;
        if (!path || !seen.insert(*path).second) continue;
        paths.emplace_back(*path);
    }
    return paths;
}

OpenFiles::Listing HostOpenFiles::usesUnder(const std::vector<std::string>& mountPoints, Support::Duration limit) const
{
    if (mountPoints.empty()) return Listing{};
    const auto deadline = clock_.uptime() + std::max(limit, Support::Duration::zero());
    const int procFd = ::open(procFolder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (procFd < 0) return Listing{{}, false};
    std::vector<ProcessFiles> processes;
    bool complete = true;
    for (const auto pid : numberedEntries(procFd)) {
        if (clock_.uptime() >= deadline) {
            complete = false;
            break;
        }
        auto process = filesOf(procFd, pid);
        // Only what lies on the asked volumes is kept, so a listing of a busy machine stays small.
        std::erase_if(process.files, [&](const auto& file) {
            return std::none_of(mountPoints.begin(), mountPoints.end(),
                                [&](const std::string& mountPoint) { return MountConventions::lies(file.second, mountPoint); });
        });
        if (!process.files.empty()) processes.push_back(std::move(process));
    }
    ::close(procFd);
    return listing(mountPoints, processes, complete);
}

} // namespace Platform
