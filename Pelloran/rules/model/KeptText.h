#pragma once

#include <string>
#include <string_view>

namespace Pelloran {

// A fixed text of the bundle, looked up once and kept for the life of the
// process, for texts that views ask for on every drawing. It is kept per
// language and wording, so a process that switches them (tests do) gets the
// text in the one it uses now. Safe from any thread.
std::string keptText(std::string_view key);

} // namespace Pelloran
