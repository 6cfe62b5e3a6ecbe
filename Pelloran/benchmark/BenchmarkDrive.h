#pragma once

#include "DriveKit/model/LinkInfo.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Pelloran {

// A volume's free and total bytes.
struct FreeSpace {
    std::int64_t free = 0;
    std::int64_t total = 0;

    bool operator==(const FreeSpace&) const = default;
};

// What the benchmark reads of a drive as the app shows it: a copy taken from
// the drive's summary, never changed by the benchmark.
struct BenchmarkDrive {
    std::string id;                  // the drive's stable identifier
    std::string name;                // its display name
    std::string model;               // the model as the drive reports it
    std::string bsdName;             // the whole disk's device name (sda, nvme0n1)
    std::string connection;          // how it is connected in a word or two ("Internal", "USB")
    bool isInternalSSD = false;      // the computer's own SSD
    bool refusesBenchmark = false;   // its health tier is failing or failed
    std::optional<std::string> link; // the connection as the system reports it ("USB 5 Gb/s")
    std::optional<std::int64_t> ceilingMBps; // the most MB/s the link can carry
    std::optional<std::string> mountPoint;   // of the volume the app works with
    std::optional<std::string> volumeName;   // that volume's name
    std::optional<std::string> usbKey;       // the key a USB drive's records are filed under
    std::optional<FreeSpace> space;          // that volume's free and total bytes

    // The key its saved benchmark is filed under: the USB key, else the id.
    const std::string& key() const { return usbKey ? *usbKey : id; }

    // Takes the link text and its ceiling from discovery's link facts; a ceiling of 0 is none.
    void setLink(const std::optional<DriveKit::LinkInfo>& info);

    bool operator==(const BenchmarkDrive&) const = default;
};

} // namespace Pelloran
