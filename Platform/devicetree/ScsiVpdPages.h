#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// The two SCSI Vital Product Data pages the kernel exposes in sysfs
// (device/vpd_pgb1, device/vpd_pg89) that discovery reads. Both parsers
// check the page code and every offset; a short or foreign page gives nothing.
namespace ScsiVpdPages {

enum class MediumRotation {
    notReported, // the page is missing, damaged, or says 0 (not reported) or a reserved value
    solidState,  // rotation rate 1: non-rotating medium
    rotating,    // a rotation rate in rpm (0401h–FFFEh)
};

// Block Device Characteristics (B1h): bytes 4–5 are the medium rotation rate, big-endian.
MediumRotation mediumRotation(std::string_view page);

// ATA Information (89h): bytes 60–571 are the drive's IDENTIFY DEVICE data;
// the model number is words 27–46, two characters per word, high byte first.
// Nothing when the page is short, the IDENTIFY checksum (word 255, signature
// A5h) fails, or the model is empty or not printable ASCII. Spaces at both ends removed.
std::optional<std::string> ataModel(std::string_view page);

} // namespace ScsiVpdPages

} // namespace Platform
