#pragma once

#include "Support/PluralRule.h"
#include "Support/Result.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Support {

// One compiled gettext catalog (.mo): a table from message key to text, with
// the plural rule of its header. Every offset and length in the image is
// checked against its size; a damaged image is refused as a whole.
// The catalog keeps its own copy of the image and a sorted index into it:
// a short program looks up a handful of texts, so nothing is unpacked
// into strings until it is asked for.
class MoCatalog {
public:
    static Result<MoCatalog, std::string> parse(std::span<const std::uint8_t> image);

    // The text of a key, or nothing when the catalog does not hold it (or holds it empty).
    std::optional<std::string> find(std::string_view key) const;
    // The plural form for n of a key that has plural forms; a key without them
    // gives its single text.
    std::optional<std::string> findPlural(std::string_view key, std::uint64_t n) const;

    const PluralRule& pluralRule() const { return rule_; }
    std::vector<std::string> keys() const;

private:
    // Where an entry's key (the original up to its first NUL) and its
    // translation (one text, or the plural forms separated by NULs) lie.
    struct Entry {
        std::uint32_t keyOffset = 0;
        std::uint32_t keyLength = 0;
        std::uint32_t textOffset = 0;
        std::uint32_t textLength = 0;
    };

    std::string_view keyOf(const Entry& entry) const;
    std::string_view textOf(const Entry& entry) const;
    // The entry of a key; of keys listed twice, the later one.
    const Entry* lookup(std::string_view key) const;

    std::shared_ptr<const std::vector<char>> image_;
    std::vector<Entry> entries_; // by key; equal keys in the image's order
    PluralRule rule_ = PluralRule::germanic();
};

} // namespace Support
