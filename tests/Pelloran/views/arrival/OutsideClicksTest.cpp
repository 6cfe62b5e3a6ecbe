#include "Platform/pointer/XInputOutsideClicks.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

using Platform::XInputOutsideClicks;

namespace {

// An X server of the test's own, on the first free display number it finds.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            const std::string fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "640x480x24",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        // The server writes its display number once it takes connections.
        std::string number;
        char c = 0;
        while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
        close(ready[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~VirtualDisplay()
    {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

struct Counter {
    std::mutex mutex;
    std::condition_variable changed;
    int clicks = 0;

    void add()
    {
        const std::lock_guard lock(mutex);
        ++clicks;
        changed.notify_all();
    }
    bool waitFor(int count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return clicks >= count; });
    }
};

} // namespace

TEST(XInputOutsideClicks, WheelTurnsAreNotClicks)
{
    for (const int button : {1, 2, 3, 8, 9}) EXPECT_TRUE(XInputOutsideClicks::isClickButton(button)) << button;
    for (const int button : {4, 5, 6, 7}) EXPECT_FALSE(XInputOutsideClicks::isClickButton(button)) << button;
}

TEST(XInputOutsideClicks, SeesClicksThatAnotherClientMakes)
{
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start (tools/setup installs it)";
    Counter counter;
    XInputOutsideClicks clicks(display.name());
    {
        const auto watch = clicks.watch([&counter] { counter.add(); });
        // Another client's clicks, which go to no window of ours.
        const std::string command = "DISPLAY=" + display.name() + " xdotool click 1 click 3";
        ASSERT_EQ(std::system(command.c_str()), 0) << "xdotool (tools/setup installs it)";
        EXPECT_TRUE(counter.waitFor(2));
    }
    // The watch is over: later clicks reach no one, and nothing waits on them.
    const std::string command = "DISPLAY=" + display.name() + " xdotool click 1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(counter.clicks, 2);
}

TEST(XInputOutsideClicks, WithoutADisplayTheWatchSeesNothing)
{
    XInputOutsideClicks clicks(":nowhere");
    bool called = false;
    const auto watch = clicks.watch([&called] { called = true; });
    EXPECT_NE(watch, nullptr);
    EXPECT_FALSE(called);
}
