#include "Platform/usbhost/KernelDriverReturn.h"

#include <linux/usbdevice_fs.h>
#include <signal.h>
#include <sys/ioctl.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>

namespace Platform::KernelDriverReturn {

namespace {

// A slot is free, being filled, holding an interface, or being given back.
enum ReturnSlotState : int { slotFree = 0, slotFilling = 1, slotHeld = 2, slotGivingBack = 3 };

struct ReturnSlot {
    std::atomic<int> state{slotFree};
    std::atomic<int> fd{-1};
    std::atomic<unsigned> interfaceNumber{0};
    std::atomic<Action> action{nullptr};
};

constexpr std::size_t returnSlotCount = 64;
std::array<ReturnSlot, returnSlotCount> returnSlots;

// Signals that end the process by default: asked to end (terminated,
// interrupted, hung up, quit) or crashed (a bad memory access, an abort, a bus
// error). A crash gives the interfaces back too: the process is about to die
// either way, and the user's drive must not stay without its driver.
constexpr std::array<int, 7> processEndingSignals{SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS};
std::array<struct sigaction, processEndingSignals.size()> previousEndingActions{};

void giveBackAtExit()
{
    giveBackAll();
}

// Runs in a signal handler: only async-signal-safe calls (atomics, ioctl,
// sigaction, raise).
void onEndingSignal(int signalNumber, siginfo_t* info, void* context)
{
    giveBackAll();
    for (std::size_t i = 0; i < processEndingSignals.size(); ++i) {
        if (processEndingSignals[i] != signalNumber) continue;
        const struct sigaction& previous = previousEndingActions[i];
        if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
            previous.sa_sigaction(signalNumber, info, context);
        } else if (previous.sa_handler == SIG_IGN) {
            return;
        } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != nullptr) {
            previous.sa_handler(signalNumber);
        } else {
            // The default action ends the process: take it now. A crash that
            // came from the faulting instruction itself meets the default
            // action again when the handler returns and the instruction runs again.
            struct sigaction defaultAction{};
            defaultAction.sa_handler = SIG_DFL;
            sigemptyset(&defaultAction.sa_mask);
            sigaction(signalNumber, &defaultAction, nullptr);
            raise(signalNumber);
        }
        return;
    }
}

void installEndingPaths()
{
    std::atexit(giveBackAtExit);
    for (std::size_t i = 0; i < processEndingSignals.size(); ++i) {
        struct sigaction action{};
        action.sa_sigaction = onEndingSignal;
        // On the thread's own signal stack where it has one: a stack that overflowed cannot run the handler.
        action.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(processEndingSignals[i], &action, &previousEndingActions[i]);
    }
}

} // namespace

void giveBackThroughUsbfs(int fd, unsigned interfaceNumber) noexcept
{
    unsigned number = interfaceNumber;
    ioctl(fd, USBDEVFS_RELEASEINTERFACE, &number);
    usbdevfs_ioctl command{};
    command.ifno = static_cast<int>(interfaceNumber);
    command.ioctl_code = USBDEVFS_CONNECT;
    command.data = nullptr;
    ioctl(fd, USBDEVFS_IOCTL, &command);
}

int remember(int fd, unsigned interfaceNumber, Action action)
{
    static std::once_flag installed;
    std::call_once(installed, installEndingPaths);
    for (std::size_t i = 0; i < returnSlots.size(); ++i) {
        int expected = slotFree;
        if (!returnSlots[i].state.compare_exchange_strong(expected, slotFilling)) continue;
        returnSlots[i].fd.store(fd);
        returnSlots[i].interfaceNumber.store(interfaceNumber);
        returnSlots[i].action.store(action);
        returnSlots[i].state.store(slotHeld);
        return static_cast<int>(i);
    }
    return -1;
}

void forget(int slot)
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= returnSlots.size()) return;
    auto& entry = returnSlots[static_cast<std::size_t>(slot)];
    int expected = slotHeld;
    // A slot being given back by a signal or exit right now frees itself.
    entry.state.compare_exchange_strong(expected, slotFree);
}

void giveBackAll() noexcept
{
    for (auto& slot : returnSlots) {
        int expected = slotHeld;
        if (!slot.state.compare_exchange_strong(expected, slotGivingBack)) continue;
        if (const Action action = slot.action.load()) action(slot.fd.load(), slot.interfaceNumber.load());
        slot.state.store(slotFree);
    }
}

std::size_t rememberedCount()
{
    std::size_t count = 0;
    for (const auto& slot : returnSlots) {
        if (slot.state.load() == slotHeld) ++count;
    }
    return count;
}

} // namespace Platform::KernelDriverReturn
