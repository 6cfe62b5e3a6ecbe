#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace Pelloran {

// A drive's row in the lists: its USB key (one drive in one port) when it
// has one, else its id. Two listed drives may share an id (identical drives
// in identical enclosures report one serial); two rows never share a list
// key, so everything that follows one row (the selection, the drive actions,
// tray rows, eject states, mount changes, a reading's row) holds this type.
// It is made from text only on purpose (`ListKey{text}`): a drive id is not
// a list key and does not turn into one by being passed where one belongs.
class ListKey {
public:
    ListKey() = default;
    explicit ListKey(std::string text) : text_(std::move(text)) {}

    // The key as stored in files and settings, and as Qt objects are named.
    const std::string& text() const { return text_; }
    bool empty() const { return text_.empty(); }

    bool operator==(const ListKey&) const = default;
    std::strong_ordering operator<=>(const ListKey&) const = default;

    friend std::ostream& operator<<(std::ostream& out, const ListKey& key) { return out << key.text_; }

private:
    std::string text_;
};

} // namespace Pelloran

template <>
struct std::hash<Pelloran::ListKey> {
    std::size_t operator()(const Pelloran::ListKey& key) const noexcept { return std::hash<std::string>{}(key.text()); }
};
