#include "Support/MoCatalog.h"

#include <algorithm>
#include <limits>

namespace Support {

namespace {

constexpr std::uint32_t magicLittle = 0x950412de;
constexpr std::uint32_t magicBig = 0xde120495;
constexpr std::uint32_t maxEntries = 1u << 20;

struct Reader {
    std::span<const std::uint8_t> image;
    bool bigEndian = false;

    std::optional<std::uint32_t> word(std::uint64_t offset) const
    {
        if (offset > image.size() || image.size() - offset < 4) return std::nullopt;
        const auto* p = image.data() + offset;
        if (bigEndian) {
            return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
        }
        return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
    }

    // The string described by the (length, offset) pair at `descriptor`.
    std::optional<std::string_view> string(std::uint64_t descriptor) const
    {
        const auto length = word(descriptor);
        const auto offset = word(descriptor + 4);
        if (!length || !offset) return std::nullopt;
        if (*offset > image.size() || image.size() - *offset < std::uint64_t{*length} + 1) return std::nullopt;
        // The string is followed by a NUL that is not counted in its length.
        if (image[*offset + *length] != 0) return std::nullopt;
        return std::string_view(reinterpret_cast<const char*>(image.data() + *offset), *length);
    }
};

} // namespace

Result<MoCatalog, std::string> MoCatalog::parse(std::span<const std::uint8_t> image)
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
    if ((*revision >> 16) > 1) return failure(std::string("catalog revision is not supported"));
    if (*count > maxEntries) return failure(std::string("catalog holds too many entries"));

    const std::uint64_t tableBytes = std::uint64_t{*count} * 8;
    if (std::uint64_t{*originals} + tableBytes > image.size() || std::uint64_t{*translations} + tableBytes > image.size()) {
        return failure(std::string("catalog tables lie outside the image"));
    }

    MoCatalog catalog;
    catalog.image_ = std::make_shared<const std::vector<char>>(image.begin(), image.end());
    const char* base = catalog.image_->data();
    const auto offsetIn = [base](std::string_view part) { return static_cast<std::uint32_t>(part.data() - base); };
    catalog.entries_.reserve(*count);
    bool sorted = true;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto original = reader.string(std::uint64_t{*originals} + std::uint64_t{i} * 8);
        const auto translation = reader.string(std::uint64_t{*translations} + std::uint64_t{i} * 8);
        if (!original || !translation) return failure(std::string("catalog entry lies outside the image"));
        if (original->empty()) {
            if (auto rule = PluralRule::parse(*translation); rule.ok()) catalog.rule_ = rule.value();
            continue;
        }
        // A plural entry's key is "singular\0plural"; the singular is the key.
        const std::string_view key = original->substr(0, original->find('\0'));
        const std::string_view copiedKey(base + (key.data() - reinterpret_cast<const char*>(image.data())), key.size());
        const std::string_view copiedText(base + (translation->data() - reinterpret_cast<const char*>(image.data())),
                                          translation->size());
        const Entry entry{offsetIn(copiedKey), static_cast<std::uint32_t>(key.size()), offsetIn(copiedText),
                          static_cast<std::uint32_t>(translation->size())};
        if (sorted && !catalog.entries_.empty() && catalog.keyOf(catalog.entries_.back()) > key) sorted = false;
        catalog.entries_.push_back(entry);
    }
    // Compiled catalogs list their keys in order; any other is put in order once.
    if (!sorted) {
        std::stable_sort(catalog.entries_.begin(), catalog.entries_.end(),
                         [&catalog](const Entry& a, const Entry& b) { return catalog.keyOf(a) < catalog.keyOf(b); });
    }
    return catalog;
}

std::string_view MoCatalog::keyOf(const Entry& entry) const
{
    return std::string_view(image_->data() + entry.keyOffset, entry.keyLength);
}

std::string_view MoCatalog::textOf(const Entry& entry) const
{
    return std::string_view(image_->data() + entry.textOffset, entry.textLength);
}

const MoCatalog::Entry* MoCatalog::lookup(std::string_view key) const
{
    const auto after = std::upper_bound(entries_.begin(), entries_.end(), key,
                                        [this](std::string_view wanted, const Entry& entry) { return wanted < keyOf(entry); });
    if (after == entries_.begin()) return nullptr;
    const Entry& candidate = *(after - 1);
    return keyOf(candidate) == key ? &candidate : nullptr;
}

std::optional<std::string> MoCatalog::find(std::string_view key) const
{
    const Entry* entry = lookup(key);
    if (!entry) return std::nullopt;
    const std::string_view text = textOf(*entry);
    const std::string_view first = text.substr(0, text.find('\0'));
    if (first.empty()) return std::nullopt;
    return std::string(first);
}

std::optional<std::string> MoCatalog::findPlural(std::string_view key, std::uint64_t n) const
{
    const Entry* entry = lookup(key);
    if (!entry) return std::nullopt;
    const std::string_view text = textOf(*entry);
    const bool plural = text.find('\0') != std::string_view::npos;
    std::size_t index = plural ? rule_.index(n) : 0;
    std::size_t start = 0;
    while (index > 0) {
        const auto end = text.find('\0', start);
        if (end == std::string_view::npos) return std::nullopt;
        start = end + 1;
        --index;
    }
    const std::string_view form = text.substr(start, text.find('\0', start) - start);
    if (form.empty()) return std::nullopt;
    return std::string(form);
}

std::vector<std::string> MoCatalog::keys() const
{
    std::vector<std::string> result;
    result.reserve(entries_.size());
    for (const Entry& entry : entries_) {
        const std::string_view key = keyOf(entry);
        if (result.empty() || result.back() != key) result.emplace_back(key);
    }
    return result;
}

} // namespace Support
