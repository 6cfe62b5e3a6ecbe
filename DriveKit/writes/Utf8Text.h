#pragma once

#include <string>
#include <string_view>

// UTF-8 checks for text that comes from the kernel (executable paths) and
// must travel as JSON strings.
namespace DriveKit::Utf8Text {

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF).
bool isValid(std::string_view bytes);

// The bytes as UTF-8 with every ill-formed sequence replaced by U+FFFD, one
// replacement per maximal ill-formed subpart, as Unicode recommends.
std::string repaired(std::string_view bytes);

} // namespace DriveKit::Utf8Text
