/*
 * Reads and replaces this process's capability sets through raw capget and capset calls, turning
 * the kernel's pairs of 32-bit words into 64-bit masks and back; holdsEffective tests one bit of a
 * fresh read.
 */
#include "Platform/smart/ProcessCapabilities.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace Platform::ProcessCapabilities {

std::optional<Sets> current()
{
    // Process 0 in the header means the caller itself.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0) return std::nullopt;
    // Word 0 holds capabilities 0 to 31 and word 1 the rest: CAP_SYS_ADMIN, number 21, is 0x200000
    // in the low word.
    const auto join = [](std::uint32_t low, std::uint32_t high) { return (std::uint64_t{high} << 32) | low; };
    return Sets{join(data[0].effective, data[1].effective), join(data[0].permitted, data[1].permitted),
                join(data[0].inheritable, data[1].inheritable)};
}

int set(const Sets& sets)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    const auto low = [](std::uint64_t value) { return static_cast<std::uint32_t>(value); };
    const auto high = [](std::uint64_t value) { return static_cast<std::uint32_t>(value >> 32); };
    data[0] = {low(sets.effective), low(sets.permitted), low(sets.inheritable)};
    data[1] = {high(sets.effective), high(sets.permitted), high(sets.inheritable)};
    return ::syscall(SYS_capset, &header, data) == 0 ? 0 : errno;
}

int commandCapability(SMARTProtocol protocol)
{
    return protocol == SMARTProtocol::ata ? sysRawio : sysAdmin;
}

bool holdsEffective(int capability)
{
    const auto sets = current();
    // A failed capget counts as the capability not being held.
    return sets && (sets->effective & bit(capability)) != 0;
}

} // namespace Platform::ProcessCapabilities
