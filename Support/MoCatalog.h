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
// A short program looks up a handful of texts, so nothing is unpacked into
// strings until it is asked for: a catalog whose keys are in order (as a
// compiler of catalogs writes them) is searched in its own table, and only
// one whose keys are not is given a sorted index of its own.
class MoCatalog {
public:
    // The catalog keeps its own copy of the image.
    static Result<MoCatalog, std::string> parse(std::span<const std::uint8_t> image);
    // The catalog reads the image where it lies, which must outlive it: for
    // catalogs compiled into the program, which a run then never copies. An
    // image with the hash table a catalog compiler writes is looked up
    // through it, and only the header is read ahead: a row that does not
    // read is passed over when a lookup meets it, rather than refusing the
    // image (`parse` reads every row).
    static Result<MoCatalog, std::string> parseInPlace(std::span<const std::uint8_t> image);

    // A key with its hash, worked out once for a lookup in several catalogs.
    struct Key {
        explicit Key(std::string_view key);
        std::string_view text;
        std::uint64_t hash = 0;
    };

    // The text of a key, or nothing when the catalog does not hold it (or holds it empty).
    std::optional<std::string> find(std::string_view key) const { return find(Key(key)); }
    std::optional<std::string> find(const Key& key) const;
    // The plural form for n of a key that has plural forms; a key without them
    // gives its single text.
    std::optional<std::string> findPlural(std::string_view key, std::uint64_t n) const { return findPlural(Key(key), n); }
    std::optional<std::string> findPlural(const Key& key, std::uint64_t n) const;

    const PluralRule& pluralRule() const { return rule_; }
    // Every key once, in order.
    std::vector<std::string> keys() const;
    // The same, as views into the image (valid while the image is).
    std::vector<std::string_view> keyViews() const;

private:
    // Where an entry's key (the original up to its first NUL) and its
    // translation (one text, or the plural forms separated by NULs) lie.
    struct Entry {
        std::uint32_t keyOffset = 0;
        std::uint32_t keyLength = 0;
        std::uint32_t textOffset = 0;
        std::uint32_t textLength = 0;
    };

    static Result<MoCatalog, std::string> read(std::span<const std::uint8_t> image, bool copy);

    std::string_view keyOf(const Entry& entry) const;
    std::string_view textOf(const Entry& entry) const;
    // The entry of the table's row `index` (checked when the catalog was read).
    Entry row(std::uint32_t index) const;
    // The entry of row `index`, checked now; nothing when it does not read.
    std::optional<Entry> checkedRow(std::uint32_t index) const;
    std::optional<Entry> hashedLookup(const Key& key) const;
    std::uint32_t word(std::uint64_t offset) const;
    std::size_t size() const;
    Entry at(std::size_t position) const;
    // The entry of a key; of keys listed twice, the later one.
    std::optional<Entry> lookup(const Key& key) const;

    std::shared_ptr<const std::vector<char>> owned_; // the copy, when the catalog keeps one
    std::span<const char> image_;
    bool bigEndian_ = false;
    std::uint32_t originals_ = 0;
    std::uint32_t translations_ = 0;
    std::uint32_t rows_ = 0;
    // The compiler's hash table, when the catalog is looked up through it.
    std::uint32_t hashSize_ = 0;
    std::uint32_t hashOffset_ = 0;
    // The table's rows that hold a key, in order: [first_, first_ + count_).
    std::uint32_t first_ = 0;
    std::uint32_t count_ = 0;
    std::vector<Entry> entries_; // by key, only for a table out of order; equal keys in the image's order
    PluralRule rule_ = PluralRule::germanic();
};

} // namespace Support
