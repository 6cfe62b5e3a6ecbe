#include "Pelloran/state/shell/AppLink.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// Links of the application's own scheme, as the widget, the desktop and later launches hand them over.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto link = Pelloran::AppLink::parse(text)) {
        if (link->id && (link->id->empty() || link->id->size() > Pelloran::AppLink::maxIdBytes)) std::abort();
        // A link written out reads back as the same link.
        const auto again = Pelloran::AppLink::parse(link->text());
        if (!again || *again != *link) std::abort();
    }
    return 0;
}
