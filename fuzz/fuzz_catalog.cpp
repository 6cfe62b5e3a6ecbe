/*
 * Runs the same bytes through two independent parsers, the message catalog and the plural rule, so
 * either can be exercised when the other refuses the input.
 */
#include "Support/MoCatalog.h"
#include "Support/PluralRule.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto catalog = Support::MoCatalog::parse(std::span<const std::uint8_t>(data, size));
    if (catalog.ok()) {
        for (const auto& key : catalog->keys()) {
            (void)catalog->find(key);
            for (std::uint64_t n : {0ULL, 1ULL, 2ULL, 11ULL, 101ULL, ~0ULL}) (void)catalog->findPlural(key, n);
        }
    }
    const auto rule = Support::PluralRule::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (rule.ok()) {
        for (std::uint64_t n : {0ULL, 1ULL, 2ULL, 3ULL, 11ULL, 100ULL, ~0ULL}) {
            // The index selects one of count() forms, so it must stay below the count even for ~0,
            // the largest 64-bit number.
            if (rule->index(n) >= rule->count()) std::abort();
        }
    }
    return 0;
}
