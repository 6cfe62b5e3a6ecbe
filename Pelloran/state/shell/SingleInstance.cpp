/*
 * Decides whether this launch may run by trying to take an exclusive flock on one file. The
 * decision loop calls the single-attempt function, keeps the lock when it gets it, gives way when
 * another holder has it, and runs on when the lock cannot be used at all. A relaunched copy
 * repeats the attempt for a limited time. The answer is stored at the first call, and the lock
 * then lasts until it is released or the object goes.
 */
#include "Pelloran/state/shell/SingleInstance.h"

#include "Platform/Paths.h"
#include "Support/Logger.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Pelloran {

namespace fs = std::filesystem;

namespace {

const Support::Logger& instanceLog()
{
    static const Support::Logger logger{"instance"};
    return logger;
}

SingleInstance::Attempt unavailable(std::string problem)
{
    SingleInstance::Attempt attempt;
    attempt.kind = SingleInstance::Attempt::Kind::unavailable;
    attempt.problem = std::move(problem);
    return attempt;
}

} // namespace

fs::path SingleInstance::lockPath() { return Platform::Paths::runtimeFolder() / lockName; }

std::optional<pid_t> SingleInstance::recordedProcessId(std::string_view text)
{
    // Trimming lets the newline written after the id pass: "4242\n" gives 4242.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    // from_chars takes a minus sign but no plus sign, so a leading plus is removed by hand.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "42x" stops at the x and gives nothing, as does a number
    // too large for 32 bits.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return static_cast<pid_t>(value);
}

SingleInstance::Attempt SingleInstance::tryLock(const fs::path& path)
{
    if (auto folder = Platform::Paths::ensurePrivateFolder(path.parent_path()); !folder.ok()) {
        return unavailable(folder.error());
    }
    // Non-blocking, so a FIFO put at the path cannot hold the open.
    Platform::FileDescriptor fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    // No O_TRUNC in the open: the file may belong to a running holder, whose recorded id must
    // survive this attempt. O_CLOEXEC keeps the descriptor, and with it the lock, from living on
    // in a program this process executes.
    if (!fd.isOpen()) return unavailable("cannot open " + path.string() + ": " + std::strerror(errno));
    struct stat info {};
    // The check looks at the opened descriptor, not the path, so it describes the very file that
    // gets locked even if the path is replaced meanwhile.
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        return unavailable(path.string() + " is not this user's lock file");
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) return unavailable("cannot lock " + path.string() + ": " + std::strerror(errno));
        Attempt attempt;
        attempt.kind = Attempt::Kind::heldBy;
        // Sixteen bytes hold the longest positive 32-bit id, ten digits, and its newline.
        char text[16] = {};
        const ssize_t got = ::pread(fd.get(), text, sizeof text, 0);
        if (got > 0) attempt.recordedHolder = recordedProcessId(std::string_view(text, static_cast<std::size_t>(got)));
        return attempt;
    }
    const std::string id = std::to_string(::getpid()) + "\n";
    // Rewritten only once the lock is held. Truncating first stops digits of a longer old id from
    // remaining behind a shorter new one.
    if (::ftruncate(fd.get(), 0) != 0 || ::pwrite(fd.get(), id.data(), id.size(), 0) != static_cast<ssize_t>(id.size())) {
        // The lock is what counts; the id is only for people reading the file.
        instanceLog().notice("cannot write the process id into {}: {}", path.string(), std::strerror(errno));
    }
    Attempt attempt;
    attempt.kind = Attempt::Kind::acquired;
    attempt.lock = std::make_unique<Lock>(std::move(fd));
    return attempt;
}

SingleInstance::SingleInstance(LaunchFacts facts, fs::path path, Support::Clock& clock)
    : facts_(facts), path_(std::move(path)), clock_(clock)
{
}

bool SingleInstance::anotherInstance()
{
    // The stored answer stands even after release(), so a later call neither retries nor takes the
    // lock again.
    if (decision_) return *decision_;
    if (facts_.isUnderTests || facts_.isRenderLaunch) {
        decision_ = false;
        return false;
    }
    // An ordinary launch has a limit of zero, so the first attempt that finds the lock held
    // already settles the matter.
    const auto waitLimit = std::chrono::duration_cast<Support::Duration>(facts_.isRelaunch ? relaunchWait : std::chrono::seconds(0));
    const auto start = clock_.uptime();
    while (true) {
        Attempt attempt = tryLock(path_);
        switch (attempt.kind) {
        case Attempt::Kind::acquired:
            lock_ = std::move(attempt.lock);
            decision_ = false;
            return false;
        case Attempt::Kind::unavailable:
            problem_ = attempt.problem;
            instanceLog().error("single-instance lock unusable, running as the only copy: {}", problem_);
            decision_ = false;
            return false;
        case Attempt::Kind::heldBy:
            if (clock_.uptime() - start >= waitLimit) {
                if (attempt.recordedHolder) {
                    instanceLog().info("another copy (process {} by its lock file) is running", *attempt.recordedHolder);
                } else {
                    instanceLog().info("another copy is running");
                }
                decision_ = true;
                return true;
            }
            // With the 20-second limit a relaunched copy makes roughly 200 attempts at this pace
            // before it gives way.
            clock_.sleepFor(std::chrono::milliseconds(100));
            break;
        }
    }
}

} // namespace Pelloran
