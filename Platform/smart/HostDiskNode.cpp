/*
 * Works out which device node a disk's SMART commands go to, and whether an ATA disk can be
 * reached at all. The naming rules run first and reject partitions and foreign names from the text
 * alone. Locating a disk then resolves its sysfs link, reads its device number and, for ATA, looks
 * for a USB interface or a libata port among the folders of the resolved path. Each step depends
 * on the one before, and the first that fails decides the error code.
 */
#include "Platform/smart/HostDiskNode.h"

#include "Platform/DiskName.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace Platform {

namespace {

// At most nine digits: 999999999 still fits a 32-bit unsigned, so `smallNumber` can add up the
// digits without an overflow check. Empty text is not a number.
bool allDigits(std::string_view text)
{
    if (text.empty() || text.size() > 9) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::optional<unsigned> smallNumber(std::string_view digits)
{
    if (!allDigits(digits)) return std::nullopt;
    unsigned value = 0;
    for (const char c : digits) value = value * 10 + static_cast<unsigned>(c - '0');
    return value;
}

// A small sysfs attribute's text; nothing when it cannot be read whole.
std::optional<std::string> readAttribute(const std::filesystem::path& file)
{
    // O_NOFOLLOW makes the open fail if the attribute itself is a symbolic link.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    std::array<char, 64> buffer{};
    ssize_t length = 0;
    do {
        length = ::read(fd, buffer.data(), buffer.size());
    } while (length < 0 && errno == EINTR);
    ::close(fd);
    // A full buffer may mean that more text follows, so 64 bytes or more count as unreadable
    // rather than being cut short.
    if (length < 0 || static_cast<std::size_t>(length) == buffer.size()) return std::nullopt;
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

} // namespace

// Fills in the default /dev and /sys/block paths without touching the file system; `locate`
// replaces both with paths under its own folders.
std::optional<HostDiskNode> HostDiskNode::forDisk(std::string_view name, SMARTProtocol protocol)
{
    if (!DiskName::isPlain(name)) return std::nullopt;
    HostDiskNode node;
    node.protocol = protocol;
    node.disk = std::string(name);
    node.sysfsPath = "/sys/block/" + node.disk;
    switch (protocol) {
    case SMARTProtocol::ata: {
        if (!startsWith(name, "sd")) return std::nullopt;
        const auto letters = name.substr(2);
        if (letters.empty()) return std::nullopt;
        for (const char c : letters) {
            if (c < 'a' || c > 'z') return std::nullopt; // sda1 is a partition, not a disk
        }
        node.devicePath = "/dev/" + node.disk;
        return node;
    }
    case SMARTProtocol::nvme: {
        if (!startsWith(name, "nvme")) return std::nullopt;
        const auto rest = name.substr(4);
        // Splits at the first 'n' after the prefix: nvme0n1 gives "0" and "1". For nvme0n1p1 the
        // second part is "1p1" and for nvme0c0n1 the first is "0c0", so the digit tests reject
        // both.
        const auto n = rest.find('n');
        if (n == std::string_view::npos) return std::nullopt;
        const auto controller = rest.substr(0, n);
        const auto space = rest.substr(n + 1);
        if (!allDigits(controller) || !allDigits(space)) return std::nullopt; // nvme0n1p1, nvme0c0n1
        node.devicePath = "/dev/" + node.disk;
        return node;
    }
    }
    return std::nullopt;
}

// Compares whole path components, so "ata1" matches but "ata" alone or "ata1x" does not. It needs
// the resolved path, since the short /sys/block/sda names no port.
bool HostDiskNode::isOnATAPort(std::string_view resolvedSysfsPath)
{
    std::size_t start = 0;
    while (start <= resolvedSysfsPath.size()) {
        const auto end = resolvedSysfsPath.find('/', start);
        const auto component =
            resolvedSysfsPath.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (startsWith(component, "ata") && allDigits(component.substr(3))) return true;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return false;
}

std::optional<std::filesystem::path> HostDiskNode::usbInterfaceOf(const std::filesystem::path& resolvedSysfsPath)
{
    // A USB interface's folder is named <bus>-<port>[.<port>…]:<configuration>.<interface>.
    const auto isInterface = [](std::string_view name) {
        // For "2-1.4:1.0" the bus is "2", the ports are "1.4" and the setting is "1.0". A plain
        // USB device folder such as "2-1.4" has no colon and is rejected here.
        const auto dash = name.find('-');
        const auto colon = name.find(':');
        if (dash == std::string_view::npos || colon == std::string_view::npos || dash == 0 || colon < dash) return false;
        if (!allDigits(name.substr(0, dash))) return false;
        const auto ports = name.substr(dash + 1, colon - dash - 1);
        const auto setting = name.substr(colon + 1);
        const auto dot = setting.find('.');
        if (ports.empty() || dot == std::string_view::npos) return false;
        if (!allDigits(setting.substr(0, dot)) || !allDigits(setting.substr(dot + 1))) return false;
        for (const char c : ports) {
            if ((c < '0' || c > '9') && c != '.') return false;
        }
        return true;
    };
    std::filesystem::path at;
    std::optional<std::filesystem::path> found;
    for (const auto& part : resolvedSysfsPath) {
        // Rebuilds the path one component at a time, so that a match yields the full folder and
        // not just its name.
        at /= part;
        if (isInterface(part.string())) found = at; // the nearest above the disk wins
    }
    return found;
}

std::optional<HostDiskNode::ATARoad> HostDiskNode::ataRoadOf(const std::filesystem::path& resolvedSysfsPath)
{
    // USB is tested first and settles the matter: a disk behind a USB interface with another
    // driver, or with none bound, gets no road and is never tried as a libata disk.
    if (const auto interface = usbInterfaceOf(resolvedSysfsPath)) {
        // The driver bound to the interface: a link to /sys/bus/usb/drivers/<name>.
        std::error_code error;
        const auto driver = std::filesystem::read_symlink(*interface / "driver", error);
        if (error) return std::nullopt;
        const auto name = driver.filename().string();
        if (name == "uas") return ATARoad::uas;
        if (name == "usb-storage") return ATARoad::usbStorage;
        return std::nullopt;
    }
    if (isOnATAPort(resolvedSysfsPath.string())) return ATARoad::libata;
    return std::nullopt;
}

// Trailing newlines and spaces are dropped first, as sysfs ends the value with a newline: "8:16\n"
// gives major 8 and minor 16. A second colon fails the digit test of the minor part.
std::optional<HostDiskNode::DeviceNumber> HostDiskNode::parseDeviceNumber(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto major = smallNumber(text.substr(0, colon));
    const auto minor = smallNumber(text.substr(colon + 1));
    if (!major || !minor) return std::nullopt;
    return DeviceNumber{*major, *minor};
}

Support::Result<HostDiskNode, IOReturn> HostDiskNode::locate(std::string_view name, SMARTProtocol protocol,
                                                             const std::filesystem::path& sysBlockFolder,
                                                             const std::filesystem::path& devFolder)
{
    auto node = forDisk(name, protocol);
    if (!node) return Support::failure(IOReturnCode::noDevice);
    node->sysfsPath = (sysBlockFolder / node->disk).string();
    node->devicePath = (devFolder / node->disk).string();
    // /sys/block lists whole disks only, each a link into the device tree.
    char resolved[PATH_MAX];
    // Fails when the entry does not exist, which is how a disk that is not attached is noticed.
    // The steps below need the resolved path, as its folders show the port or the interface.
    if (!::realpath(node->sysfsPath.c_str(), resolved)) return Support::failure(IOReturnCode::noDevice);
    const std::filesystem::path device(resolved);
    // The kernel gives a "partition" attribute to partitions only, so its presence rules the
    // device out even if the name passed.
    if (::access((device / "partition").c_str(), F_OK) == 0) return Support::failure(IOReturnCode::noDevice);
    const auto number = readAttribute(device / "dev");
    node->deviceNumber = number ? parseDeviceNumber(*number) : std::nullopt;
    // Without a device number the node could not be checked against this disk, so an unreadable or
    // malformed one counts as no device.
    if (!node->deviceNumber) return Support::failure(IOReturnCode::noDevice);
    if (protocol == SMARTProtocol::ata) {
        node->ataRoad = ataRoadOf(device);
        // The disk is attached at this point, hence a different code from the failures above. NVMe
        // disks skip this test and keep `ataRoad` empty.
        if (!node->ataRoad) return Support::failure(IOReturnCode::unsupported);
    }
    return std::move(*node);
}

} // namespace Platform
