#pragma once

#include "Support/JsonReader.h"
#include "Support/Result.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Lists inside the records' JSON forms, read strictly: a list must be an
// array and every element must decode, else the reader records an error that
// names the key and the element.
namespace Pelloran::JsonLists {

template <class T, class Decode>
std::optional<std::vector<T>> decodeList(Support::JsonReader& reader, const nlohmann::json* list, std::string_view key,
                                         Decode&& decode)
{
    if (!list || !reader.ok()) return std::nullopt;
    if (!list->is_array()) {
        reader.fail("the key \"" + std::string(key) + "\" is not a list");
        return std::nullopt;
    }
    std::vector<T> items;
    items.reserve(list->size());
    for (std::size_t index = 0; index < list->size(); ++index) {
        auto item = decode((*list)[index]);
        if (!item.ok()) {
            reader.fail("\"" + std::string(key) + "\"[" + std::to_string(index) + "]: " + item.error());
            return std::nullopt;
        }
        items.push_back(std::move(item).value());
    }
    return items;
}

// A list the record requires: missing or null is an error.
template <class T, class Decode>
std::vector<T> required(Support::JsonReader& reader, std::string_view key, Decode&& decode)
{
    const nlohmann::json& list = reader.value(key);
    if (!reader.ok()) return {};
    return decodeList<T>(reader, &list, key, decode).value_or(std::vector<T>{});
}

// An optional list: missing or null reads as absent.
template <class T, class Decode>
std::optional<std::vector<T>> optional(Support::JsonReader& reader, std::string_view key, Decode&& decode)
{
    return decodeList<T>(reader, reader.optionalValue(key), key, decode);
}

inline Support::Result<std::string, std::string> text(const nlohmann::json& value)
{
    if (!value.is_string()) return Support::failure(std::string("not text"));
    return value.get<std::string>();
}

// Each item's JSON form, in order.
template <class T>
nlohmann::json encoded(const std::vector<T>& items)
{
    nlohmann::json list = nlohmann::json::array();
    for (const auto& item : items) list.push_back(item.toJson());
    return list;
}

} // namespace Pelloran::JsonLists
