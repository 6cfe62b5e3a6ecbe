#pragma once

#include <string>

namespace Pelloran {

// A new random UUID (version 4) in its upper-case text form,
// "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", from the kernel's random source.
std::string randomUUID();

} // namespace Pelloran
