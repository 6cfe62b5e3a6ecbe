#include "Pelloran/rules/benchmark/TestFileJournal.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// The journal of benchmark test files (benchmark-test-files.json): any bytes
// decode or fail cleanly, and what decodes survives writing and reading again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) return 0;
    const auto files = Pelloran::TestFileJournal::decode(document);
    if (!files.ok()) return 0;
    const auto again = Pelloran::TestFileJournal::decode(Pelloran::TestFileJournal::encode(files.value()));
    if (!again.ok() || again.value() != files.value()) std::abort();
    return 0;
}
