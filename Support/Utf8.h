#pragma once

#include <string>
#include <string_view>
#include <vector>

// UTF-8 as this project reads it from devices, the kernel and files: one
// decoder for every place that turns outside bytes into text.
namespace Support::Utf8 {

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF).
bool isValid(std::string_view bytes);

// The bytes as UTF-8 with every ill-formed sequence replaced by U+FFFD, one
// replacement per maximal ill-formed subpart, as Unicode recommends; never a
// read past the bytes given.
std::string repaired(std::string_view bytes);

// The code points of well-formed UTF-8 (the output of `repaired`); an
// ill-formed part gives U+FFFD as `repaired` would.
std::vector<char32_t> codePoints(std::string_view bytes);

// Appends the UTF-8 form of a code point (U+FFFD for a surrogate or one above U+10FFFF).
void append(std::string& out, char32_t codePoint);

} // namespace Support::Utf8
