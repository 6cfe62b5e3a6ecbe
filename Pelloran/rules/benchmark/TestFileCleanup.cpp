/*
 * Keeps a fixed table of test files that a signal handler can walk without locking or allocating.
 * A benchmark registers its file with add and gives the slot back with forget; each slot's atomic
 * state decides who may touch its other fields. On a termination signal, at exit or through
 * removeAll, the quit flag is raised first and then the files in filled slots are unlinked.
 * install has to run for the signal and exit paths to exist; add and removeAll work without it.
 */
#include "Pelloran/rules/benchmark/TestFileCleanup.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace Pelloran::TestFileCleanup {

namespace {

// A slot is free (0), being filled or emptied (1), or holds a file (2). The
// handler reads only slots that hold a file, so it never sees half a record.
struct Slot {
    std::atomic<int> state{0};
    int folder = -1;
    char name[128] = {};
    dev_t device = 0;
    ino_t inode = 0;
};

constexpr int slotCount = 64;
std::array<Slot, slotCount> slots;
std::atomic<bool> quitRequested{false};

constexpr std::array<int, 3> cleanupSignals{SIGTERM, SIGINT, SIGHUP};
// Shares its indexes with cleanupSignals. install fills an entry before it sets the handler for
// that signal, because the handler reads the entry to pass the signal on.
struct sigaction previousActions[cleanupSignals.size()];

// Async-signal-safe: fstatat and unlinkat only.
void removeFile(const Slot& slot)
{
    struct stat info {};
    // Without following links, a symbolic link put under the name is compared by its own inode,
    // does not match the registered file and stays.
    if (::fstatat(slot.folder, slot.name, &info, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (info.st_dev != slot.device || info.st_ino != slot.inode) return;
    ::unlinkat(slot.folder, slot.name, 0);
}

// Slots stay filled afterwards, so a second pass, such as the exit hook after removeAll, finds the
// names missing and moves on.
void removeRegistered()
{
    for (auto& slot : slots) {
        if (slot.state.load(std::memory_order_acquire) == 2) removeFile(slot);
    }
}

void onTerminationSignal(int number, siginfo_t* info, void* context)
{
    // The interrupted code may be about to read errno, which the calls below can overwrite.
    const int savedErrno = errno;
    quitRequested.store(true, std::memory_order_relaxed);
    removeRegistered();
    for (std::size_t i = 0; i < cleanupSignals.size(); ++i) {
        if (cleanupSignals[i] != number) continue;
        const struct sigaction& previous = previousActions[i];
        if (previous.sa_flags & SA_SIGINFO) {
            if (previous.sa_sigaction) previous.sa_sigaction(number, info, context);
        } else if (previous.sa_handler == SIG_DFL) {
            // Take the signal's own course: it is delivered again once this handler returns.
            ::signal(number, SIG_DFL);
            ::raise(number);
        } else if (previous.sa_handler != SIG_IGN && previous.sa_handler) {
            previous.sa_handler(number);
        }
    }
    errno = savedErrno;
}

void removeAtExit() { removeAll(); }

} // namespace

int add(int folderDescriptor, const char* name, dev_t device, ino_t inode)
{
    // The name needs room for its final zero: 127 characters fit in the 128 bytes, 128 are
    // refused. A shortened name would point at another file.
    if (std::strlen(name) >= sizeof(Slot::name)) return -1;
    for (int i = 0; i < slotCount; ++i) {
        auto& slot = slots[static_cast<std::size_t>(i)];
        int expected = 0;
        // Moving from 0 to 1 claims the slot, so two threads adding at once cannot fill the same
        // one; the loser tries the next.
        if (!slot.state.compare_exchange_strong(expected, 1, std::memory_order_acquire)) continue;
        // The slot owns this duplicate, so the caller may close its own descriptor; forget closes
        // the duplicate.
        slot.folder = ::fcntl(folderDescriptor, F_DUPFD_CLOEXEC, 0);
        if (slot.folder < 0) {
            slot.state.store(0, std::memory_order_release);
            return -1;
        }
        std::strncpy(slot.name, name, sizeof(slot.name) - 1);
        slot.device = device;
        slot.inode = inode;
        // Published last: the release store pairs with the handler's acquire load, which makes the
        // folder, name and identity visible before the state reads 2.
        slot.state.store(2, std::memory_order_release);
        return i;
    }
    return -1;
}

void forget(int slot)
{
    if (slot < 0 || slot >= slotCount) return;
    auto& entry = slots[static_cast<std::size_t>(slot)];
    int expected = 2;
    // Only a filled slot can be forgotten, so a repeated call closes nothing twice. State 1 hides
    // the slot from later passes while its descriptor goes away.
    if (!entry.state.compare_exchange_strong(expected, 1, std::memory_order_acquire)) return;
    ::close(entry.folder);
    entry.folder = -1;
    entry.state.store(0, std::memory_order_release);
}

void removeAll()
{
    quitRequested.store(true, std::memory_order_relaxed);
    removeRegistered();
}

bool quitting() { return quitRequested.load(std::memory_order_relaxed); }

void install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (std::size_t i = 0; i < cleanupSignals.size(); ++i) {
            // A signal the process ignores (SIGHUP under nohup) stays ignored.
            if (::sigaction(cleanupSignals[i], nullptr, &previousActions[i]) != 0) continue;
            if (!(previousActions[i].sa_flags & SA_SIGINFO) && previousActions[i].sa_handler == SIG_IGN) continue;
            struct sigaction action {};
            action.sa_sigaction = onTerminationSignal;
            action.sa_flags = SA_SIGINFO | SA_RESTART;
            sigemptyset(&action.sa_mask);
            ::sigaction(cleanupSignals[i], &action, nullptr);
        }
        std::atexit(removeAtExit);
    });
}

} // namespace Pelloran::TestFileCleanup
