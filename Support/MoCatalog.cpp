#include "Support/MoCatalog.h"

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

std::vector<std::string> splitNul(std::string_view text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find('\0', start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts;
}

} // namespace

Result<MoCatalog, std::string> MoCatalog::parse(std::span<const std::uint8_t> image)
{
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
    catalog.entries_.reserve(*count);
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto original = reader.string(std::uint64_t{*originals} + std::uint64_t{i} * 8);
        const auto translation = reader.string(std::uint64_t{*translations} + std::uint64_t{i} * 8);
        if (!original || !translation) return failure(std::string("catalog entry lies outside the image"));
        if (original->empty()) {
            if (auto rule = PluralRule::parse(*translation); rule.ok()) catalog.rule_ = rule.value();
            continue;
        }
        // A plural entry's key is "singular\0plural"; the singular is the key.
        const std::string key(original->substr(0, original->find('\0')));
        catalog.entries_[key] = Entry{splitNul(*translation)};
    }
    return catalog;
}

std::optional<std::string> MoCatalog::find(std::string_view key) const
{
    const auto found = entries_.find(std::string(key));
    if (found == entries_.end() || found->second.forms.empty() || found->second.forms.front().empty()) {
        return std::nullopt;
    }
    return found->second.forms.front();
}

std::optional<std::string> MoCatalog::findPlural(std::string_view key, std::uint64_t n) const
{
    const auto found = entries_.find(std::string(key));
    if (found == entries_.end() || found->second.forms.empty()) return std::nullopt;
    const auto& forms = found->second.forms;
    const std::size_t index = forms.size() == 1 ? 0 : rule_.index(n);
    if (index >= forms.size() || forms[index].empty()) return std::nullopt;
    return forms[index];
}

std::vector<std::string> MoCatalog::keys() const
{
    std::vector<std::string> result;
    result.reserve(entries_.size());
    for (const auto& [key, entry] : entries_) result.push_back(key);
    return result;
}

} // namespace Support
