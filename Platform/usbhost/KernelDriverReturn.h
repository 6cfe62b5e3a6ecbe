#pragma once

#include <cstddef>

// Interfaces taken from a kernel driver that must go back to it however the
// process ends. A capture gives its interface back when it is released; one
// that is never released, or a process that ends early (exit, SIGTERM,
// SIGINT, SIGHUP, SIGQUIT) or crashes (SIGSEGV, SIGABRT, SIGBUS), would leave
// the user's drive without a driver until it is plugged in again. Remembered
// interfaces are given back at exit and from those signals, with plain system
// calls on the device node, which are async-signal-safe; a handler the
// process had before runs afterwards, else the signal's default action.
namespace Platform::KernelDriverReturn {

// Gives one interface back; runs in a signal handler, so it must be
// async-signal-safe. `fd` is the device node, open for the whole time.
using Action = void (*)(int fd, unsigned interfaceNumber) noexcept;

// Releases the interface and asks the kernel to bind its driver again
// (USBDEVFS_RELEASEINTERFACE, then USBDEVFS_CONNECT through USBDEVFS_IOCTL).
void giveBackThroughUsbfs(int fd, unsigned interfaceNumber) noexcept;

// Remembers an interface to give back; installs the exit and signal paths the
// first time. A slot to forget it by, or -1 when every slot is taken.
int remember(int fd, unsigned interfaceNumber, Action action = giveBackThroughUsbfs);
// Forgets a slot once its interface was given back the ordinary way.
void forget(int slot);
// Gives every remembered interface back now, and forgets them.
void giveBackAll() noexcept;
std::size_t rememberedCount();

} // namespace Platform::KernelDriverReturn
