#include "Platform/processes/HostProcessTable.h"

#include "Platform/Paths.h"
#include "Support/JsonFile.h"
#include "Support/Numbers.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <string_view>
#include <unistd.h>

namespace Platform {

namespace {

constexpr std::size_t pathBufferBytes = 4096;
// A state of a few thousand processes takes a few hundred KB.
constexpr std::uintmax_t stateMaxBytes = 16u * 1024u * 1024u;

// "<pid>/<file>" relative to the /proc folder.
std::string entryPath(std::int32_t pid, std::string_view file)
{
    std::string path = std::to_string(pid);
    path.push_back('/');
    path.append(file);
    return path;
}

// Reads a small kernel file whole, at most `limit` bytes; nothing when it
// cannot be opened or read. The kernel makes each of these files whole at the
// first read and hands it out in full reads until the last, so a read that
// gives less than it was asked for is the last one: one read where a loop
// until end-of-file would take two (this runs for every process, every call).
std::optional<std::string> readSmallFile(int folderFd, const char* relative, std::size_t limit)
{
    const int fd = ::openat(folderFd, relative, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char buffer[4096];
    while (bytes.size() < limit) {
        const std::size_t wanted = std::min(sizeof buffer, limit - bytes.size());
        const ssize_t count = ::read(fd, buffer, wanted);
        if (count < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
        if (static_cast<std::size_t>(count) < wanted) break;
    }
    ::close(fd);
    return bytes;
}

bool writeWhole(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t count = ::write(fd, text.data(), text.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

// Replaces the file (0600) through a temporary file beside it and a rename,
// so a reader finds the old text or the new one, never a part. Not flushed to
// the disk: the state it holds means nothing after a restart of the
// computer, and the runtime folder it lives in is kept in memory anyway.
bool replaceFile(const std::filesystem::path& path, std::string_view text)
{
    const std::filesystem::path temporary = path.string() + ".new";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == ENOENT && Paths::ensurePrivateFolder(path.parent_path()).ok()) {
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    if (fd < 0) return false;
    const bool written = writeWhole(fd, text);
    if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::optional<std::uint64_t> parseUnsigned(std::string_view text)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end == text.data()) return std::nullopt;
    return value;
}

// The number after "<name>" at the start of a line, as in "write_bytes: 4096".
std::optional<std::uint64_t> field(std::string_view text, std::string_view name)
{
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t end = std::min(text.find('\n', position), text.size());
        const std::string_view line = text.substr(position, end - position);
        if (line.substr(0, name.size()) == name) {
            std::string_view rest = line.substr(name.size());
            while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
            return parseUnsigned(rest);
        }
        position = end + 1;
    }
    return std::nullopt;
}

} // namespace

Support::Result<std::shared_ptr<const HostProcessTable>, std::string>
HostProcessTable::open(const std::string& procFolder, std::optional<std::filesystem::path> stateFile)
{
    const int fd = ::open(procFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Support::failure("cannot open " + procFolder + ": " + std::strerror(errno));
    const auto stat = readSmallFile(fd, "stat", 1u << 20);
    const auto bootSeconds = stat ? field(*stat, "btime") : std::nullopt;
    const long ticks = ::sysconf(_SC_CLK_TCK);
    if (!bootSeconds || ticks <= 0) {
        ::close(fd);
        return Support::failure("cannot read the boot time from " + procFolder + "/stat");
    }
    // The kernel's identifier of this boot; without it the boot time, which is
    // the same within a boot (but for clock steps, which then cost only the state).
    std::string boot = "btime " + std::to_string(*bootSeconds);
    if (const auto id = readSmallFile(fd, "sys/kernel/random/boot_id", 64)) {
        std::string_view text = *id;
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
        if (!text.empty()) boot = std::string(text);
    }
    return std::make_shared<const HostProcessTable>(fd, *bootSeconds, static_cast<std::uint64_t>(ticks), std::move(boot),
                                                    std::move(stateFile));
}

HostProcessTable::HostProcessTable(int procFd, std::uint64_t bootSeconds, std::uint64_t ticksPerSecond, std::string boot,
                                   std::optional<std::filesystem::path> stateFile)
    : procFd_(procFd), bootSeconds_(bootSeconds), ticksPerSecond_(ticksPerSecond), boot_(std::move(boot)),
      stateFile_(std::move(stateFile))
{
}

void HostProcessTable::restoreLocked() const
{
    if (restored_) return;
    restored_ = true;
    if (!stateFile_) return;
    // A state that cannot be used (none yet, another boot's, damaged) is
    // replaced at the next reading: it holds nothing a person made.
    const auto bytes = Support::JsonFile::readBytes(*stateFile_, stateMaxBytes);
    if (!bytes.ok() || !bytes.value()) return;
    if (auto counters = OwnWriteCounters::restore(*bytes.value(), boot_)) counters_ = std::move(*counters);
}

void HostProcessTable::saveLocked() const
{
    if (!stateFile_) return;
    // A failed write leaves the last state; the next reading tries again.
    (void)replaceFile(*stateFile_, counters_.save(boot_));
}

HostProcessTable::~HostProcessTable() { ::close(procFd_); }

std::vector<std::int32_t> HostProcessTable::processIdentifiers() const
{
    std::vector<std::int32_t> pids;
    // A descriptor of its own: a directory stream keeps a position, and calls may run at the same time.
    const int fd = ::openat(procFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return pids;
    DIR* folder = ::fdopendir(fd);
    if (!folder) {
        ::close(fd);
        return pids;
    }
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        std::int32_t pid = 0;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (error == std::errc{} && end == name.data() + name.size() && !name.empty() && name.front() != '-') {
            pids.push_back(pid);
        }
    }
    ::closedir(folder);

    // Read every listed process's counter now, so that children that ended
    // since the last listing are taken off their parents' counters in one go.
    // A child reaped in the few milliseconds between its parent's read and its
    // own is credited to that parent once more: what a child's end did not
    // cancel in the listing that finds it gone is never carried to the next.
    std::unordered_map<std::int32_t, Listed> listed;
    std::vector<OwnWriteCounters::Reading> readings;
    readings.reserve(pids.size());
    std::lock_guard lock(mutex_);
    for (const std::int32_t pid : pids) {
        if (pid <= 0) continue;
        Listed& answers = listed[pid];
        const auto total = kernelTotal(pid);
        if (!total) continue;
        const auto status = stat(pid);
        if (!status) {
            answers.written = total; // a process it cannot follow keeps the kernel's figure
            continue;
        }
        answers.startMicroseconds = microsecondsOf(status->startTicks);
        answers.isKernelThread = status->isKernelThread;
        readings.push_back({{pid, status->startTicks}, status->parentPid, *total});
    }
    restoreLocked();
    std::vector<OwnWriteCounters::Identity> ended;
    for (const auto& process : counters_.missing(readings)) {
        // One that is still there was only unreadable this time (it changed
        // user, or ended after it was listed and is not yet reaped): keep it.
        if (!isAlive(process)) ended.push_back(process);
    }
    const auto own = counters_.take(readings, ended);
    saveLocked();
    for (std::size_t i = 0; i < readings.size(); ++i) listed[readings[i].process.pid].written = own[i];
    listed_ = std::move(listed);
    return pids;
}

std::optional<std::uint64_t> HostProcessTable::bytesWritten(std::int32_t pid) const
{
    if (pid <= 0) return std::nullopt;
    std::lock_guard lock(mutex_);
    if (const auto entry = listed_.find(pid); entry != listed_.end() && !entry->second.writtenTaken) {
        entry->second.writtenTaken = true;
        return entry->second.written;
    }
    const auto total = kernelTotal(pid);
    if (!total) return std::nullopt;
    const auto status = stat(pid);
    if (!status) return total;
    const OwnWriteCounters::Identity process{pid, status->startTicks};
    restoreLocked();
    std::vector<OwnWriteCounters::Identity> ended;
    for (const auto& child : counters_.childrenOf(process)) {
        if (!isAlive(child)) ended.push_back(child);
    }
    const auto own = counters_.take({{process, status->parentPid, *total}}, ended).front();
    saveLocked();
    return own;
}

std::optional<std::uint64_t> HostProcessTable::startMicroseconds(std::int32_t pid) const
{
    if (pid <= 0) return std::nullopt;
    {
        std::lock_guard lock(mutex_);
        if (const auto entry = listed_.find(pid); entry != listed_.end() && !entry->second.startTaken) {
            entry->second.startTaken = true;
            if (const auto started = entry->second.startMicroseconds) return started;
        }
    }
    const auto status = stat(pid);
    if (!status) return std::nullopt;
    return microsecondsOf(status->startTicks);
}

std::optional<std::uint64_t> HostProcessTable::kernelTotal(std::int32_t pid) const
{
    const auto io = readSmallFile(procFd_, entryPath(pid, "io").c_str(), 1024);
    if (!io) return std::nullopt;
    return field(*io, "write_bytes:");
}

std::optional<HostProcessTable::Stat> HostProcessTable::stat(std::int32_t pid) const
{
    const auto text = readSmallFile(procFd_, entryPath(pid, "stat").c_str(), 4096);
    if (!text) return std::nullopt;
    // The command name in parentheses may hold spaces and parentheses itself:
    // the fields that follow start after the last ")".
    const std::size_t close = text->rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::string_view rest = std::string_view(*text).substr(close + 1);
    // After the name: state is the first field, the parent the second, the
    // kernel's flags for the task the seventh, the start time (in clock ticks
    // since boot) the twentieth.
    constexpr int parentField = 2;
    constexpr int flagsField = 7;
    constexpr int startField = 20;
    constexpr std::uint64_t kernelThreadFlag = 0x00200000; // PF_KTHREAD
    std::optional<std::uint64_t> parent;
    std::optional<std::uint64_t> flags;
    std::optional<std::uint64_t> ticks;
    for (int index = 1; index <= startField; ++index) {
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        const std::size_t end = std::min(rest.find(' '), rest.size());
        if (index == parentField) parent = parseUnsigned(rest.substr(0, end));
        if (index == flagsField) flags = parseUnsigned(rest.substr(0, end));
        if (index == startField) ticks = parseUnsigned(rest.substr(0, end));
        rest.remove_prefix(end);
    }
    if (!ticks) return std::nullopt;
    Stat result;
    result.startTicks = *ticks;
    result.isKernelThread = flags && (*flags & kernelThreadFlag) != 0;
    if (parent && *parent <= static_cast<std::uint64_t>(INT32_MAX)) result.parentPid = static_cast<std::int32_t>(*parent);
    return result;
}

std::uint64_t HostProcessTable::microsecondsOf(std::uint64_t startTicks) const
{
    using Support::Numbers::UInt128;
    const UInt128 micros = static_cast<UInt128>(bootSeconds_) * 1'000'000u +
                           static_cast<UInt128>(startTicks) * 1'000'000u / ticksPerSecond_;
    return static_cast<std::uint64_t>(micros); // wraps, as a 64-bit microsecond count would
}

bool HostProcessTable::isAlive(const OwnWriteCounters::Identity& process) const
{
    const auto status = stat(process.pid);
    return status && status->startTicks == process.startTicks;
}

std::optional<std::string> HostProcessTable::executablePath(std::int32_t pid) const
{
    if (pid <= 0) return std::nullopt;
    {
        // A kernel thread runs no program: the listing that found it saves asking.
        std::lock_guard lock(mutex_);
        if (const auto entry = listed_.find(pid); entry != listed_.end() && !entry->second.pathTaken) {
            entry->second.pathTaken = true;
            if (entry->second.isKernelThread) return std::nullopt;
        }
    }
    char buffer[pathBufferBytes];
    const ssize_t count = ::readlinkat(procFd_, entryPath(pid, "exe").c_str(), buffer, sizeof buffer);
    if (count < 0) return std::nullopt;
    std::string path(buffer, static_cast<std::size_t>(count));
    constexpr std::string_view deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0) {
        path.resize(path.size() - deleted.size());
    }
    return path;
}

std::optional<std::uint32_t> HostProcessTable::user(std::int32_t pid) const
{
    if (pid <= 0) return std::nullopt;
    // The kernel gives a process's folder its effective user as owner; only
    // a process that made itself undumpable shows root there instead, and its
    // counter is then readable by root alone, so a user never lists one of
    // their own that way. One stat call, where the status file would take the
    // kernel a page of text to write.
    struct stat folder {};
    if (::fstatat(procFd_, std::to_string(pid).c_str(), &folder, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return static_cast<std::uint32_t>(folder.st_uid);
}

} // namespace Platform
