#include "Support/ScriptText.h"

#include <nlohmann/json.hpp>

namespace Support::ScriptText {

namespace {

// The length of the direction mark `text` starts with in UTF-8, else 0:
// U+061C (D8 9C), U+200E and U+200F (E2 80 8E–8F), U+202A to U+202E
// (E2 80 AA–AE), U+2066 to U+2069 (E2 81 A6–A9).
std::size_t markAt(std::string_view text)
{
    const auto byte = [&](std::size_t index) { return static_cast<unsigned char>(text[index]); };
    if (text.size() >= 2 && byte(0) == 0xD8 && byte(1) == 0x9C) return 2;
    if (text.size() < 3 || byte(0) != 0xE2) return 0;
    if (byte(1) == 0x80 && (byte(2) == 0x8E || byte(2) == 0x8F || (byte(2) >= 0xAA && byte(2) <= 0xAE))) return 3;
    if (byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9) return 3;
    return 0;
}

} // namespace

std::string withoutDirectionMarks(std::string_view text)
{
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (const auto mark = markAt(text.substr(at))) {
            at += mark;
            continue;
        }
        plain += text[at++];
    }
    return plain;
}

nlohmann::json documentWithoutDirectionMarks(const nlohmann::json& document)
{
    if (document.is_string()) return withoutDirectionMarks(std::string_view(document.get_ref<const std::string&>()));
    if (document.is_array()) {
        auto list = nlohmann::json::array();
        for (const auto& element : document) list.push_back(documentWithoutDirectionMarks(element));
        return list;
    }
    if (document.is_object()) {
        auto object = nlohmann::json::object();
        for (const auto& [name, value] : document.items()) {
            object[withoutDirectionMarks(std::string_view(name))] = documentWithoutDirectionMarks(value);
        }
        return object;
    }
    return document;
}

} // namespace Support::ScriptText
