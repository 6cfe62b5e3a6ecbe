#pragma once

#include <string>

namespace DriveKit {

// One row of raw health data.
struct Detail {
    std::string key;   // the row's English name, never localized; identifies the row
    std::string label; // the name shown, in the user's language
    std::string value; // the formatted value

    bool operator==(const Detail&) const = default;
};

} // namespace DriveKit
