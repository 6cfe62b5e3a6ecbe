#include "Platform/devicetree/HostThunderbolt.h"

#include "Platform/devicetree/HostPCIEntries.h"
#include "Platform/devicetree/RegistryNames.h"
#include "Platform/devicetree/SysfsValues.h"

#include <map>
#include <string>

namespace Platform {

namespace fs = std::filesystem;

namespace {

std::optional<int> routerVersion(const fs::path& router)
{
    const auto generation = SysfsValues::decimal(SysfsValues::readText(router / "generation").value_or(""));
    if (!generation) return std::nullopt;
    if (*generation == 3) return 16;
    if (*generation == 4) {
        // USB4 version 2 (Thunderbolt 5) runs its lanes at 40 Gb/s.
        const auto speed = SysfsValues::readText(router / "rx_speed").value_or("");
        const auto gigabits = SysfsValues::decimal(speed.substr(0, speed.find_first_of(". ")));
        return gigabits && *gigabits >= 40 ? 64 : 32;
    }
    return std::nullopt;
}

// How many PCI functions (bridges) two sysfs paths run through in common.
std::size_t sharedBridges(const fs::path& a, const fs::path& b)
{
    std::size_t count = 0;
    auto i = a.begin();
    auto j = b.begin();
    for (; i != a.end() && j != b.end() && *i == *j; ++i, ++j) {
        if (HostPCIEntries::isAddress(i->string())) ++count;
    }
    return count;
}

} // namespace

nlohmann::json HostThunderbolt::phandleValue(std::uint32_t phandle)
{
    return nlohmann::json::binary({static_cast<std::uint8_t>(phandle & 0xFF), static_cast<std::uint8_t>((phandle >> 8) & 0xFF),
                                   static_cast<std::uint8_t>((phandle >> 16) & 0xFF),
                                   static_cast<std::uint8_t>((phandle >> 24) & 0xFF)});
}

HostThunderbolt HostThunderbolt::add(HostTreeEntries& entries, const fs::path& sys)
{
    HostThunderbolt found;
    const fs::path bus = sys / "bus" / "thunderbolt" / "devices";
    const auto names = SysfsValues::folderNames(bus);
    std::map<unsigned, DeviceEntry::ID> byIndex;
    for (const auto& name : names) {
        if (!SysfsValues::isNumbered(name, "domain")) continue;
        const auto index = SysfsValues::decimal(std::string_view(name).substr(6));
        const auto real = SysfsValues::resolved(bus / name);
        if (!index || *index > 0xFFFF || !real) continue;
        Domain domain;
        domain.controller = real->parent_path();
        domain.phandle = static_cast<std::uint32_t>(*index) + 1;
        auto controller = HostTreeEntries::make("tb-domain:" + real->string(), RegistryClass::thunderboltController,
                                                {RegistryClass::service}, {});
        controller.properties[std::string(RegistryKey::phandle)] = phandleValue(domain.phandle);
        byIndex[static_cast<unsigned>(*index)] = entries.add(std::move(controller));
        found.domains_.push_back(std::move(domain));
    }
    for (const auto& name : names) {
        // Routers are "<domain>-<route>", the route in hexadecimal, one byte per hop.
        const auto dash = name.find('-');
        if (dash == std::string::npos || name.find_first_of(".:", dash) != std::string::npos) continue;
        const auto index = SysfsValues::decimal(std::string_view(name).substr(0, dash));
        const auto route = SysfsValues::hexadecimal(std::string_view(name).substr(dash + 1));
        if (!index || !route || !byIndex.contains(static_cast<unsigned>(*index))) continue;
        int depth = 0;
        for (auto rest = *route; rest != 0; rest >>= 8) ++depth;
        const fs::path folder = bus / name;
        auto router = HostTreeEntries::make("tb-router:" + folder.string(), RegistryClass::thunderboltSwitch,
                                            {RegistryClass::service}, {byIndex.at(static_cast<unsigned>(*index))});
        router.properties[std::string(RegistryKey::depth)] = depth;
        if (const auto version = routerVersion(folder)) {
            router.properties[std::string(RegistryKey::thunderboltVersion)] = *version;
        }
        entries.add(std::move(router));
    }
    return found;
}

std::optional<std::uint32_t> HostThunderbolt::domainFor(const fs::path& pciFunction) const
{
    // The kernel links each root port a host interface tunnels PCIe through
    // to that interface (a device link, "supplier:pci:<interface>" in the
    // port's folder), from the firmware's description of the machine.
    for (auto at = pciFunction; HostPCIEntries::isAddress(at.filename().string()); at = at.parent_path()) {
        for (const auto& name : SysfsValues::folderNames(at)) {
            if (!name.starts_with("supplier:")) continue;
            const auto supplier = SysfsValues::resolved(at / name / "supplier");
            if (!supplier) continue;
            for (const auto& domain : domains_) {
                if (domain.controller == *supplier) return domain.phandle;
            }
        }
    }
    if (domains_.size() == 1) return domains_.front().phandle;
    // A discrete controller's tunnels leave from bridges below the same
    // upstream port as its host interface: the one domain that shares the
    // most PCI bridges with the function. Sharing only the root complex, or
    // as much with two domains, tells nothing.
    const Domain* best = nullptr;
    std::size_t bestShared = 0;
    bool tied = false;
    for (const auto& domain : domains_) {
        const auto shared = sharedBridges(domain.controller, pciFunction);
        if (shared > bestShared) {
            best = &domain;
            bestShared = shared;
            tied = false;
        } else if (shared == bestShared) {
            tied = true;
        }
    }
    if (!best || tied) return std::nullopt;
    return best->phandle;
}

} // namespace Platform
