#pragma once

#include "Platform/diskarb/Dissenter.h"
#include "Support/Clock.h"
#include "Support/Result.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct sd_bus;

// What the host's disk arbiter says to udisks2, the daemon that mounts and
// unmounts file systems for users over the system D-Bus, and how its replies
// read as the arbiter's answers.
namespace Platform::UDisks {

inline constexpr const char* busName = "org.freedesktop.UDisks2";
inline constexpr const char* blockDevicesPath = "/org/freedesktop/UDisks2/block_devices";

// One name as udisks2 puts it into an object path: letters, digits and "_"
// stay, every other byte becomes "_" and two hexadecimal digits.
std::string escapePathComponent(std::string_view name);

// The object path of a whole disk's block device, built only from a plain
// disk name (a–z and 0–9, as the drive name check allows); nothing for any
// other name, so outside text never reaches an object path.
std::optional<std::string> blockObjectPath(std::string_view bsdName);

// The object path of a device-mapper layer ("dm-3", as the kernel names it:
// "dm-" and 1 to 6 digits), which a drive's stacked disks may name on Linux;
// nothing for any other name.
std::optional<std::string> layerObjectPath(std::string_view name);

// A block device's major and minor number.
struct DeviceNumber {
    unsigned major = 0;
    unsigned minor = 0;
    bool operator==(const DeviceNumber&) const = default;
    auto operator<=>(const DeviceNumber&) const = default;
};

// A reply to a method call: its D-Bus error name and message, both empty for success.
struct Reply {
    std::string errorName;
    std::string message;

    bool ok() const { return errorName.empty(); }
    bool operator==(const Reply&) const = default;
};

// Which call a reply answers.
enum class Step {
    lookUp,  // listing the disk's file systems
    unmount, // Filesystem.Unmount of one file system
    mount,   // Filesystem.Mount of one file system
};

// What a reply means for the request it is part of.
struct Outcome {
    enum class Kind {
        done,      // the step was carried out (or there was nothing to do: not mounted, already mounted)
        refused,   // udisks2 refused: `dissenter` says why, with its message as the text
        noDisk,    // the object is not there
        noSession, // udisks2 or the bus cannot be reached
        noAnswer,  // the call got no reply in time: nobody knows what happened
    };
    Kind kind = Kind::done;
    std::optional<Dissenter> dissenter; // for `refused` only

    bool operator==(const Outcome&) const = default;
};

// The arbiter's reading of a udisks2 reply (U. is org.freedesktop.UDisks2.Error.,
// D. is org.freedesktop.DBus.Error.):
//   success                                            → done
//   U.NotMounted to an unmount, U.AlreadyMounted to a mount → done (nothing to do)
//   U.DeviceBusy, U.AlreadyUnmounting                  → refused, busy
//   U.NotAuthorized, …CanObtain, …Dismissed, D.AccessDenied,
//   D.AuthFailed, D.InteractiveAuthorizationRequired   → refused, not privileged
//   U.OptionNotPermitted, U.MountedByOtherUser         → refused, not permitted
//   U.NotSupported                                     → refused, unsupported
//   U.Timedout, U.WouldWakeup                          → refused, not ready
//   D.UnknownObject, D.UnknownInterface, D.UnknownMethod → no disk
//   D.ServiceUnknown, D.NameHasNoOwner, D.NoServer,
//   D.Spawn.*                                          → no session
//   D.Disconnected                                     → no session, but no answer to the listing
//                                                        (the bus went away while udisks2 was asked)
//   D.NoReply, D.Timeout, D.TimedOut                   → no answer
//   anything else (U.Failed, U.Cancelled, …)           → refused, error
// A refusal's text is the reply's message; an empty message gives none.
Outcome outcomeOf(Step step, const Reply& reply);

// A file system udisks2 lists for a whole disk: on the disk itself, on one of
// its partitions, inside an unlocked encrypted partition of it, or on a
// device stacked on the disk (an LVM logical volume, an md array, any
// device-mapper layer, at any depth).
struct FileSystem {
    std::string objectPath;
    std::vector<std::string> mountPoints; // empty when not mounted
    // udisks2 would mount it by itself: its block device is not hinted to be
    // ignored (HintIgnore) or to be the system's (HintSystem), and is hinted
    // to be mounted automatically (HintAuto). False when udisks2 does not say.
    bool isAutoMountable = false;
    // Its block device's number (Block.DeviceNumber), when udisks2 gives one.
    std::optional<DeviceNumber> deviceNumber;

    bool operator==(const FileSystem&) const = default;
};

// A block device as udisks2 lists it, with the objects that take it down.
struct BlockFacts {
    std::string path;                          // the block object
    std::optional<DeviceNumber> deviceNumber;  // Block.DeviceNumber
    std::string drive;                         // Block.Drive; empty when none
    std::string mdraid;                        // Block.MDRaid: the array it is; empty when none
    std::string cryptoBacking;                 // Block.CryptoBackingDevice: the encrypted block it is unlocked from
    std::string logicalVolume;                 // Block.LogicalVolume (udisks2's LVM module); empty when none
    bool operator==(const BlockFacts&) const = default;
};

// One connection to the system bus, used from one thread at a time.
class Connection {
public:
    // How long one method call may take before it counts as unanswered.
    static constexpr Support::Duration callLimit = std::chrono::minutes(5);

    // Connects to the system bus; the failure is a reply whose name says why.
    // While tests run, a system bus connection lists and asks but refuses to
    // unmount or mount anything: real disks are never touched by tests.
    static Support::Result<Connection, Reply> openSystem();
    // A connection over a socket already connected to a peer that speaks for
    // udisks2 (a private bus, or a test's stand-in). Takes the descriptor.
    static Support::Result<Connection, Reply> openPeer(int fd);

    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    ~Connection();

    // True when udisks2 is running: asks the bus who owns its name, which
    // (unlike calling it) never starts the daemon.
    Support::Result<bool, Reply> serviceIsRunning();
    // The file systems of the whole disk whose block device is `diskPath`:
    // those udisks2 places on it (partitions, unlocked encrypted devices) and
    // those whose block device is one of `stackedOnDisk` (found by the
    // caller: udisks2 names LVM and md layers only through optional modules);
    // a failure reply of `UnknownObject` when udisks2 lists no such disk.
    Support::Result<std::vector<FileSystem>, Reply> fileSystemsOf(const std::string& diskPath,
                                                                  const std::set<DeviceNumber>& stackedOnDisk = {});
    Reply unmount(const std::string& fileSystemPath);
    Reply mount(const std::string& fileSystemPath);

    // What udisks2 says of each block device, for taking a disk's layers
    // down and ejecting it, by the block object's path.
    Support::Result<std::vector<BlockFacts>, Reply> blocks();
    // Encrypted.Lock of an unlocked encrypted block (the backing device).
    Reply lock(const std::string& encryptedPath);
    // MDRaid.Stop of a running array.
    Reply stopArray(const std::string& mdraidPath);
    // LogicalVolume.Deactivate of an active logical volume.
    Reply deactivate(const std::string& logicalVolumePath);
    // Drive.Eject: the drive is told it may go; it stays attached.
    Reply eject(const std::string& drivePath);

private:
    Connection(sd_bus* bus, bool isSystemBus) : bus_(bus), isSystemBus_(isSystemBus) {}
    Reply callWithOptions(const std::string& path, const char* member);
    Reply callWithOptions(const std::string& path, const char* interface, const char* member);

    sd_bus* bus_ = nullptr;
    bool isSystemBus_ = false;
};

} // namespace Platform::UDisks
