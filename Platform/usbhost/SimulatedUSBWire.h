#pragma once

#include <cstddef>
#include <cstdint>

// What the simulated enclosures' wire formats and pipes are numbered by: the
// Bulk-Only wrappers' signatures and sizes, the USB Attached SCSI command IU's
// size and the pipe IDs of its four pipes.
namespace Platform::SimulatedUSBWire {

inline constexpr std::uint32_t cbwSignature = 0x43425355; // "USBC"
inline constexpr std::uint32_t cswSignature = 0x53425355; // "USBS"
inline constexpr std::size_t cbwBytes = 31;
inline constexpr std::size_t commandIUBytes = 32;
inline constexpr std::uint8_t commandPipeID = 1, statusPipeID = 2, dataInPipeID = 3, dataOutPipeID = 4;

} // namespace Platform::SimulatedUSBWire
