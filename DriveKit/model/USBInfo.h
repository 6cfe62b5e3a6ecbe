#pragma once

#include "DriveKit/usb/Bridge.h"

#include <cstdint>
#include <optional>
#include <string>

namespace DriveKit {

// The USB device a drive sits below.
struct USBInfo {
    std::int64_t vendorID = 0;   // USB vendor id; 0 when the device reports none
    std::int64_t productID = 0;  // USB product id; 0 when none
    std::int64_t locationID = 0; // stable location of the device on the bus; 0 when none
    std::optional<std::string> productName;
    std::optional<std::string> vendorName;
    std::uint64_t registryID = 0; // stable id of the device entry; 0 when none

    Bridge bridge() const { return Bridge::identify(vendorID, productID); }
};

} // namespace DriveKit
