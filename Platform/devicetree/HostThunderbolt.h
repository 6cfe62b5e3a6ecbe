#pragma once

#include "Platform/devicetree/HostTreeEntries.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace Platform {

// Thunderbolt and USB4 as the host's tree shows them, read from
// <sys>/bus/thunderbolt/devices: each domain (a host interface) is a
// controller entry with a phandle (its index + 1), each router a switch entry
// below its domain with its depth (hops from the host router) and a version
// from its generation (3 → 16 Thunderbolt 3, 4 → 32 USB4, 4 at 40 Gb/s per
// lane → 64 Thunderbolt 5). Internal to the host backend.
class HostThunderbolt {
public:
    // Adds the controllers and routers of every domain.
    static HostThunderbolt add(HostTreeEntries& entries, const std::filesystem::path& sys);

    // The phandle of the domain whose tunnel reaches a PCI function behind a
    // removable port: the one the kernel links a port on the function's path
    // to, else the only domain, else the one sharing the most PCI bridges
    // with it; nothing when no domain can be told.
    std::optional<std::uint32_t> domainFor(const std::filesystem::path& pciFunction) const;

    // A phandle as the registry stores it: four bytes, little-endian.
    static nlohmann::json phandleValue(std::uint32_t phandle);

private:
    struct Domain {
        std::filesystem::path controller; // the host interface's PCI function
        std::uint32_t phandle = 0;
    };
    std::vector<Domain> domains_;
};

} // namespace Platform
