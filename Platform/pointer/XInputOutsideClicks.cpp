/*
 * Turns raw button presses from the X server into calls of a callback. Starting a watch opens a
 * connection, checks the extension, selects the events and then hands the connection to a watch
 * object, whose thread reads it until the destructor wakes it through a pipe. When a step before
 * the handover fails, the caller gets an inert watch instead of an error or null.
 */
#include "Platform/pointer/XInputOutsideClicks.h"

#include "Support/Logger.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <thread>

namespace Platform {

namespace {

// Owns the display connection, the pipe and the thread. Once the thread runs, it alone uses the
// connection, until the destructor has joined it.
class XInputWatch final : public OutsideClickWatch {
public:
    XInputWatch(Display* display, int opcode, std::function<void()> clicked)
        : display_(display), opcode_(opcode), clicked_(std::move(clicked))
    {
        // Without a pipe the thread could not be woken to stop, so none is started and the object
        // stays idle. The null display tells the destructor that the connection is already closed.
        if (pipe2(wake_.data(), O_CLOEXEC) != 0) {
            XCloseDisplay(display_);
            display_ = nullptr;
            return;
        }
        thread_ = std::thread([this] { run(); });
    }

    ~XInputWatch() override
    {
        if (thread_.joinable()) {
            const char stop = 0;
            [[maybe_unused]] const auto written = write(wake_[1], &stop, 1);
            // The join comes before the closing, because the thread still uses the pipe and the
            // display. It also waits for a running callback, so the callback must not destroy its
            // own watch.
            thread_.join();
        }
        for (const int fd : wake_) {
            if (fd >= 0) close(fd);
        }
        if (display_) XCloseDisplay(display_);
    }

    XInputWatch(const XInputWatch&) = delete;
    XInputWatch& operator=(const XInputWatch&) = delete;

private:
    void run()
    {
        std::array<pollfd, 2> waits{pollfd{ConnectionNumber(display_), POLLIN, 0}, pollfd{wake_[0], POLLIN, 0}};
        while (true) {
            // Xlib may already have read events into its own queue, where poll on the socket
            // cannot see them. The queue is therefore emptied before each wait.
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                XGenericEventCookie& cookie = event.xcookie;
                if (cookie.type != GenericEvent || cookie.extension != opcode_) continue;
                if (!XGetEventData(display_, &cookie)) continue;
                // The answer is kept in a local so that the event's data is freed before the
                // callback runs.
                bool click = false;
                if (cookie.evtype == XI_RawButtonPress) {
                    click = XInputOutsideClicks::isClickButton(static_cast<const XIRawEvent*>(cookie.data)->detail);
                }
                XFreeEventData(display_, &cookie);
                if (click) clicked_();
            }
            // An interrupted wait leaves nothing to read in the results, so the loop starts over.
            if (poll(waits.data(), waits.size(), -1) < 0) continue;
            if (waits[1].revents != 0) return;
            if (waits[0].revents & (POLLERR | POLLHUP)) return; // the display went away
        }
    }

    Display* display_;
    int opcode_;
    std::function<void()> clicked_;
    std::array<int, 2> wake_{-1, -1};
    std::thread thread_;
};

class NoWatch final : public OutsideClickWatch {};

} // namespace

XInputOutsideClicks::XInputOutsideClicks(std::string display) : display_(std::move(display)) {}

std::unique_ptr<OutsideClickWatch> XInputOutsideClicks::watch(std::function<void()> clicked)
{
    // Shared by all instances, so the notice appears once per process, whichever reason comes
    // first.
    static std::atomic<bool> told{false};
    const auto unavailable = [](const char* why) -> std::unique_ptr<OutsideClickWatch> {
        static const Support::Logger log{"clicks"};
        if (!told.exchange(true)) log.notice("clicks in other windows are not seen: {}", why);
        return std::make_unique<NoWatch>();
    };
    Display* display = XOpenDisplay(display_.empty() ? nullptr : display_.c_str());
    if (!display) return unavailable("no X display");
    int opcode = 0;
    int firstEvent = 0;
    int firstError = 0;
    int major = 2;
    int minor = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &firstEvent, &firstError) ||
        XIQueryVersion(display, &major, &minor) != Success) {
        XCloseDisplay(display);
        return unavailable("the X server has no input extension 2");
    }
    std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> bits{};
    XISetMask(bits.data(), XI_RawButtonPress);
    // Master devices only: asking for all devices would report one press for the physical device
    // and again for its master.
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(bits.size()), bits.data()};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    // Once the server has taken the selection, no click after this call is missed.
    XSync(display, False);
    return std::make_unique<XInputWatch>(display, opcode, std::move(clicked));
}

} // namespace Platform
