#include "Platform/pointer/XInputOutsideClicks.h"
#include "Pelloran/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>

using Platform::XInputOutsideClicks;

namespace {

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
        ASSERT_EQ(std::system(command.c_str()), 0) << "xdotool (tools/setup installs it) on " << display.name() << "; "
                                                   << display.log();
        EXPECT_TRUE(counter.waitFor(2)) << display.log();
    }
    // The watch is over: later clicks reach no one, and nothing waits on them.
    const std::string command = "DISPLAY=" + display.name() + " xdotool click 1";
    ASSERT_EQ(std::system(command.c_str()), 0) << display.log();
    EXPECT_EQ(counter.clicks, 2);
}

// A test's display takes a client however soon it comes after the last one
// left: a server that reset then refused it (the watch closed, then xdotool).
TEST(XInputOutsideClicks, TheTestsDisplayTakesAClientRightAfterTheLastOneLeft)
{
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start (tools/setup installs it)";
    for (int round = 0; round < 10; ++round) {
        Display* client = XOpenDisplay(display.name().c_str());
        ASSERT_NE(client, nullptr) << "round " << round << "; " << display.log();
        XCloseDisplay(client);
    }
}

TEST(XInputOutsideClicks, WithoutADisplayTheWatchSeesNothing)
{
    XInputOutsideClicks clicks(":nowhere");
    bool called = false;
    const auto watch = clicks.watch([&called] { called = true; });
    EXPECT_NE(watch, nullptr);
    EXPECT_FALSE(called);
}
