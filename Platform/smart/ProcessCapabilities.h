#pragma once

#include "Platform/smart/SMARTClients.h"

#include <cstdint>
#include <optional>

// This process's capability sets, read and changed with capget/capset.
namespace Platform::ProcessCapabilities {

// The numbers of <linux/capability.h> this system uses.
inline constexpr int dacReadSearch = 2; // CAP_DAC_READ_SEARCH: read any file, whatever its mode
inline constexpr int sysRawio = 17;     // CAP_SYS_RAWIO: SCSI commands the kernel does not list as safe (ATA pass-through)
inline constexpr int sysAdmin = 21;     // CAP_SYS_ADMIN: NVMe admin commands

constexpr std::uint64_t bit(int capability) { return std::uint64_t{1} << capability; }

struct Sets {
    std::uint64_t effective = 0;
    std::uint64_t permitted = 0;
    std::uint64_t inheritable = 0;
    bool operator==(const Sets&) const = default;
};

// Nothing when the kernel does not answer.
std::optional<Sets> current();
// Replaces the three sets; permitted can only shrink and effective must lie
// within it. 0, or the errno of the refusal.
int set(const Sets& sets);

// The capability a protocol's raw commands need.
int commandCapability(SMARTProtocol protocol);
// True when the effective set holds it now.
bool holdsEffective(int capability);

} // namespace Platform::ProcessCapabilities
