#pragma once

#include <cstdint>
#include <string>

namespace Platform {

// The 32-bit status of one drive command, as the system's SMART user clients
// report it: 0 is success, anything else names the failure. The host backend
// maps Linux's errno values and SCSI and NVMe statuses onto these codes, so a
// failure reads the same on every machine.
using IOReturn = std::int32_t;

namespace IOReturnCode {
inline constexpr IOReturn success = 0;
inline constexpr IOReturn error = static_cast<IOReturn>(0xE00002BC);         // general error
inline constexpr IOReturn noMemory = static_cast<IOReturn>(0xE00002BD);
inline constexpr IOReturn noDevice = static_cast<IOReturn>(0xE00002C0);      // no such device
inline constexpr IOReturn notPrivileged = static_cast<IOReturn>(0xE00002C1); // the process lacks the right
inline constexpr IOReturn badArgument = static_cast<IOReturn>(0xE00002C2);
inline constexpr IOReturn exclusiveAccess = static_cast<IOReturn>(0xE00002C5);
inline constexpr IOReturn unsupported = static_cast<IOReturn>(0xE00002C7);   // the device does not do this
inline constexpr IOReturn ioError = static_cast<IOReturn>(0xE00002CA);
inline constexpr IOReturn busy = static_cast<IOReturn>(0xE00002D5);
inline constexpr IOReturn timeout = static_cast<IOReturn>(0xE00002D6);
inline constexpr IOReturn notReady = static_cast<IOReturn>(0xE00002D8);
inline constexpr IOReturn notPermitted = static_cast<IOReturn>(0xE00002E2);
inline constexpr IOReturn deviceError = static_cast<IOReturn>(0xE00002E9);   // the device reported an error
inline constexpr IOReturn aborted = static_cast<IOReturn>(0xE00002EB);
inline constexpr IOReturn notResponding = static_cast<IOReturn>(0xE00002ED);
} // namespace IOReturnCode

// The code for a failed system call's errno.
IOReturn ioReturnFromErrno(int errorNumber);

// True when the command failed because this process may not send it: the user
// has to grant access to the drive's device node or the needed capabilities.
bool ioReturnNeedsPermission(IOReturn code);

// "0xE00002C1": the code's 32 bits in upper-case hexadecimal.
std::string ioReturnText(IOReturn code);

} // namespace Platform
