/*
 * Speaks to the udisks2 service over D-Bus through sd-bus: it lists block devices and file
 * systems, and asks for unmounting, mounting, locking, stopping, deactivating and ejecting. A
 * Connection owns one bus handle, opened on the system bus or on a given descriptor. Both listings
 * fetch all objects in one GetManagedObjects call, parse them into a map by object path and pick
 * from that map. The requests share callWithOptions, which returns a Reply holding a D-Bus error
 * name and message, or an empty one on success. outcomeOf then turns a Reply, with the step it
 * belongs to, into the disk arbitration terms the rest of the program uses.
 */
#include "Platform/diskarb/UDisks.h"

#include "Platform/DiskName.h"
#include "Platform/Machine.h"

#include <systemd/sd-bus.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

namespace Platform::UDisks {

namespace {

// These prefixes are cut off before an error name is matched, so both must keep their final dot.
constexpr std::string_view udisksErrors = "org.freedesktop.UDisks2.Error.";
constexpr std::string_view busErrors = "org.freedesktop.DBus.Error.";

// This name starts with neither prefix above, so outcomeOf reports it as a refusal with the
// general error status and the text below.
constexpr const char* refusedUnderTestsName = "com.tamsel.pelloran.Error.RefusedUnderTests";
constexpr const char* refusedUnderTestsText = "Pelloran doesn't unmount or mount real disks while its tests run";

constexpr const char* filesystemInterface = "org.freedesktop.UDisks2.Filesystem";
constexpr const char* blockInterface = "org.freedesktop.UDisks2.Block";
constexpr const char* partitionInterface = "org.freedesktop.UDisks2.Partition";

// The dissenter gets a text only when the reply carries one; an empty message stays nullopt and
// doesn't become an empty text.
Outcome refused(std::uint32_t status, const Reply& reply)
{
    Dissenter dissenter{status, std::nullopt};
    if (!reply.message.empty()) dissenter.text = reply.message;
    return Outcome{Outcome::Kind::refused, dissenter};
}

// Compares whole names, not beginnings: "DeviceBusy" matches only "DeviceBusy".
bool named(std::string_view suffix, std::initializer_list<std::string_view> names)
{
    return std::find(names.begin(), names.end(), suffix) != names.end();
}

// A reply made from an errno value, for failures sd-bus reports without a D-Bus error.
Reply errnoReply(int error, const char* what)
{
    // sd-bus picks the D-Bus name that fits the errno, such as AccessDenied for EACCES, so these
    // failures pass through the same mapping in outcomeOf as errors sent by a service. The name
    // must be copied into the reply before the error is freed.
    sd_bus_error busError{};
    sd_bus_error_set_errno(&busError, error);
    Reply reply;
    reply.errorName = busError.name ? busError.name : "org.freedesktop.DBus.Error.Failed";
    reply.message = std::string(what) + ": " + std::strerror(error);
    sd_bus_error_free(&busError);
    return reply;
}

// Prefers the error the other side sent. Without one it falls back on sd-bus's negative result,
// and on EIO if the result isn't negative, so the reply is not taken for a success.
Reply replyOf(const sd_bus_error& error, int result, const char* what)
{
    if (error.name) return Reply{error.name, error.message ? error.message : ""};
    return errnoReply(result < 0 ? -result : EIO, what);
}

// Frees what sd-bus hands out, on every path.
struct MessageHolder {
    // Starts null because a call may fail before it sets a message; unref accepts null. Each
    // holder drops one reference, so it must not be copied.
    sd_bus_message* message = nullptr;
    ~MessageHolder() { sd_bus_message_unref(message); }
};

struct ErrorHolder {
    sd_bus_error error{};
    ~ErrorHolder() { sd_bus_error_free(&error); }
};

// What GetManagedObjects tells of one object.
struct ObjectFacts {
    // True when the object has the Block interface, even if none of the properties below could be
    // read.
    bool isBlock = false;
    bool hasFilesystem = false;
    std::vector<std::string> mountPoints;
    std::string partitionTable;   // Partition.Table: the disk a partition lies on
    std::string cryptoBacking;    // Block.CryptoBackingDevice: the encrypted block an unlocked one comes from
    bool hintIgnore = false;      // Block.HintIgnore
    bool hintSystem = false;      // Block.HintSystem
    bool hintAuto = false;        // Block.HintAuto
    std::optional<std::uint64_t> deviceNumber; // Block.DeviceNumber, a dev_t
    std::string drive;            // Block.Drive
    std::string mdraid;           // Block.MDRaid
    std::string logicalVolume;    // Block.LogicalVolume
};

// Reads a variant when it holds the expected type, else skips it. Negative on a damaged message.
int readVariantText(sd_bus_message* m, const char* type, std::string& out)
{
    // The peek looks at the type without moving on. Whichever way this function succeeds, the read
    // position ends just past the variant, and readProperties relies on that to leave the
    // dictionary entry.
    char kind = 0;
    const char* contents = nullptr;
    int r = sd_bus_message_peek_type(m, &kind, &contents);
    if (r < 0) return r;
    if (kind != 'v' || !contents || std::strcmp(contents, type) != 0) return sd_bus_message_skip(m, "v");
    const char* text = nullptr;
    r = sd_bus_message_read(m, "v", type, &text);
    if (r < 0) return r;
    // The text points into the message, so it is copied to outlive it.
    out = text ? text : "";
    return 1;
}

// A boolean variant when it holds one, else skips it.
int readVariantFlag(sd_bus_message* m, bool& out)
{
    char kind = 0;
    const char* contents = nullptr;
    int r = sd_bus_message_peek_type(m, &kind, &contents);
    if (r < 0) return r;
    if (kind != 'v' || !contents || std::strcmp(contents, "b") != 0) return sd_bus_message_skip(m, "v");
    // sd-bus stores a D-Bus boolean as an int, so reading straight into a bool would write past
    // it.
    int value = 0;
    r = sd_bus_message_read(m, "v", "b", &value);
    if (r < 0) return r;
    out = value != 0;
    return 1;
}

// An unsigned 64-bit variant when it holds one, else skips it.
int readVariantNumber(sd_bus_message* m, std::optional<std::uint64_t>& out)
{
    char kind = 0;
    const char* contents = nullptr;
    int r = sd_bus_message_peek_type(m, &kind, &contents);
    if (r < 0) return r;
    if (kind != 'v' || !contents || std::strcmp(contents, "t") != 0) return sd_bus_message_skip(m, "v");
    std::uint64_t value = 0;
    r = sd_bus_message_read(m, "v", "t", &value);
    if (r < 0) return r;
    out = value;
    return 1;
}

// MountPoints: a list of NUL-terminated byte strings.
int readMountPoints(sd_bus_message* m, std::vector<std::string>& out)
{
    char kind = 0;
    const char* contents = nullptr;
    int r = sd_bus_message_peek_type(m, &kind, &contents);
    if (r < 0) return r;
    if (kind != 'v' || !contents || std::strcmp(contents, "aay") != 0) return sd_bus_message_skip(m, "v");
    // Two containers are entered, the variant and the outer array, and both are left in reverse
    // order at the end.
    if ((r = sd_bus_message_enter_container(m, 'v', "aay")) < 0) return r;
    if ((r = sd_bus_message_enter_container(m, 'a', "ay")) < 0) return r;
    for (;;) {
        const void* bytes = nullptr;
        std::size_t size = 0;
        r = sd_bus_message_read_array(m, 'y', &bytes, &size);
        if (r < 0) return r;
        // Zero means the outer array has no more elements. An empty byte string still returns a
        // positive value and is dropped further down.
        if (r == 0) break;
        // The size counts the closing NUL: "/mnt/a" arrives as 7 bytes and is cut to 6 characters,
        // so that it compares equal to ordinary paths.
        std::string point(static_cast<const char*>(bytes), size);
        while (!point.empty() && point.back() == '\0') point.pop_back();
        if (!point.empty()) out.push_back(std::move(point));
    }
    if ((r = sd_bus_message_exit_container(m)) < 0) return r;
    return sd_bus_message_exit_container(m);
}

// Reads one interface's properties into facts and leaves the others of the object as they are. The
// interface is checked with the property name, because different interfaces may use the same name.
int readProperties(sd_bus_message* m, const std::string& interface, ObjectFacts& facts)
{
    int r = sd_bus_message_enter_container(m, 'a', "{sv}");
    if (r < 0) return r;
    // Positive means an entry was entered, zero the end of the array, negative a failure, which is
    // why r is tested again after the loop.
    while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
        const char* name = nullptr;
        if ((r = sd_bus_message_read(m, "s", &name)) < 0) return r;
        const std::string_view property = name ? name : "";
        if (interface == filesystemInterface && property == "MountPoints") r = readMountPoints(m, facts.mountPoints);
        else if (interface == partitionInterface && property == "Table") r = readVariantText(m, "o", facts.partitionTable);
        else if (interface == blockInterface && property == "CryptoBackingDevice") r = readVariantText(m, "o", facts.cryptoBacking);
        else if (interface == blockInterface && property == "HintIgnore") r = readVariantFlag(m, facts.hintIgnore);
        else if (interface == blockInterface && property == "HintSystem") r = readVariantFlag(m, facts.hintSystem);
        else if (interface == blockInterface && property == "HintAuto") r = readVariantFlag(m, facts.hintAuto);
        else if (interface == blockInterface && property == "DeviceNumber") r = readVariantNumber(m, facts.deviceNumber);
        else if (interface == blockInterface && property == "Drive") r = readVariantText(m, "o", facts.drive);
        else if (interface == blockInterface && property == "MDRaid") r = readVariantText(m, "o", facts.mdraid);
        else if (interface == blockInterface && property == "LogicalVolume") r = readVariantText(m, "o", facts.logicalVolume);
        else r = sd_bus_message_skip(m, "v");
        // Each branch above must consume exactly one variant, unknown ones included; leaving an
        // entry that isn't read to its end fails.
        if (r < 0) return r;
        if ((r = sd_bus_message_exit_container(m)) < 0) return r;
    }
    if (r < 0) return r;
    return sd_bus_message_exit_container(m);
}

// Walks three nested dictionaries: object path to interfaces, interface to properties, property to
// value. A failure at any level ends the reading, and callers then discard the map.
int readManagedObjects(sd_bus_message* m, std::map<std::string, ObjectFacts>& objects)
{
    int r = sd_bus_message_enter_container(m, 'a', "{oa{sa{sv}}}");
    if (r < 0) return r;
    while ((r = sd_bus_message_enter_container(m, 'e', "oa{sa{sv}}")) > 0) {
        const char* path = nullptr;
        if ((r = sd_bus_message_read(m, "o", &path)) < 0) return r;
        // One set of facts per object, filled across all its interfaces, since Block, Partition
        // and Filesystem can sit on the same path.
        ObjectFacts facts;
        if ((r = sd_bus_message_enter_container(m, 'a', "{sa{sv}}")) < 0) return r;
        while ((r = sd_bus_message_enter_container(m, 'e', "sa{sv}")) > 0) {
            const char* name = nullptr;
            if ((r = sd_bus_message_read(m, "s", &name)) < 0) return r;
            const std::string interface = name ? name : "";
            if (interface == blockInterface) facts.isBlock = true;
            if (interface == filesystemInterface) facts.hasFilesystem = true;
            if ((r = readProperties(m, interface, facts)) < 0) return r;
            if ((r = sd_bus_message_exit_container(m)) < 0) return r;
        }
        if (r < 0) return r;
        // Leaves the array of interfaces, then the object's own entry.
        if ((r = sd_bus_message_exit_container(m)) < 0) return r;
        if ((r = sd_bus_message_exit_container(m)) < 0) return r;
        objects.emplace(path ? path : "", std::move(facts));
    }
    if (r < 0) return r;
    return sd_bus_message_exit_container(m);
}

// sd-bus takes its time limits in microseconds.
std::uint64_t microseconds(Support::Duration duration)
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(duration).count());
}

} // namespace

// Object paths allow only letters, digits and underscores, so each other byte becomes an
// underscore and two hexadecimal digits: the hyphen in "dm-0" is byte 2d, which gives "dm_2d0".
std::string escapePathComponent(std::string_view name)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string escaped;
    for (const char c : name) {
        // Unsigned, so that a byte over 127 doesn't turn negative and index outside the digits.
        const auto byte = static_cast<unsigned char>(c);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') {
            escaped.push_back(c);
        } else {
            escaped.push_back('_');
            escaped.push_back(digits[byte >> 4]);
            escaped.push_back(digits[byte & 0x0F]);
        }
    }
    return escaped;
}

// Builds the path by rule without asking udisks2, so a result doesn't mean the device exists. A
// name that isn't plain gives nullopt and can't reach a path.
std::optional<std::string> blockObjectPath(std::string_view bsdName)
{
    if (!DiskName::isPlain(bsdName)) return std::nullopt;
    return std::string(blockDevicesPath) + "/" + escapePathComponent(bsdName);
}

// Covers the "dm-" names, whose hyphen blockObjectPath doesn't take. "dm-12" gives a path ending
// in "dm_2d12"; "dm-", "dm-1a" and names with more than six digits give nullopt.
std::optional<std::string> layerObjectPath(std::string_view name)
{
    constexpr std::string_view prefix = "dm-";
    if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
    const auto digits = name.substr(prefix.size());
    if (digits.empty() || digits.size() > 6) return std::nullopt;
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    return std::string(blockDevicesPath) + "/" + escapePathComponent(name);
}

// Sorts a reply by its error name. For example, DeviceBusy from udisks2 becomes a refusal with the
// busy status and the service's message as its text. Names that match nothing end as a refusal
// with the general error status.
Outcome outcomeOf(Step step, const Reply& reply)
{
    if (reply.ok()) return Outcome{};
    const std::string_view name = reply.errorName;
    if (name.substr(0, udisksErrors.size()) == udisksErrors) {
        const auto suffix = name.substr(udisksErrors.size());
        // The wanted state is already there, so this counts as done. It depends on the step:
        // NotMounted in answer to a mount falls through to the general error.
        if (suffix == "NotMounted" && step == Step::unmount) return Outcome{};
        if (suffix == "AlreadyMounted" && step == Step::mount) return Outcome{};
        if (named(suffix, {"DeviceBusy", "AlreadyUnmounting"})) return refused(DAReturn::busy, reply);
        if (named(suffix, {"NotAuthorized", "NotAuthorizedCanObtain", "NotAuthorizedDismissed"})) {
            return refused(DAReturn::notPrivileged, reply);
        }
        if (named(suffix, {"OptionNotPermitted", "MountedByOtherUser"})) return refused(DAReturn::notPermitted, reply);
        if (suffix == "NotSupported") return refused(DAReturn::unsupported, reply);
        if (named(suffix, {"Timedout", "TimedOut", "WouldWakeup"})) return refused(DAReturn::notReady, reply);
        return refused(DAReturn::error, reply);
    }
    if (name.substr(0, busErrors.size()) == busErrors) {
        const auto suffix = name.substr(busErrors.size());
        // The object is gone or lacks the interface that was called, so the disk is treated as not
        // there.
        if (named(suffix, {"UnknownObject", "UnknownInterface", "UnknownMethod"})) return Outcome{Outcome::Kind::noDisk, {}};
        // Must stand before the next test, which also lists Disconnected: a connection lost while
        // looking up gives no answer, and one lost in another step gives no session.
        if (suffix == "Disconnected" && step == Step::lookUp) return Outcome{Outcome::Kind::noAnswer, {}};
        if (named(suffix, {"ServiceUnknown", "NameHasNoOwner", "NoServer", "Disconnected"}) ||
            suffix.substr(0, 6) == "Spawn.") {
            return Outcome{Outcome::Kind::noSession, {}};
        }
        if (named(suffix, {"NoReply", "Timeout", "TimedOut"})) return Outcome{Outcome::Kind::noAnswer, {}};
        if (named(suffix, {"AccessDenied", "AuthFailed", "InteractiveAuthorizationRequired"})) {
            return refused(DAReturn::notPrivileged, reply);
        }
    }
    return refused(DAReturn::error, reply);
}

// ---- Connection

Support::Result<Connection, Reply> Connection::openSystem()
{
    sd_bus* bus = nullptr;
    const int r = sd_bus_open_system(&bus);
    if (r < 0) {
        Reply reply;
        // This name makes outcomeOf report that there is no session, whatever the errno was; the
        // errno survives in the message.
        reply.errorName = "org.freedesktop.DBus.Error.NoServer";
        reply.message = std::string("cannot connect to the system bus: ") + std::strerror(-r);
        return Support::failure(std::move(reply));
    }
    // Sets the limit for calls that name none, as the sd_bus_call_method calls below do.
    sd_bus_set_method_call_timeout(bus, microseconds(callLimit));
    return Connection(bus, true);
}

// Talks directly to whoever holds the other end of the descriptor, with no bus between them. The
// connection is marked as not being the system bus, so callWithOptions lets its requests through
// under tests.
Support::Result<Connection, Reply> Connection::openPeer(int fd)
{
    sd_bus* bus = nullptr;
    int r = sd_bus_new(&bus);
    if (r < 0) {
        ::close(fd);
        return Support::failure(errnoReply(-r, "cannot make a bus connection"));
    }
    if ((r = sd_bus_set_fd(bus, fd, fd)) < 0 || (r = sd_bus_start(bus)) < 0) {
        sd_bus_flush_close_unref(bus); // closes the descriptor it was given
        Reply reply = errnoReply(-r, "cannot connect to the peer");
        // Replaces the name derived from the errno, so a failed peer connection reads the same as
        // a failed system bus connection.
        reply.errorName = "org.freedesktop.DBus.Error.NoServer";
        return Support::failure(std::move(reply));
    }
    sd_bus_set_method_call_timeout(bus, microseconds(callLimit));
    return Connection(bus, false);
}

// The source is left with a null handle, so its destructor closes nothing and the bus has one
// owner.
Connection::Connection(Connection&& other) noexcept
    : bus_(std::exchange(other.bus_, nullptr)), isSystemBus_(other.isSystemBus_)
{
}

Connection& Connection::operator=(Connection&& other) noexcept
{
    // Without this test a self-move would close the bus and then keep the dead pointer.
    if (this != &other) {
        if (bus_) sd_bus_flush_close_unref(bus_);
        bus_ = std::exchange(other.bus_, nullptr);
        isSystemBus_ = other.isSystemBus_;
    }
    return *this;
}

Connection::~Connection()
{
    if (bus_) sd_bus_flush_close_unref(bus_);
}

// Asks the bus itself who owns the name, which doesn't start udisks2 as a call to the service
// could. False is a proper answer; failure means that the bus couldn't be asked.
Support::Result<bool, Reply> Connection::serviceIsRunning()
{
    ErrorHolder error;
    MessageHolder reply;
    const int r = sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                     "NameHasOwner", &error.error, &reply.message, "s", busName);
    if (r < 0) return Support::failure(replyOf(error.error, r, "asking the bus about udisks2"));
    int owned = 0;
    if (const int read = sd_bus_message_read(reply.message, "b", &owned); read < 0) {
        return Support::failure(errnoReply(-read, "reading the bus's answer"));
    }
    return owned != 0;
}

// Lists the file systems that lie on one disk, in order of object path. The caller supplies in
// stackedOnDisk the device numbers of further layers it knows to rest on the disk, since the
// listing is followed through only one unlocking.
Support::Result<std::vector<FileSystem>, Reply> Connection::fileSystemsOf(const std::string& diskPath,
                                                                       const std::set<DeviceNumber>& stackedOnDisk)
{
    ErrorHolder error;
    MessageHolder reply;
    int r = sd_bus_call_method(bus_, busName, "/org/freedesktop/UDisks2", "org.freedesktop.DBus.ObjectManager",
                               "GetManagedObjects", &error.error, &reply.message, "");
    if (r < 0) return Support::failure(replyOf(error.error, r, "listing udisks2's objects"));
    std::map<std::string, ObjectFacts> objects;
    if ((r = readManagedObjects(reply.message, objects)) < 0) {
        return Support::failure(errnoReply(-r, "reading udisks2's objects"));
    }
    const auto disk = objects.find(diskPath);
    if (disk == objects.end() || !disk->second.isBlock) {
        // Carries the error name that outcomeOf reads as no disk, so a missing disk differs from
        // one without file systems, which gives an empty list.
        return Support::failure(Reply{"org.freedesktop.DBus.Error.UnknownObject", "udisks2 lists no disk at " + diskPath});
    }
    // The disk itself, its partitions, and what is unlocked from either.
    auto onDisk = [&](const std::string& path) {
        if (path == diskPath) return true;
        const auto found = objects.find(path);
        return found != objects.end() && found->second.partitionTable == diskPath;
    };
    std::vector<FileSystem> found;
    for (const auto& [path, facts] : objects) {
        if (!facts.hasFilesystem) continue;
        std::optional<DeviceNumber> number;
        // Splits the dev_t into its two parts: 2049 is 8:1. An object without the property can
        // still match by path below.
        if (facts.deviceNumber) number = DeviceNumber{gnu_dev_major(*facts.deviceNumber), gnu_dev_minor(*facts.deviceNumber)};
        const bool stacked = number && stackedOnDisk.contains(*number);
        // With an encrypted partition sda2 unlocked as dm-0, the file system is on dm-0, whose
        // backing device is sda2, whose partition table is sda, so it counts as on sda. A backing
        // path of "/" means none and matches no disk.
        if (stacked || onDisk(path) || (!facts.cryptoBacking.empty() && onDisk(facts.cryptoBacking))) {
            // The flag needs HintAuto to be true and both other hints to be false. A hint that
            // wasn't read counts as false, so an object without HintAuto doesn't get the flag.
            found.push_back(
                FileSystem{path, facts.mountPoints, !facts.hintIgnore && !facts.hintSystem && facts.hintAuto, number});
        }
    }
    return found;
}

Reply Connection::callWithOptions(const std::string& path, const char* member)
{
    return callWithOptions(path, filesystemInterface, member);
}

Reply Connection::callWithOptions(const std::string& path, const char* interface, const char* member)
{
    // Stands before anything is built or sent, so that a test run can't change the real machine's
    // disks. Requests that change something should go through here to keep this guard.
    if (isSystemBus_ && underTests()) return Reply{refusedUnderTestsName, refusedUnderTestsText};
    MessageHolder call;
    // An empty or malformed path fails here, and the call is not sent.
    int r = sd_bus_message_new_method_call(bus_, &call.message, busName, path.c_str(), interface, member);
    if (r < 0) return errnoReply(-r, "making the call");
    // No options: udisks2's defaults (no forced unmount, the usual mount options).
    if ((r = sd_bus_message_append(call.message, "a{sv}", 0)) < 0) return errnoReply(-r, "making the call");
    ErrorHolder error;
    MessageHolder reply;
    r = sd_bus_call(bus_, call.message, microseconds(callLimit), &error.error, &reply.message);
    // The member's name begins the message when sd-bus gives only an errno.
    if (r < 0) return replyOf(error.error, r, member);
    // An empty reply means success. What the service returned, such as the mount point from Mount,
    // is not passed on.
    return Reply{};
}

// Unmounting what isn't mounted comes back as an error; it becomes a success only in outcomeOf,
// when that is given the unmount step.
Reply Connection::unmount(const std::string& fileSystemPath) { return callWithOptions(fileSystemPath, "Unmount"); }

Reply Connection::mount(const std::string& fileSystemPath) { return callWithOptions(fileSystemPath, "Mount"); }

// Lists the block devices of all disks with their links to drives, arrays, backing devices and
// logical volumes. The links are object paths that the requests below take.
Support::Result<std::vector<BlockFacts>, Reply> Connection::blocks()
{
    ErrorHolder error;
    MessageHolder reply;
    int r = sd_bus_call_method(bus_, busName, "/org/freedesktop/UDisks2", "org.freedesktop.DBus.ObjectManager",
                               "GetManagedObjects", &error.error, &reply.message, "");
    if (r < 0) return Support::failure(replyOf(error.error, r, "listing udisks2's objects"));
    std::map<std::string, ObjectFacts> objects;
    if ((r = readManagedObjects(reply.message, objects)) < 0) {
        return Support::failure(errnoReply(-r, "reading udisks2's objects"));
    }
    // An object path property of "/" means none.
    const auto some = [](const std::string& path) { return path == "/" ? std::string() : path; };
    std::vector<BlockFacts> found;
    for (const auto& [path, facts] : objects) {
        if (!facts.isBlock) continue;
        BlockFacts block;
        block.path = path;
        if (facts.deviceNumber) {
            block.deviceNumber = DeviceNumber{gnu_dev_major(*facts.deviceNumber), gnu_dev_minor(*facts.deviceNumber)};
        }
        // From here on an empty string means there is no such link, so callers needn't know about
        // "/".
        block.drive = some(facts.drive);
        block.mdraid = some(facts.mdraid);
        block.cryptoBacking = some(facts.cryptoBacking);
        block.logicalVolume = some(facts.logicalVolume);
        found.push_back(std::move(block));
    }
    return found;
}

// Takes the encrypted block, which blocks() reports as cryptoBacking of the unlocked one, and not
// the unlocked device itself.
Reply Connection::lock(const std::string& encryptedPath)
{
    return callWithOptions(encryptedPath, "org.freedesktop.UDisks2.Encrypted", "Lock");
}

// Takes the path of the array object, as in the mdraid field from blocks(), not that of a block
// device.
Reply Connection::stopArray(const std::string& mdraidPath)
{
    return callWithOptions(mdraidPath, "org.freedesktop.UDisks2.MDRaid", "Stop");
}

// Takes the logicalVolume path from blocks(); the block device's own path lacks this interface.
Reply Connection::deactivate(const std::string& logicalVolumePath)
{
    return callWithOptions(logicalVolumePath, "org.freedesktop.UDisks2.LogicalVolume", "Deactivate");
}

// Acts on the whole drive, named by the drive path from blocks(), and not on one block device of
// it.
Reply Connection::eject(const std::string& drivePath)
{
    return callWithOptions(drivePath, "org.freedesktop.UDisks2.Drive", "Eject");
}

} // namespace Platform::UDisks
