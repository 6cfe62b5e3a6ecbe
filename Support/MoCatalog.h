#pragma once

#include "Support/PluralRule.h"
#include "Support/Result.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Support {

// One compiled gettext catalog (.mo): a table from message key to text, with
// the plural rule of its header. Every offset and length in the image is
// checked against its size; a damaged image is refused as a whole.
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
    struct Entry {
        std::vector<std::string> forms; // one text, or one per plural form
    };

    std::unordered_map<std::string, Entry> entries_;
    PluralRule rule_ = PluralRule::germanic();
};

} // namespace Support
