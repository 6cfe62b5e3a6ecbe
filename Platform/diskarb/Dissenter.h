#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Platform {

// Why the disk arbiter, or a party it asked, refused an unmount or a mount:
// a status code in DiskArbitration's numbering and, when the refusing party
// gave one, its own words.
struct Dissenter {
    std::uint32_t status = 0;
    std::optional<std::string> text; // the status string, when the dissenter carries one

    bool operator==(const Dissenter&) const = default;
};

// DiskArbitration's status codes (its public DADissenter.h), so a refusal reads
// the same whatever system answered it.
namespace DAReturn {
inline constexpr std::uint32_t error = 0xF8DA0001;
inline constexpr std::uint32_t busy = 0xF8DA0002;
inline constexpr std::uint32_t badArgument = 0xF8DA0003;
inline constexpr std::uint32_t exclusiveAccess = 0xF8DA0004;
inline constexpr std::uint32_t noResources = 0xF8DA0005;
inline constexpr std::uint32_t notFound = 0xF8DA0006;
inline constexpr std::uint32_t notMounted = 0xF8DA0007;
inline constexpr std::uint32_t notPermitted = 0xF8DA0008;
inline constexpr std::uint32_t notPrivileged = 0xF8DA0009;
inline constexpr std::uint32_t notReady = 0xF8DA000A;
inline constexpr std::uint32_t notWritable = 0xF8DA000B;
inline constexpr std::uint32_t unsupported = 0xF8DA000C;
} // namespace DAReturn

} // namespace Platform
