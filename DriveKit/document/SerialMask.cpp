/*
 * Prepares a drive's serial for display, trimming it and, unless it is wanted whole, putting a
 * fixed run of dots before its last few user-perceived characters.
 */
#include "DriveKit/document/SerialMask.h"

#include "DriveKit/document/UnicodeText.h"

#include <algorithm>
#include <vector>

namespace DriveKit::SerialMask {

std::optional<std::string> shown(const std::optional<std::string>& serial, bool full)
{
    if (!serial) return std::nullopt;
    std::string trimmed = UnicodeText::trimmed(*serial);
    // Must come before the masking, or a blank serial would be shown as dots.
    if (trimmed.empty()) return std::nullopt;
    if (full) return trimmed;

    const std::vector<std::string> characters = UnicodeText::characters(UnicodeText::withoutWhiteSpace(trimmed));
    // Six characters show 3, twelve show 4, and a single one shows none, leaving just the dots.
    const std::size_t shownCount = std::min<std::size_t>(characters.size() / 2, 4);
    std::string result(dots);
    for (std::size_t i = characters.size() - shownCount; i < characters.size(); ++i) result += characters[i];
    return result;
}

} // namespace DriveKit::SerialMask
