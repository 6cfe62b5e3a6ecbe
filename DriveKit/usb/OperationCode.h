#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <span>
#include <string>

namespace DriveKit {

// A command block's operation as the transports' log lines name it: its first
// byte as two upper-case hexadecimal digits ("12" for INQUIRY), "00" for an
// empty block.
inline std::string operationCode(std::span<const std::uint8_t> block)
{
    return fmt::format("{:02X}", block.empty() ? 0 : block[0]);
}

} // namespace DriveKit
