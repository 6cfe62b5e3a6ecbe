#pragma once

#include <optional>
#include <string>

namespace Pelloran {

// The transfer-mode text of a link, from the link in use and the fastest link
// the drive supports ("PCIe 3.0 ×2 | PCIe 4.0 ×4"), kept on one line; with only
// the supported link, the localised "Supports 4.0 ×4". Nothing without either.
std::optional<std::string> linkText(const std::optional<std::string>& current,
                                    const std::optional<std::string>& supported);

} // namespace Pelloran
