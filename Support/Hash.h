#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

namespace Support {

// Folds the hash of each value into one, for records hashed by their fields.
// An absent optional hashes differently from every present value's usual hash;
// a list hashes by its length and its elements in order.
template <class T>
void hashCombine(std::size_t& seed, const T& value);
template <class T>
void hashCombine(std::size_t& seed, const std::optional<T>& value);
template <class T>
void hashCombine(std::size_t& seed, const std::vector<T>& values);

template <class T>
void hashCombine(std::size_t& seed, const T& value)
{
    std::size_t hash = 0;
    if constexpr (std::is_enum_v<T>) {
        hash = std::hash<std::underlying_type_t<T>>{}(static_cast<std::underlying_type_t<T>>(value));
    } else {
        hash = std::hash<T>{}(value);
    }
    seed ^= hash + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <class T>
void hashCombine(std::size_t& seed, const std::optional<T>& value)
{
    hashCombine(seed, value.has_value());
    if (value) hashCombine(seed, *value);
}

template <class T>
void hashCombine(std::size_t& seed, const std::vector<T>& values)
{
    hashCombine(seed, values.size());
    for (const auto& value : values) hashCombine(seed, value);
}

template <class... Values>
std::size_t hashValues(const Values&... values)
{
    std::size_t seed = 0;
    (hashCombine(seed, values), ...);
    return seed;
}

} // namespace Support
