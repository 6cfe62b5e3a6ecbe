/*
 * Answers udisks2's D-Bus calls from a list of objects in memory. Each connection has a thread
 * that alternates between serve, which sends held listings or ends the connection, and
 * sd_bus_process, which passes incoming calls to handle. A listing is built by replyListing,
 * called at once from handle or later from serve. The test's own calls and the server threads
 * share their state under mutex_, which must be free when replyListing is called because it takes
 * the lock itself.
 */
#include "FakeUDisks.h"

#include <systemd/sd-bus.h>
#include <systemd/sd-id128.h>

#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <cstring>

namespace {

constexpr const char* filesystemInterface = "org.freedesktop.UDisks2.Filesystem";

// Gives up on a failed sd-bus call with its error: sd-bus answers the caller with it.
#define TRY(call)                                                                                                      \
    do {                                                                                                               \
        const int result_ = (call);                                                                                    \
        if (result_ < 0) return result_;                                                                               \
    } while (false)

} // namespace

FakeUDisks::FakeUDisks(std::vector<Object> objects) : objects_(std::move(objects)) {}

FakeUDisks::~FakeUDisks()
{
    // The threads must be gone before the held messages are released, as serve still reads held_.
    // An idle thread sees the flag after its current wait of at most 20 ms.
    stopping_ = true;
    for (auto& server : servers_) server.join();
    for (auto* message : held_) sd_bus_message_unref(static_cast<sd_bus_message*>(message));
}

// The hold time runs from this call, not from the arrival of a listing. Calls already held get the
// new deadline too, because serve looks at released_ and holdUntil_, not at listing_.
void FakeUDisks::answerListings(Listing how, std::chrono::milliseconds holdFor)
{
    std::lock_guard lock(mutex_);
    listing_ = how;
    released_ = false;
    holdUntil_ = std::chrono::steady_clock::now() + holdFor;
}

// Sends nothing itself: the server threads find the flag on their next turn. It stays set until
// answerListings clears it, so listings held later go out promptly as well.
void FakeUDisks::releaseListings()
{
    std::lock_guard lock(mutex_);
    released_ = true;
}

int FakeUDisks::listingsAnswered() const
{
    std::lock_guard lock(mutex_);
    return listingsAnswered_;
}

bool FakeUDisks::serve(void* bus)
{
    // Gathered under the lock but answered after it, since std::mutex cannot be locked again by
    // replyListing on the same thread.
    std::vector<sd_bus_message*> due;
    {
        std::lock_guard lock(mutex_);
        if (std::find(hangUps_.begin(), hangUps_.end(), bus) != hangUps_.end()) return true;
        if (released_ || std::chrono::steady_clock::now() >= holdUntil_) {
            for (auto it = held_.begin(); it != held_.end();) {
                auto* message = static_cast<sd_bus_message*>(*it);
                // Each bus is used by its own thread alone, so a thread takes just its own
                // messages. The reference made in handle moves to `due` and is dropped after the
                // reply.
                if (sd_bus_message_get_bus(message) == bus) {
                    due.push_back(message);
                    it = held_.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }
    for (auto* message : due) {
        replyListing(message);
        sd_bus_message_unref(message);
    }
    return false;
}

Support::Result<Platform::UDisks::Connection, Platform::UDisks::Reply> FakeUDisks::connect()
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) < 0) {
        return Support::failure(Platform::UDisks::Reply{"org.freedesktop.DBus.Error.NoServer", "socketpair failed"});
    }
    const int serverFd = pair[1];
    // Held until openPeer returns, while the new thread's first serve waits for it. So openPeer
    // must not depend on a call being answered.
    std::lock_guard lock(mutex_);
    servers_.emplace_back([this, serverFd] {
        sd_bus* bus = nullptr;
        if (sd_bus_new(&bus) < 0) {
            ::close(serverFd);
            return;
        }
        sd_id128_t id;
        // The descriptor and the server role must be set before sd_bus_start. The fallback on "/"
        // catches calls for every object path, which leaves it to handle to tell them apart.
        const bool started = sd_id128_randomize(&id) >= 0 && sd_bus_set_fd(bus, serverFd, serverFd) >= 0 &&
                             sd_bus_set_server(bus, 1, id) >= 0 && sd_bus_start(bus) >= 0 &&
                             sd_bus_add_fallback(
                                 bus, nullptr, "/",
                                 [](sd_bus_message* m, void* self, sd_bus_error*) {
                                     return static_cast<FakeUDisks*>(self)->handle(m);
                                 },
                                 this) >= 0;
        while (started && !stopping_) {
            // Runs on each turn, so held listings go out even when the client sends nothing, and a
            // hang-up noted by handle takes effect on the next turn.
            if (serve(bus)) break;
            const int r = sd_bus_process(bus, nullptr);
            if (r < 0) break; // the client went away
            if (r > 0) continue;
            // Counted in microseconds: 20 ms bounds how late an idle connection notices a release,
            // a passed deadline or stopping_.
            if (sd_bus_wait(bus, 20'000) < 0) break;
        }
        sd_bus_flush_close_unref(bus);
    });
    return Platform::UDisks::Connection::openPeer(pair[0]);
}

void FakeUDisks::failNext(const std::string& path, const std::string& member, std::string errorName, std::string message)
{
    std::lock_guard lock(mutex_);
    // A second failure for the same path and member replaces one that is not used up yet.
    failures_[{path, member}] = {std::move(errorName), std::move(message)};
}

void FakeUDisks::keepMounted(const std::string& path)
{
    std::lock_guard lock(mutex_);
    keptMounted_.insert(path);
}

void FakeUDisks::add(Object object)
{
    std::lock_guard lock(mutex_);
    objects_.push_back(std::move(object));
    writeMounts();
}

void FakeUDisks::mirrorMountsTo(std::string file, std::string otherLines)
{
    std::lock_guard lock(mutex_);
    mountFile_ = std::move(file);
    otherMounts_ = std::move(otherLines);
    writeMounts();
}

void FakeUDisks::writeMounts()
{
    if (mountFile_.empty()) return;
    // The root mount has id 22, which the lines below name as their parent. An object ending in
    // /sda1 with number 8:1, mounted at /mnt/a, gives "40 22 8:1 / /mnt/a rw - ext4 /dev/sda1 rw"
    // as the first of them.
    std::string text = "22 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n";
    int id = 40;
    for (const auto& object : objects_) {
        // A line needs a device number, so a mounted object without one is in the listing but not
        // in this table.
        if (!object.mountPoints || !object.deviceNumber) continue;
        const auto name = object.path.substr(object.path.rfind('/') + 1);
        for (const auto& point : *object.mountPoints) {
            text += std::to_string(id++) + " 22 " + std::to_string(object.deviceNumber->major) + ":" +
                    std::to_string(object.deviceNumber->minor) + " / " + point + " rw - ext4 /dev/" + name + " rw\n";
        }
    }
    text += otherMounts_;
    std::ofstream(mountFile_, std::ios::trunc) << text;
}

std::vector<std::string> FakeUDisks::calls() const
{
    std::lock_guard lock(mutex_);
    return calls_;
}

// An unknown path and an object without Filesystem give the same empty list as an unmounted one.
std::vector<std::string> FakeUDisks::mountPointsOf(const std::string& path) const
{
    std::lock_guard lock(mutex_);
    for (const auto& object : objects_) {
        if (object.path == path && object.mountPoints) return *object.mountPoints;
    }
    return {};
}

int FakeUDisks::replyListing(void* raw)
{
    auto* m = static_cast<sd_bus_message*>(raw);
    std::vector<Object> objects;
    {
        std::lock_guard lock(mutex_);
        // Counted before sending, so a client that has its reply finds it in the count. The copy
        // of the objects lets the reply be built without the lock.
        ++listingsAnswered_;
        objects = objects_;
    }
        sd_bus_message* reply = nullptr;
        TRY(sd_bus_message_new_method_return(m, &reply));
        // TRY returns from this lambda and not from replyListing, so the reply is released below
        // on failure too.
        const int sent = [&]() -> int {
        // The nesting is object path, then interface name, then property name. Each container
        // opened must be closed in reverse order before the next entry starts.
        TRY(sd_bus_message_open_container(reply, 'a', "{oa{sa{sv}}}"));
        for (const auto& object : objects) {
            TRY(sd_bus_message_open_container(reply, 'e', "oa{sa{sv}}"));
            TRY(sd_bus_message_append(reply, "o", object.path.c_str()));
            TRY(sd_bus_message_open_container(reply, 'a', "{sa{sv}}"));
            if (object.isBlock) {
                TRY(sd_bus_message_open_container(reply, 'e', "sa{sv}"));
                TRY(sd_bus_message_append(reply, "s", "org.freedesktop.UDisks2.Block"));
                TRY(sd_bus_message_open_container(reply, 'a', "{sv}"));
                // The append call is variadic and reads as many bytes as the type letter says, so
                // "t" needs a true 64-bit argument.
                TRY(sd_bus_message_append(reply, "{sv}", "Size", "t", std::uint64_t{1000204886016}));
                TRY(sd_bus_message_append(reply, "{sv}", "IdLabel", "s", "label"));
                TRY(sd_bus_message_append(reply, "{sv}", "HintAuto", "b", object.hintAuto));
                TRY(sd_bus_message_append(reply, "{sv}", "HintIgnore", "b", object.hintIgnore));
                TRY(sd_bus_message_append(reply, "{sv}", "HintSystem", "b", object.hintSystem));
                // A D-Bus object path cannot be empty, so "/" stands for none. LogicalVolume and
                // DeviceNumber are left out instead.
                TRY(sd_bus_message_append(reply, "{sv}", "CryptoBackingDevice", "o",
                                            object.cryptoBacking.value_or("/").c_str()));
                TRY(sd_bus_message_append(reply, "{sv}", "Drive", "o", object.drive.value_or("/").c_str()));
                TRY(sd_bus_message_append(reply, "{sv}", "MDRaid", "o", object.mdraid.value_or("/").c_str()));
                if (object.logicalVolume) {
                    TRY(sd_bus_message_append(reply, "{sv}", "LogicalVolume", "o", object.logicalVolume->c_str()));
                }
                if (object.deviceNumber) {
                    TRY(sd_bus_message_append(reply, "{sv}", "DeviceNumber", "t",
                                                static_cast<std::uint64_t>(makedev(object.deviceNumber->major,
                                                                                   object.deviceNumber->minor))));
                }
                TRY(sd_bus_message_close_container(reply));
                TRY(sd_bus_message_close_container(reply));
            }
            if (object.partitionTable) {
                TRY(sd_bus_message_open_container(reply, 'e', "sa{sv}"));
                TRY(sd_bus_message_append(reply, "s", "org.freedesktop.UDisks2.Partition"));
                TRY(sd_bus_message_open_container(reply, 'a', "{sv}"));
                TRY(sd_bus_message_append(reply, "{sv}", "Number", "u", 1u));
                TRY(sd_bus_message_append(reply, "{sv}", "Table", "o", object.partitionTable->c_str()));
                TRY(sd_bus_message_close_container(reply));
                TRY(sd_bus_message_close_container(reply));
            }
            if (object.mountPoints) {
                TRY(sd_bus_message_open_container(reply, 'e', "sa{sv}"));
                TRY(sd_bus_message_append(reply, "s", filesystemInterface));
                TRY(sd_bus_message_open_container(reply, 'a', "{sv}"));
                TRY(sd_bus_message_open_container(reply, 'e', "sv"));
                TRY(sd_bus_message_append(reply, "s", "MountPoints"));
                TRY(sd_bus_message_open_container(reply, 'v', "aay"));
                TRY(sd_bus_message_open_container(reply, 'a', "ay"));
                for (const auto& point : *object.mountPoints) {
                    // The ending NUL is part of the bytes: "/mnt" goes out as 5 of them.
                    TRY(sd_bus_message_append_array(reply, 'y', point.c_str(), point.size() + 1));
                }
                TRY(sd_bus_message_close_container(reply));
                TRY(sd_bus_message_close_container(reply));
                TRY(sd_bus_message_close_container(reply));
                TRY(sd_bus_message_append(reply, "{sv}", "Size", "t", std::uint64_t{4096}));
                TRY(sd_bus_message_close_container(reply));
                TRY(sd_bus_message_close_container(reply));
            }
            TRY(sd_bus_message_close_container(reply));
            TRY(sd_bus_message_close_container(reply));
        }
        TRY(sd_bus_message_close_container(reply));
        return sd_bus_send(sd_bus_message_get_bus(m), reply, nullptr);
        }();
        sd_bus_message_unref(reply);
        return sent < 0 ? sent : 1;
}

int FakeUDisks::handle(void* raw)
{
    auto* m = static_cast<sd_bus_message*>(raw);
    // The getters return null for a field the message lacks, such as the interface, which D-Bus
    // lets a call omit. A std::string must not be built from null.
    const std::string interface = sd_bus_message_get_interface(m) ? sd_bus_message_get_interface(m) : "";
    const std::string member = sd_bus_message_get_member(m) ? sd_bus_message_get_member(m) : "";
    const std::string path = sd_bus_message_get_path(m) ? sd_bus_message_get_path(m) : "";

    if (interface == "org.freedesktop.DBus.ObjectManager" && member == "GetManagedObjects" &&
        path == "/org/freedesktop/UDisks2") {
        {
            std::lock_guard lock(mutex_);
            calls_.push_back("GetManagedObjects");
            if (listing_ == Listing::hangUp) {
                // No reply is sent; serve finds the bus here on the loop's next turn and the
                // connection is closed.
                hangUps_.push_back(sd_bus_message_get_bus(m));
                return 1;
            }
            if (listing_ == Listing::held) {
                // The extra reference keeps the message alive after this callback; serve or the
                // destructor drops it.
                held_.push_back(sd_bus_message_ref(m));
                return 1;
            }
        }
        return replyListing(m);
    }

    if (interface == filesystemInterface && (member == "Unmount" || member == "Mount")) {
        std::optional<std::pair<std::string, std::string>> failure;
        bool known = false;
        {
            std::lock_guard lock(mutex_);
            calls_.push_back(member + " " + path);
            // Removed on use, so it fails one call. A failure set for an unknown path is reported
            // in place of UnknownObject.
            if (const auto found = failures_.find({path, member}); found != failures_.end()) {
                failure = found->second;
                failures_.erase(found);
            }
            for (auto& object : objects_) {
                if (object.path != path || !object.mountPoints) continue;
                known = true;
                if (failure) break;
                // Like umount(8), one unmount takes down the file system at one mount point.
                if (member == "Unmount" && !object.mountPoints->empty() && !keptMounted_.contains(path)) {
                    // With mount points /a and /b, the first Unmount leaves /b and the second an
                    // empty list. The object still has its Filesystem then, so a further Unmount
                    // succeeds.
                    object.mountPoints->erase(object.mountPoints->begin());
                }
                if (member == "Mount") object.mountPoints->push_back("/media/fake" + path.substr(path.rfind('/')));
            }
            // Written before the reply, so a client that has its answer reads a table that already
            // shows the change.
            writeMounts();
        }
        if (failure) return sd_bus_reply_method_errorf(m, failure->first.c_str(), "%s", failure->second.c_str());
        if (!known) return sd_bus_reply_method_errorf(m, "org.freedesktop.DBus.Error.UnknownObject", "no %s", path.c_str());
        if (member == "Mount") return sd_bus_reply_method_return(m, "s", "/media/fake");
        return sd_bus_reply_method_return(m, "");
    }
    // Taking layers down and ejecting: recorded, and answered (or failed as told).
    const bool takesDown = (interface == "org.freedesktop.UDisks2.Encrypted" && member == "Lock") ||
                           (interface == "org.freedesktop.UDisks2.MDRaid" && member == "Stop") ||
                           (interface == "org.freedesktop.UDisks2.LogicalVolume" && member == "Deactivate") ||
                           (interface == "org.freedesktop.UDisks2.Drive" && member == "Eject");
    if (takesDown) {
        std::optional<std::pair<std::string, std::string>> failure;
        {
            std::lock_guard lock(mutex_);
            // The objects are neither changed nor looked up here: a locked device stays in the
            // listing, and an unknown path is answered with success.
            calls_.push_back(member + " " + path);
            if (const auto found = failures_.find({path, member}); found != failures_.end()) {
                failure = found->second;
                failures_.erase(found);
            }
        }
        if (failure) return sd_bus_reply_method_errorf(m, failure->first.c_str(), "%s", failure->second.c_str());
        return sd_bus_reply_method_return(m, "");
    }
    // Zero tells sd-bus that the call was not handled, and it then answers with an error of its
    // own.
    return 0;
}
