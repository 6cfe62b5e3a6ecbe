/*
 * Collects the "E:" lines of a udev database text into a map once, which the lookups then read
 * without changing it.
 */
#include "Platform/devicetree/UdevProperties.h"

#include "Platform/devicetree/DeviceText.h"

namespace Platform {

UdevProperties UdevProperties::parse(std::string_view text)
{
    UdevProperties properties;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string_view line = text.substr(at, end == std::string_view::npos ? text.size() - at : end - at);
        at = end == std::string_view::npos ? text.size() : end + 1;
        if (!line.starts_with("E:")) continue;
        const auto equals = line.find('=');
        // The key starts at index 2, after "E:", so an equals sign there means an empty key.
        if (equals == std::string_view::npos || equals == 2) continue;
        // The split is at the first equals sign, so a value may contain more of them. emplace
        // leaves an existing key alone: of duplicates, the first wins.
        properties.values_.emplace(std::string(line.substr(2, equals - 2)), std::string(line.substr(equals + 1)));
    }
    return properties;
}

std::optional<std::string> UdevProperties::value(std::string_view key) const
{
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> UdevProperties::label() const
{
    if (auto encoded = value("ID_FS_LABEL_ENC")) return decodeUdevEscapes(*encoded);
    return value("ID_FS_LABEL");
}

} // namespace Platform
