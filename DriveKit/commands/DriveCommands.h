#pragma once

#include "Platform/smart/IOReturn.h"
#include "Platform/smart/SMARTClients.h"

#include <array>
#include <cstdint>
#include <span>

// The drive-command shim: one function per drive operation. Each opens its own
// connection to the node's SMART user client, sends the command, closes the
// connection and returns the status unchanged (0 is success). Nothing
// survives between calls and nothing is retried. When the connection cannot
// be opened no command is sent and none of the caller's memory is touched.
namespace DriveKit {

using Platform::IOReturn;

// SMART RETURN STATUS. `thresholdExceeded` is set to false once the connection
// is open, then written by the command: true when the drive reports a threshold exceeded.
IOReturn pelr_ata_smart_status(const Platform::SMARTNode& node, bool& thresholdExceeded);
// SMART READ DATA; the page is written only on success.
IOReturn pelr_ata_smart_read(const Platform::SMARTNode& node, std::array<std::uint8_t, 512>& page);
// SMART READ ATTRIBUTE THRESHOLDS; the page is written only on success.
IOReturn pelr_ata_smart_thresholds(const Platform::SMARTNode& node, std::array<std::uint8_t, 512>& page);
// SMART EXECUTE OFF-LINE IMMEDIATE: starts the short or, with `extended`, the extended self-test.
IOReturn pelr_ata_smart_selftest(const Platform::SMARTNode& node, bool extended);
// SMART READ LOG of the log at `address`; the buffer's size is the byte count
// (at most 2^32 − 1) and the command writes straight into it.
IOReturn pelr_ata_smart_read_log(const Platform::SMARTNode& node, std::uint32_t address, std::span<std::uint8_t> buffer);
// IDENTIFY DEVICE into the buffer; the size the drive reported is stored in
// `reportedSize` after the command, whatever its result.
IOReturn pelr_ata_identify(const Platform::SMARTNode& node, std::array<std::uint8_t, 512>& buffer,
                           std::uint32_t& reportedSize);
// CHECK POWER MODE; `mode` (the drive's count register: 00h standby … FFh
// active or idle) is written only on success.
IOReturn pelr_ata_check_power_mode(const Platform::SMARTNode& node, std::uint8_t& mode);
// The NVMe SMART / Health log, then, when `identify` is given, the Identify
// Controller data. The log is copied only when it was read; a failed identify
// read leaves the log in place and gives its own status.
IOReturn pelr_nvme_read(const Platform::SMARTNode& node, std::array<std::uint8_t, 512>& log,
                        std::array<std::uint8_t, 4096>* identify);

} // namespace DriveKit
