#include "DriveKit/document/HealthDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// The strict reader of health documents, on any bytes at all. A document that
// reads must write, read back equal, and write again to the same text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto document = DriveKit::HealthDocument::read(text);
    if (!document.ok()) {
        if (document.error().description.empty()) std::abort();
        return 0;
    }
    if (!(document.value() == document.value())) std::abort(); // nothing read can be NaN
    const auto written = document->json();
    if (!written.ok()) std::abort();
    const auto again = DriveKit::HealthDocument::read(written.value());
    if (!again.ok() || !(again.value() == document.value())) std::abort();
    const auto rewritten = again->json();
    if (!rewritten.ok() || rewritten.value() != written.value()) std::abort();
    return 0;
}
