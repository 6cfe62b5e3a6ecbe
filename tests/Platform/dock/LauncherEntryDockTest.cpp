/*
 * Runs the launcher-entry dock against a private bus and reads back the signals it sends. A
 * listener on the same bus decodes each Update signal into maps and queues it, and the first test
 * takes one queued update after each change of badge or progress. The listener has to be matching
 * before the first change, or that signal is lost to it. The other tests need no listener: one
 * gives the dock an unreachable bus, the other checks how desktop entry files on disk decide
 * whether progress is shown.
 */
#include "Platform/dock/LauncherEntryDock.h"

#include "Platform/session/PrivateBus.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <systemd/sd-bus.h>

#include <chrono>
#include <map>
#include <optional>
#include <thread>

using namespace Platform;

namespace {

// Listens for launcher-entry updates on the private bus, as a dock does.
class DockListener {
public:
    // One decoded signal. A key the signal left out has no entry, and reading it with [] gives 0
    // or false, so an absent flag reads like a hidden one.
    struct Update {
        std::string application;
        std::map<std::string, double> numbers; // count, progress
        std::map<std::string, bool> flags;     // count-visible, progress-visible
    };

    explicit DockListener(const std::string& address)
    {
        // The address and the bus-client mode must be set before the start; the mode makes sd-bus
        // register with the daemon, which it needs to receive routed signals. If a step fails,
        // ready_ stays false.
        if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address.c_str()) < 0 || sd_bus_set_bus_client(bus_, 1) < 0 ||
            sd_bus_start(bus_) < 0) {
            return;
        }
        // The call waits for the daemon to confirm the match, so signals sent after construction
        // are not missed. The bus keeps `this` for the callback, so the listener must stay at its
        // address.
        ready_ = sd_bus_add_match(bus_, nullptr, "type='signal',interface='com.canonical.Unity.LauncherEntry',member='Update'",
                                  &DockListener::onSignal, this) >= 0;
    }
    // Also correct when sd_bus_new failed, since sd-bus accepts a null bus here.
    ~DockListener() { sd_bus_flush_close_unref(bus_); }

    bool ready() const { return ready_; }

    // The next update, waiting at most ten seconds for it: on a loaded
    // machine the private bus daemon can take seconds to pass a signal on.
    std::optional<Update> next()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (updates_.empty() && std::chrono::steady_clock::now() < deadline) {
            // onSignal runs inside this call, on the caller's thread, so updates_ needs no lock. A
            // positive result only says that some message was handled, perhaps not an Update,
            // hence the new look at the queue.
            if (sd_bus_process(bus_, nullptr) > 0) continue;
            // The timeout is in microseconds: waking after at most 50 ms lets the loop check its
            // deadline.
            sd_bus_wait(bus_, 50'000);
        }
        if (updates_.empty()) return std::nullopt;
        // Oldest first, one per call: a test that skips an update would read it in place of the
        // next one.
        Update update = updates_.front();
        updates_.erase(updates_.begin());
        return update;
    }

private:
    static int onSignal(sd_bus_message* message, void* self, sd_bus_error*)
    {
        Update update;
        const char* application = nullptr;
        sd_bus_message_read(message, "s", &application);
        update.application = application ? application : "";
        // After the application's name comes an array of key and variant pairs. Entering an entry
        // returns 0 at the end of the array, which ends the loop.
        sd_bus_message_enter_container(message, 'a', "{sv}");
        while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
            const char* key = nullptr;
            sd_bus_message_read(message, "s", &key);
            const std::string name = key ? key : "";
            if (name == "count") {
                std::int64_t count = 0;
                sd_bus_message_read(message, "v", "x", &count);
                update.numbers[name] = static_cast<double>(count);
            } else if (name == "progress") {
                double progress = 0;
                sd_bus_message_read(message, "v", "d", &progress);
                update.numbers[name] = progress;
            } else {
                // sd-bus writes a boolean as an int, so a bool variable would be too small. Any
                // key other than count and progress is read as a flag.
                int flag = 0;
                sd_bus_message_read(message, "v", "b", &flag);
                update.flags[name] = flag != 0;
            }
            // The entry must be left before the next one can be entered.
            sd_bus_message_exit_container(message);
        }
        static_cast<DockListener*>(self)->updates_.push_back(update);
        return 0;
    }

    sd_bus* bus_ = nullptr;
    bool ready_ = false;
    std::vector<Update> updates_;
};

} // namespace

TEST(LauncherEntryDock, SendsTheBadgeCountAndProgressToDocks)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    DockListener listener(bus.address());
    ASSERT_TRUE(listener.ready());
    int activations = 0;
    LauncherEntryDock dock([&activations] { ++activations; }, bus.address());

    dock.setBadge(std::string("1"));
    auto update = listener.next();
    ASSERT_TRUE(update);
    EXPECT_EQ(update->application, "application://pelloran.desktop");
    EXPECT_EQ(update->numbers["count"], 1);
    EXPECT_TRUE(update->flags["count-visible"]);
    EXPECT_FALSE(update->flags["progress-visible"]);

    // Progress is kept within 0…1; the badge stays while progress changes.
    dock.setProgress(1.7);
    update = listener.next();
    ASSERT_TRUE(update);
    // 1.7 is cut to the upper end of the range. The same signal still carries the badge's flag, so
    // an update describes both badge and progress, not just the change.
    EXPECT_EQ(update->numbers["progress"], 1.0);
    EXPECT_TRUE(update->flags["progress-visible"]);
    EXPECT_TRUE(update->flags["count-visible"]);

    // A label that is no count cannot be shown by a launcher entry: the badge goes.
    dock.setBadge(std::string("new"));
    update = listener.next();
    ASSERT_TRUE(update);
    EXPECT_FALSE(update->flags["count-visible"]);
    dock.setProgress(std::nullopt);
    update = listener.next();
    ASSERT_TRUE(update);
    EXPECT_FALSE(update->flags["progress-visible"]);

    // The policy is the application's to read; activation is its own callback.
    EXPECT_EQ(dock.activationPolicy(), ActivationPolicy::accessory);
    dock.setActivationPolicy(ActivationPolicy::regular);
    EXPECT_EQ(dock.activationPolicy(), ActivationPolicy::regular);
    dock.activate();
    EXPECT_EQ(activations, 1);
}

TEST(LauncherEntryDock, WithoutABusNothingIsShownAndNothingFails)
{
    TestSupport::TemporaryFolder folder;
    // The folder exists but holds no such socket, so connecting fails. The callback is empty too,
    // so activate() has to cope with having nothing to call.
    LauncherEntryDock dock({}, "unix:path=" + (folder / "no-bus").string());
    dock.setBadge(std::string("3"));
    dock.setProgress(0.5);
    dock.activate();
    EXPECT_EQ(dock.activationPolicy(), ActivationPolicy::accessory);
}

// A dock finds an application by its desktop entry: where no applications
// folder holds pelloran.desktop, nothing sent is ever seen.
TEST(LauncherEntryDock, ShowsProgressOnlyWhereTheDesktopHasItsEntry)
{
    TestSupport::TemporaryFolder folder;
    const auto own = folder / "home-applications";
    const auto system = folder / "system-applications";
    std::filesystem::create_directories(own);
    std::filesystem::create_directories(system);
    // Explicit folders keep the machine's own applications out of the result. The same dock
    // answers differently below as files appear, so the folders are looked at on each call.
    LauncherEntryDock dock({}, std::nullopt, std::vector<std::filesystem::path>{own, system});
    EXPECT_FALSE(dock.showsProgress());
    std::filesystem::create_directories(system / LauncherEntryDock::desktopEntry);
    EXPECT_FALSE(dock.showsProgress()) << "a folder of that name is no entry";
    // An entry in one folder is enough; the other still holds only the directory of that name.
    TestSupport::writeFile(own / LauncherEntryDock::desktopEntry, "[Desktop Entry]\nType=Application\nName=Pelloran\n");
    EXPECT_TRUE(dock.showsProgress());

    // The XDG folders: $XDG_DATA_HOME first, then each of $XDG_DATA_DIRS.
    const TestSupport::ScopedEnvironment dataHome("XDG_DATA_HOME", (folder / "nowhere").string());
    // The list is split at the colon, and "applications" is added to each folder: the entry is
    // found below in sys/applications, the second item.
    const TestSupport::ScopedEnvironment dataDirs("XDG_DATA_DIRS", "relative/share:" + folder.path().string() + "/sys");
    LauncherEntryDock standard({});
    EXPECT_FALSE(standard.showsProgress());
    std::filesystem::create_directories(folder / "sys" / "applications");
    TestSupport::writeFile(folder / "sys" / "applications" / LauncherEntryDock::desktopEntry, "[Desktop Entry]\n");
    EXPECT_TRUE(standard.showsProgress());
}
