#include "Support/TextBundle.h"

#include "Support/Locale.h"

#include <set>

namespace Support {

TextBundle::TextBundle(std::string name, std::span<const CatalogData> catalogs)
    : name_(std::move(name)), data_(catalogs)
{
}

void TextBundle::load() const
{
    std::call_once(loaded_, [this] {
        for (const auto& data : data_) {
            auto parsed = MoCatalog::parse(std::span<const std::uint8_t>(data.bytes, data.size));
            if (!parsed.ok()) {
                damaged_.push_back(std::string(data.language) + "/" + data.area + ": " + parsed.error());
                continue;
            }
            languages_[data.language].catalogs.push_back(std::move(parsed).value());
        }
    });
}

std::vector<const TextBundle::Language*> TextBundle::chain(std::string_view language) const
{
    load();
    std::vector<const Language*> result;
    auto add = [&](std::string_view identifier) {
        const auto found = languages_.find(identifier);
        if (found == languages_.end()) return;
        for (const auto* existing : result) {
            if (existing == &found->second) return;
        }
        result.push_back(&found->second);
    };
    add(language);
    add(language.substr(0, language.find('_')));
    add("en");
    return result;
}

std::string TextBundle::text(std::string_view key) const { return text(key, Localization::language()); }

std::string TextBundle::text(std::string_view key, std::string_view language) const
{
    for (const auto* entry : chain(language)) {
        for (const auto& catalog : entry->catalogs) {
            if (auto found = catalog.find(key)) return *found;
        }
    }
    return std::string(key);
}

std::string TextBundle::plural(std::string_view key, std::uint64_t n) const
{
    return plural(key, n, Localization::language());
}

std::string TextBundle::plural(std::string_view key, std::uint64_t n, std::string_view language) const
{
    for (const auto* entry : chain(language)) {
        for (const auto& catalog : entry->catalogs) {
            if (auto found = catalog.findPlural(key, n)) return *found;
        }
    }
    return std::string(key);
}

bool TextBundle::hasKey(std::string_view key, std::string_view language) const
{
    load();
    const auto found = languages_.find(language);
    if (found == languages_.end()) return false;
    for (const auto& catalog : found->second.catalogs) {
        if (catalog.find(key)) return true;
    }
    return false;
}

std::vector<std::string> TextBundle::languages() const
{
    load();
    std::vector<std::string> result;
    for (const auto& [identifier, language] : languages_) result.push_back(identifier);
    return result;
}

std::vector<std::string> TextBundle::keys(std::string_view language) const
{
    load();
    std::set<std::string> result;
    const auto found = languages_.find(language);
    if (found != languages_.end()) {
        for (const auto& catalog : found->second.catalogs) {
            for (auto& key : catalog.keys()) result.insert(std::move(key));
        }
    }
    return {result.begin(), result.end()};
}

std::vector<std::string> TextBundle::duplicateKeys() const
{
    load();
    std::vector<std::string> duplicates;
    for (const auto& [identifier, language] : languages_) {
        std::set<std::string> seen;
        for (const auto& catalog : language.catalogs) {
            for (const auto& key : catalog.keys()) {
                if (!seen.insert(key).second) duplicates.push_back(identifier + ": " + key);
            }
        }
    }
    return duplicates;
}

std::vector<std::string> TextBundle::damagedCatalogs() const
{
    load();
    return damaged_;
}

} // namespace Support
