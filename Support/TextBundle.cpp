#include "Support/TextBundle.h"

#include "Support/Locale.h"

#include <set>

namespace Support {

TextBundle::TextBundle(std::string name, std::span<const CatalogData> catalogs)
    : name_(std::move(name)), data_(catalogs)
{
}

const TextBundle::Language* TextBundle::language(std::string_view identifier) const
{
    std::lock_guard lock(mutex_);
    if (const auto found = languages_.find(identifier); found != languages_.end()) return &found->second;
    Language read;
    bool known = false;
    for (const auto& data : data_) {
        if (identifier != data.language) continue;
        known = true;
        auto parsed = MoCatalog::parse(std::span<const std::uint8_t>(data.bytes, data.size));
        if (!parsed.ok()) {
            damaged_.push_back(std::string(data.language) + "/" + data.area + ": " + parsed.error());
            continue;
        }
        read.catalogs.push_back(std::move(parsed).value());
    }
    if (!known) return nullptr;
    return &languages_.emplace(std::string(identifier), std::move(read)).first->second;
}

void TextBundle::loadAll() const
{
    for (const auto& data : data_) language(data.language);
}

std::vector<const TextBundle::Language*> TextBundle::chain(std::string_view identifier) const
{
    std::vector<const Language*> result;
    auto add = [&](std::string_view candidate) {
        const auto* found = language(candidate);
        if (!found) return;
        for (const auto* existing : result) {
            if (existing == found) return;
        }
        result.push_back(found);
    };
    add(identifier);
    add(identifier.substr(0, identifier.find('_')));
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

bool TextBundle::hasKey(std::string_view key, std::string_view identifier) const
{
    const auto* found = language(identifier);
    if (!found) return false;
    for (const auto& catalog : found->catalogs) {
        if (catalog.find(key)) return true;
    }
    return false;
}

std::vector<std::string> TextBundle::languages() const
{
    std::set<std::string> result;
    for (const auto& data : data_) result.insert(data.language);
    return {result.begin(), result.end()};
}

std::vector<std::string> TextBundle::keys(std::string_view identifier) const
{
    std::set<std::string> result;
    if (const auto* found = language(identifier)) {
        for (const auto& catalog : found->catalogs) {
            for (auto& key : catalog.keys()) result.insert(std::move(key));
        }
    }
    return {result.begin(), result.end()};
}

std::vector<std::string> TextBundle::duplicateKeys() const
{
    loadAll();
    std::lock_guard lock(mutex_);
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
    loadAll();
    std::lock_guard lock(mutex_);
    return damaged_;
}

} // namespace Support
