#pragma once

#include <optional>
#include <string_view>

namespace DriveKit::SurfaceScan {

// How much of a drive a surface scan reads.
enum class Mode {
    quick, // at most 2048 chunks spread evenly over the drive
    full,  // every chunk, start to end
};

// "quick" or "full", the stored form.
std::string_view rawValue(Mode mode);
// The mode of a stored text; nothing for any other text.
std::optional<Mode> modeFromRawValue(std::string_view text);

} // namespace DriveKit::SurfaceScan
