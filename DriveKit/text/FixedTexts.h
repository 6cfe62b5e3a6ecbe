#pragma once

#include <span>
#include <string_view>

namespace DriveKit {

// The library's fixed English texts that name the Mac: documents' sentences
// and failures' descriptions, written as the code writes them (a composed
// text by its format, "%@" where the composed part goes). Each one is passed
// through `fixedText`, and each has a host rendering in
// catalog/en/host/<area>.po or a "never reached on the host" mark with its
// reason there. The wording tests check both, and that every literal naming
// the Mac in the library's code is a catalog key or stands here.
std::span<const std::string_view> fixedTexts();

} // namespace DriveKit
