#include "Platform/smart/HostDiskNode.h"

#include "Platform/DiskName.h"

namespace Platform {

namespace {

bool allDigits(std::string_view text)
{
    if (text.empty() || text.size() > 9) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

} // namespace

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

} // namespace Platform
