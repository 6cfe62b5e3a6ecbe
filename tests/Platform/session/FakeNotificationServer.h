/*
 * Plays the desktop's notification service on the bus at a given address: it claims the well-known
 * name and answers GetCapabilities and Notify from a message filter. The constructor connects,
 * installs the filter and takes the name, then starts a thread that runs the bus until the
 * destructor stops it. That thread records each Notify call while the test reads copies through
 * received(), so a mutex guards the list. A failed setup shows only in ready(), which a test has
 * to check first.
 */
#pragma once

#include <systemd/sd-bus.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A notification server on the private bus that records what it is sent.
class FakeNotificationServer {
public:
    struct Received {
        std::string application;
        std::string title;
        std::string body;
        std::string desktopEntry;
    };

    FakeNotificationServer(const std::string& address, std::vector<std::string> capabilities)
        : capabilities_(std::move(capabilities))
    {
        // The order matters: the bus-client flag must be set before the start, which then does the
        // Hello handshake, and the filter is in place before the name is taken, so no call to the
        // name finds the server without a handler. Flags of 0 mean no queueing, so a name someone
        // else holds counts as failure.
        if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address.c_str()) < 0 || sd_bus_set_bus_client(bus_, 1) < 0 ||
            sd_bus_start(bus_) < 0 || sd_bus_add_filter(bus_, nullptr, &FakeNotificationServer::filter, this) < 0 ||
            sd_bus_request_name(bus_, "org.freedesktop.Notifications", 0) < 0) {
            return;
        }
        ready_ = true;
        thread_ = std::thread([this] {
            while (!stopping_) {
                // A positive result means a message was handled and more may be queued, so the
                // loop waits only once the queue is empty. The wait is in microseconds: 50 ms
                // bounds how long the destructor's join can take.
                if (sd_bus_process(bus_, nullptr) > 0) continue;
                sd_bus_wait(bus_, 50'000);
            }
        });
    }

    ~FakeNotificationServer()
    {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
        // Closing the connection frees the name only once the bus daemon has
        // seen the hang-up; a server started right after would find it taken.
        // Giving it back is a call the daemon has answered when it returns.
        if (ready_) sd_bus_release_name(bus_, "org.freedesktop.Notifications");
        sd_bus_flush_close_unref(bus_);
    }

    bool ready() const { return ready_; }

    std::vector<Received> received() const
    {
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    static int filter(sd_bus_message* message, void* self, sd_bus_error*)
    {
        return static_cast<FakeNotificationServer*>(self)->handle(message);
    }

    int handle(sd_bus_message* message)
    {
        if (sd_bus_message_is_method_call(message, "org.freedesktop.Notifications", "GetCapabilities") > 0) {
            sd_bus_message* reply = nullptr;
            sd_bus_message_new_method_return(message, &reply);
            std::vector<const char*> strings;
            for (const auto& each : capabilities_) strings.push_back(each.c_str());
            // The append call takes a null-terminated array, so an empty capability list still
            // sends a valid empty reply.
            strings.push_back(nullptr);
            sd_bus_message_append_strv(reply, const_cast<char**>(strings.data()));
            sd_bus_send(nullptr, reply, nullptr);
            sd_bus_message_unref(reply);
            return 1;
        }
        if (sd_bus_message_is_method_call(message, "org.freedesktop.Notifications", "Notify") > 0) {
            Received received;
            const char* application = nullptr;
            const char* icon = nullptr;
            const char* title = nullptr;
            const char* body = nullptr;
            std::uint32_t replaces = 0;
            // Arguments must be read in the order of the signature. The strings belong to the
            // message, hence the copies into received.
            sd_bus_message_read(message, "susss", &application, &replaces, &icon, &title, &body);
            received.application = application ? application : "";
            received.title = title ? title : "";
            received.body = body ? body : "";
            sd_bus_message_skip(message, "as");
            sd_bus_message_enter_container(message, 'a', "{sv}");
            while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
                const char* key = nullptr;
                sd_bus_message_read(message, "s", &key);
                if (key && std::string(key) == "desktop-entry") {
                    const char* entry = nullptr;
                    sd_bus_message_read(message, "v", "s", &entry);
                    received.desktopEntry = entry ? entry : "";
                } else {
                    // An unread value would keep the dictionary entry from being closed, so hints
                    // of no interest are skipped explicitly.
                    sd_bus_message_skip(message, "v");
                }
                sd_bus_message_exit_container(message);
            }
            sd_bus_message_exit_container(message);
            {
                // Recorded before the reply goes out, so a client that has its answer finds the
                // notification in received().
                std::lock_guard lock(mutex_);
                received_.push_back(received);
            }
            sd_bus_reply_method_return(message, "u", std::uint32_t{7});
            return 1;
        }
        return 0;
    }

    std::vector<std::string> capabilities_;
    sd_bus* bus_ = nullptr;
    bool ready_ = false;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Received> received_;
};
