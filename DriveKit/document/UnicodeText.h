#pragma once

#include <string>
#include <string_view>
#include <vector>

// Unicode-aware text operations of the health document, on UTF-8 text.
// Characters are user-perceived characters (grapheme clusters); white space is
// the Unicode White_Space property, line breaks included.
namespace DriveKit::UnicodeText {

// True when both texts hold the same characters after canonical normalization
// ("é" as one code point or as "e" and a combining accent). A text that is not
// valid UTF-8 is equal only to the same bytes.
bool canonicallyEqual(std::string_view a, std::string_view b);

// The text without white space at either end.
std::string trimmed(std::string_view text);
// The text without any white space.
std::string withoutWhiteSpace(std::string_view text);
// The text split into its characters, in order.
std::vector<std::string> characters(std::string_view text);
// The first character in upper case (full mapping: "ß" becomes "SS"), the rest unchanged.
std::string uppercasingFirst(std::string_view text);
// The whole text in lower case (full mapping, no locale rules).
std::string lowercased(std::string_view text);

} // namespace DriveKit::UnicodeText
