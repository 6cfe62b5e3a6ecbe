/*
 * Looks up translations in a compiled gettext catalog held as one block of bytes. Both parse
 * functions end in `read`, which checks the header and tables and then settles how lookups will
 * run: through the file's hash table for an image read in place, by binary search over the file's
 * own table when it is sorted, or over a sorted index built here. `find` and `findPlural` share
 * `lookup`, which hides that choice. Entries hold offsets and lengths into the image, so the bytes
 * must stay put while the catalog or a view from it is in use.
 */
#include "Support/MoCatalog.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Support {

namespace {

// Both values are compared with the first word read as little-endian. Bytes de 12 04 95 give the
// first and keep that order; bytes 95 04 12 de give the second and switch the reader to
// big-endian.
constexpr std::uint32_t magicLittle = 0x950412de;
constexpr std::uint32_t magicBig = 0xde120495;
constexpr std::uint32_t maxEntries = 1u << 20;

std::uint32_t wordAt(const std::uint8_t* p, bool bigEndian)
{
    if (bigEndian) return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
    return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

struct Reader {
    std::span<const std::uint8_t> image;
    bool bigEndian = false;

    std::optional<std::uint32_t> word(std::uint64_t offset) const
    {
        // Subtracting after the first test, instead of adding 4 to the offset, leaves no sum that
        // could wrap.
        if (offset > image.size() || image.size() - offset < 4) return std::nullopt;
        return wordAt(image.data() + offset, bigEndian);
    }

    // The string described by the (length, offset) pair at `descriptor`.
    std::optional<std::string_view> string(std::uint64_t descriptor) const
    {
        const auto length = word(descriptor);
        const auto offset = word(descriptor + 4);
        if (!length || !offset) return std::nullopt;
        // Room is needed for the string and its NUL: in a 100-byte image, offset 96 allows length
        // 3 but not 4. The sum is done in 64 bits, so a length of 0xffffffff cannot wrap to 0.
        if (*offset > image.size() || image.size() - *offset < std::uint64_t{*length} + 1) return std::nullopt;
        // The string is followed by a NUL that is not counted in its length.
        if (image[*offset + *length] != 0) return std::nullopt;
        return std::string_view(reinterpret_cast<const char*>(image.data() + *offset), *length);
    }
};

} // namespace

Result<MoCatalog, std::string> MoCatalog::parse(std::span<const std::uint8_t> image) { return read(image, true); }

Result<MoCatalog, std::string> MoCatalog::parseInPlace(std::span<const std::uint8_t> image) { return read(image, false); }

Result<MoCatalog, std::string> MoCatalog::read(std::span<const std::uint8_t> image, bool copy)
{
    // Entries are indexed by 32-bit offsets, as the format itself counts them.
    if (image.size() > std::numeric_limits<std::uint32_t>::max()) return failure(std::string("catalog is too large"));
    Reader reader{image};
    const auto magic = reader.word(0);
    if (!magic) return failure(std::string("catalog is too short"));
    if (*magic == magicBig) {
        reader.bigEndian = true;
    } else if (*magic != magicLittle) {
        return failure(std::string("not a compiled catalog"));
    }
    const auto revision = reader.word(4);
    const auto count = reader.word(8);
    const auto originals = reader.word(12);
    const auto translations = reader.word(16);
    if (!revision || !count || !originals || !translations) return failure(std::string("catalog header is cut short"));
    // The major revision is the upper half of the word: 0x00010001 is accepted, 0x00020000
    // refused.
    if ((*revision >> 16) > 1) return failure(std::string("catalog revision is not supported"));
    if (*count > maxEntries) return failure(std::string("catalog holds too many entries"));

    // Worked out in 64 bits, so neither the product nor the sums below can wrap. Once they pass,
    // each row's descriptor words can be read without a further bounds check.
    const std::uint64_t tableBytes = std::uint64_t{*count} * 8;
    if (std::uint64_t{*originals} + tableBytes > image.size() || std::uint64_t{*translations} + tableBytes > image.size()) {
        return failure(std::string("catalog tables lie outside the image"));
    }

    MoCatalog catalog;
    if (copy) {
        // The copy sits behind a shared pointer, so the span into it does not depend on the
        // caller's bytes.
        catalog.owned_ = std::make_shared<const std::vector<char>>(image.begin(), image.end());
        catalog.image_ = std::span<const char>(*catalog.owned_);
    } else {
        // Nothing is copied here: the caller's bytes must outlive the catalog.
        catalog.image_ = std::span<const char>(reinterpret_cast<const char*>(image.data()), image.size());
    }
    catalog.bigEndian_ = reader.bigEndian;
    catalog.originals_ = *originals;
    catalog.translations_ = *translations;
    catalog.rows_ = *count;

    // A catalog compiled into the program is read where it lies and looked
    // up through the hash table its compiler wrote: nothing is read ahead,
    // and each row a lookup reaches is checked as it is read.
    const auto hashSize = reader.word(20);
    const auto hashOffset = reader.word(24);
    // The size must exceed 2 because the probe step divides by the size less 2. When a condition
    // fails, the catalog is still usable: it falls through to the full check of the rows below.
    if (!copy && hashSize && hashOffset && *hashSize > 2 && *hashSize <= maxEntries * 4 &&
        std::uint64_t{*hashOffset} + std::uint64_t{*hashSize} * 4 <= image.size()) {
        catalog.hashSize_ = *hashSize;
        catalog.hashOffset_ = *hashOffset;
        // The header, the entry of the empty original, comes first.
        if (const auto header = catalog.checkedRow(0); header && header->keyLength == 0) {
            const auto translation = reader.string(std::uint64_t{*translations});
            if (translation) {
                // A rule that does not parse is no failure; the catalog keeps the rule it was
                // constructed with.
                if (auto rule = PluralRule::parse(*translation); rule.ok()) catalog.rule_ = rule.value();
            }
        }
        return catalog;
    }

    // Every row is checked once here, so a lookup reads the table unchecked.
    // The rows with an empty original (the header) come first in a table in
    // order; the header's plural rule is the catalog's.
    bool sorted = true;
    bool keysBegun = false;
    std::uint32_t leading = 0;
    std::string_view previous;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto original = reader.string(std::uint64_t{*originals} + std::uint64_t{i} * 8);
        const auto translation = reader.string(std::uint64_t{*translations} + std::uint64_t{i} * 8);
        if (!original || !translation) return failure(std::string("catalog entry lies outside the image"));
        if (original->empty()) {
            if (auto rule = PluralRule::parse(*translation); rule.ok()) catalog.rule_ = rule.value();
            // An empty original after a real key breaks the order, since the binary search can
            // skip such rows at the front and nowhere else.
            if (keysBegun) sorted = false;
            else ++leading;
            continue;
        }
        // A plural entry's original is "singular\0plural"; the singular is the key.
        const std::string_view key = original->substr(0, original->find('\0'));
        // Equal neighbours still count as sorted, so a key listed twice does not force an index.
        if (keysBegun && previous > key) sorted = false;
        keysBegun = true;
        previous = key;
    }
    // With 5 rows of which the first is the header, `first_` is 1 and `count_` is 4, and position
    // 0 means row 1.
    catalog.first_ = leading;
    catalog.count_ = *count - leading;
    if (sorted) return catalog;

    // Any other table is put in order once, in an index of its own.
    catalog.count_ = 0;
    catalog.entries_.reserve(*count);
    for (std::uint32_t i = 0; i < *count; ++i) {
        const Entry entry = catalog.row(i);
        if (entry.keyLength == 0) continue;
        catalog.entries_.push_back(entry);
    }
    // Stable, so rows with equal keys keep their table order and `lookup` settles on the later one
    // here too.
    std::stable_sort(catalog.entries_.begin(), catalog.entries_.end(),
                     [&catalog](const Entry& a, const Entry& b) { return catalog.keyOf(a) < catalog.keyOf(b); });
    return catalog;
}

// Does no bounds check: callers pass offsets inside the tables whose extent `read` has checked.
std::uint32_t MoCatalog::word(std::uint64_t offset) const
{
    return wordAt(reinterpret_cast<const std::uint8_t*>(image_.data()) + offset, bigEndian_);
}

// Trusts the string offsets in the row, so it is for catalogs whose rows `read` has gone through
// one by one. For an original of "file\0files" the key length is 4.
MoCatalog::Entry MoCatalog::row(std::uint32_t index) const
{
    const std::uint64_t original = std::uint64_t{originals_} + std::uint64_t{index} * 8;
    const std::uint64_t translation = std::uint64_t{translations_} + std::uint64_t{index} * 8;
    const std::uint32_t keyOffset = word(original + 4);
    const std::string_view whole(image_.data() + keyOffset, word(original));
    const std::size_t keyLength = std::min(whole.find('\0'), whole.size());
    return Entry{keyOffset, static_cast<std::uint32_t>(keyLength), word(translation + 4), word(translation)};
}

// The counterpart of `row` for catalogs used through the hash table, whose strings were not
// checked beforehand. A bad index or string gives nothing, so a damaged row reads as absent.
std::optional<MoCatalog::Entry> MoCatalog::checkedRow(std::uint32_t index) const
{
    if (index >= rows_) return std::nullopt;
    const std::uint64_t original = std::uint64_t{originals_} + std::uint64_t{index} * 8;
    const std::uint64_t translation = std::uint64_t{translations_} + std::uint64_t{index} * 8;
    const std::uint64_t size = image_.size();
    const std::uint64_t keyLength = word(original), keyOffset = word(original + 4);
    const std::uint64_t textLength = word(translation), textOffset = word(translation + 4);
    // Each string is followed by a NUL that is not counted in its length.
    if (keyOffset + keyLength >= size || image_[keyOffset + keyLength] != '\0') return std::nullopt;
    if (textOffset + textLength >= size || image_[textOffset + textLength] != '\0') return std::nullopt;
    // The key is the original up to its first NUL (a plural entry's singular).
    const std::size_t key = std::strlen(image_.data() + keyOffset);
    return Entry{static_cast<std::uint32_t>(keyOffset), static_cast<std::uint32_t>(key),
                 static_cast<std::uint32_t>(textOffset), static_cast<std::uint32_t>(textLength)};
}

MoCatalog::Key::Key(std::string_view key) : text(key)
{
    // The compiler's hash of the key (hashpjw, as gettext computes it).
    for (const char c : key) {
        // The cast keeps bytes above 127 from being added as negative numbers. Starting from zero,
        // "ab" gives 97, then 97 * 16 + 98 = 1650.
        hash = (hash << 4) + static_cast<unsigned char>(c);
        const std::uint64_t high = hash & (~std::uint64_t{0} << 28);
        // Folds the bits from 28 upward back into the low ones and clears them, so the value stays
        // below 2^28 after each character.
        if (high != 0) hash ^= (high >> 24) ^ high;
    }
}

std::optional<MoCatalog::Entry> MoCatalog::hashedLookup(const Key& wanted) const
{
    // Double hashing through the table; a free slot ends the search.
    const std::string_view key = wanted.text;
    const std::uint64_t hash = wanted.hash;
    std::uint64_t slot = hash % hashSize_;
    // The step lies between 1 and the size less 2, so a probe always moves to another slot. With
    // hash 1650 and size 11 the start is 0 and the step 1 + 1650 % 9 = 4, giving slots 0, 4, 8, 1
    // and so on.
    const std::uint64_t step = 1 + hash % (hashSize_ - 2);
    // The bound ends the search in a table without a free slot.
    for (std::uint32_t probe = 0; probe < hashSize_; ++probe) {
        const std::uint32_t row = word(std::uint64_t{hashOffset_} + slot * 4);
        // Slots hold the row number plus one, which leaves 0 to mark a free slot.
        if (row == 0) return std::nullopt;
        // A row that is damaged or holds another key does not end the search; the key may sit
        // further along the probe path.
        if (const auto entry = checkedRow(row - 1); entry && entry->keyLength != 0 && keyOf(*entry) == key) {
            return entry;
        }
        slot = (slot + step) % hashSize_;
    }
    return std::nullopt;
}

std::size_t MoCatalog::size() const { return entries_.empty() ? count_ : entries_.size(); }

// `position` must be below `size()`. It counts in key order, whether the rows come from the file's
// table or from the index.
MoCatalog::Entry MoCatalog::at(std::size_t position) const
{
    return entries_.empty() ? row(first_ + static_cast<std::uint32_t>(position)) : entries_[position];
}

std::string_view MoCatalog::keyOf(const Entry& entry) const
{
    return std::string_view(image_.data() + entry.keyOffset, entry.keyLength);
}

std::string_view MoCatalog::textOf(const Entry& entry) const
{
    return std::string_view(image_.data() + entry.textOffset, entry.textLength);
}

std::optional<MoCatalog::Entry> MoCatalog::lookup(const Key& wanted) const
{
    const std::string_view key = wanted.text;
    // The empty key belongs to the header, whose text is not a translation to hand out.
    if (key.empty()) return std::nullopt;
    if (hashSize_ != 0) return hashedLookup(wanted);
    // The first position whose key is above `key`; the one before it holds
    // `key` when the catalog does (the later of a key listed twice).
    std::size_t low = 0, high = size();
    // For "b" among "a", "b", "b", "c", `low` goes from 0 to 3 and stays there, so position 2, the
    // second "b", is the candidate.
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (key < keyOf(at(middle))) high = middle;
        else low = middle + 1;
    }
    if (low == 0) return std::nullopt;
    const Entry candidate = at(low - 1);
    if (keyOf(candidate) != key) return std::nullopt;
    return candidate;
}

std::optional<std::string> MoCatalog::find(const Key& key) const
{
    const auto entry = lookup(key);
    if (!entry) return std::nullopt;
    const std::string_view text = textOf(*entry);
    const std::string_view first = text.substr(0, text.find('\0'));
    // An entry with an empty translation is reported as not found, so a caller sees an
    // untranslated text as it sees a missing one.
    if (first.empty()) return std::nullopt;
    return std::string(first);
}

std::optional<std::string> MoCatalog::findPlural(const Key& key, std::uint64_t n) const
{
    const auto entry = lookup(key);
    if (!entry) return std::nullopt;
    const std::string_view text = textOf(*entry);
    const bool plural = text.find('\0') != std::string_view::npos;
    // The plural rule is asked only when the text holds several forms; a single form serves for
    // any `n`.
    std::size_t index = plural ? rule_.index(n) : 0;
    std::size_t start = 0;
    // Steps over one NUL per form. In "Datei\0Dateien", index 1 finds the NUL at 5 and starts at
    // 6. An index beyond the last form gives nothing.
    while (index > 0) {
        const auto end = text.find('\0', start);
        if (end == std::string_view::npos) return std::nullopt;
        start = end + 1;
        --index;
    }
    // For the last form `find` answers npos; the length is then far too large and `substr` cuts it
    // at the end of the text.
    const std::string_view form = text.substr(start, text.find('\0', start) - start);
    if (form.empty()) return std::nullopt;
    return std::string(form);
}

// Gives each key once, in order, as views that are good only while the image's bytes are.
std::vector<std::string_view> MoCatalog::keyViews() const
{
    if (hashSize_ != 0) {
        std::vector<std::string_view> keys;
        keys.reserve(rows_);
        for (std::uint32_t index = 0; index < rows_; ++index) {
            if (const auto entry = checkedRow(index); entry && entry->keyLength != 0) keys.push_back(keyOf(*entry));
        }
        // Rows reached through the hash table were never checked for order, so they are sorted
        // here and doubles removed.
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        return keys;
    }
    std::vector<std::string_view> result;
    result.reserve(size());
    for (std::size_t position = 0; position < size(); ++position) {
        const std::string_view key = keyOf(at(position));
        // Positions run in key order, so a repeated key can only follow its double.
        if (result.empty() || result.back() != key) result.push_back(key);
    }
    return result;
}

std::vector<std::string> MoCatalog::keys() const
{
    const auto views = keyViews();
    return {views.begin(), views.end()};
}

} // namespace Support
