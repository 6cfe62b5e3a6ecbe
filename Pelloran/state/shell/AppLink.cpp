/*
 * Reads the application's links into a kind and an optional id, and writes them out again. Parsing
 * works from the outside in: size and characters, scheme, host and path, then the query; the first
 * part that breaks a rule refuses the whole link. Since the raw text is held to visible ASCII at
 * the start, other bytes can come in only through percent-decoding, which is why the id is checked
 * again after decoding.
 */
#include "Pelloran/state/shell/AppLink.h"

#include <algorithm>
#include <vector>

namespace Pelloran {

namespace {

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percentDecoded(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded.push_back(text[i]);
            continue;
        }
        // Both hex digits must be present: "%41" gives 4 * 16 + 1 = 65, "A", while a trailing "%4"
        // refuses the text.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        decoded.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return decoded;
}

// Well-formed UTF-8 (no overlong forms, no surrogates) without control characters.
bool isPlainText(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t point = 0;
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7f) return false;
            ++i;
            continue;
        }
        // 0xc0 and 0xc1 could only start overlong forms, so two-byte sequences begin at 0xc2. For
        // "é", c3 a9, the lead gives 3 and the next byte makes (3 << 6) | 0x29 = 0xe9.
        if (byte >= 0xc2 && byte <= 0xdf) {
            length = 2;
            point = byte & 0x1fu;
        } else if (byte >= 0xe0 && byte <= 0xef) {
            length = 3;
            point = byte & 0x0fu;
        } else if (byte >= 0xf0 && byte <= 0xf4) {
            length = 4;
            point = byte & 0x07u;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0u) != 0x80u) return false;
            point = (point << 6) | (next & 0x3fu);
        }
        // The lead byte alone does not settle the range: e0 80 80 decodes to 0, and f4 90 80 80 to
        // 0x110000. The last range is the control characters above ASCII, matching the test on
        // single bytes.
        if ((length == 3 && point < 0x800) || (length == 4 && (point < 0x10000 || point > 0x10ffff)) ||
            (point >= 0xd800 && point <= 0xdfff) || (point >= 0x80 && point <= 0x9f)) {
            return false;
        }
        i += length;
    }
    return true;
}

bool isAsciiAlphanumeric(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool isSchemeCharacter(char c) { return isAsciiAlphanumeric(c) || c == '+' || c == '-' || c == '.'; }

} // namespace

std::optional<AppLink> AppLink::parse(std::string_view text)
{
    if (text.empty() || text.size() > maxLinkBytes) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7f; })) return std::nullopt;

    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    const std::string_view linkScheme = text.substr(0, colon);
    if (!std::all_of(linkScheme.begin(), linkScheme.end(), isSchemeCharacter)) return std::nullopt;
    if (!equalsIgnoringCase(linkScheme, scheme)) return std::nullopt;

    std::string_view rest = text.substr(colon + 1);
    if (rest.substr(0, 2) != "//") return std::nullopt;
    rest.remove_prefix(2);
    // The fragment is cut before the query is sought, as a "?" after "#" belongs to the fragment.
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    std::string_view query;
    bool hasQuery = false;
    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        query = rest.substr(question + 1);
        hasQuery = true;
        rest = rest.substr(0, question);
    }
    const auto slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    const std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    if (!path.empty() && path != "/") return std::nullopt;
    if (host.find_first_of("@:[]%") != std::string_view::npos) return std::nullopt;

    std::optional<Kind> kind;
    if (equalsIgnoringCase(host, "drive")) kind = Kind::drive;
    if (equalsIgnoringCase(host, "benchmark")) kind = Kind::benchmark;
    if (!kind) return std::nullopt;

    std::optional<std::string> id;
    bool idSeen = false;
    if (hasQuery) {
        std::size_t start = 0;
        // A start equal to the size still gives one last, empty item. With "id=a&x" the items end
        // at 4 and 6, and start becomes 7, which ends the loop.
        while (start <= query.size()) {
            const auto end = std::min(query.find('&', start), query.size());
            const std::string_view item = query.substr(start, end - start);
            start = end + 1;
            const auto equals = item.find('=');
            const auto name = percentDecoded(item.substr(0, equals));
            // Decoding comes before the name is compared, so "%69d" is "id", and a bad escape
            // refuses the link even in an item that would be skipped.
            if (!name) return std::nullopt;
            const std::string_view rawValue =
                equals == std::string_view::npos ? std::string_view() : item.substr(equals + 1);
            const auto value = percentDecoded(rawValue);
            if (!value) return std::nullopt;
            // The first id counts, even when empty; later ones are skipped.
            if (*name != "id" || idSeen) continue;
            idSeen = true;
            if (value->size() > maxIdBytes || !isPlainText(*value)) return std::nullopt;
            if (!value->empty()) id = *value;
        }
    }
    AppLink link;
    // Without an id a benchmark link becomes a drive link, so a parsed benchmark link has an id.
    link.kind = *kind == Kind::benchmark && !id ? Kind::drive : *kind;
    link.id = std::move(id);
    return link;
}

std::string AppLink::text() const
{
    std::string link = std::string(scheme) + "://" + (kind == Kind::drive ? "drive" : "benchmark");
    if (!id) return link;
    static constexpr char digits[] = "0123456789ABCDEF";
    link += "?id=";
    for (char c : *id) {
        // The unsigned byte keeps both digit indexes within 0 to 15; a negative char would shift
        // to a negative one. Characters such as "&" and "%" are escaped, so parse does not split
        // the id at them: "a&b" gives "a%26b".
        const auto byte = static_cast<unsigned char>(c);
        if (isAsciiAlphanumeric(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            link.push_back(c);
        } else {
            link.push_back('%');
            link.push_back(digits[byte >> 4]);
            link.push_back(digits[byte & 0x0f]);
        }
    }
    return link;
}

} // namespace Pelloran
