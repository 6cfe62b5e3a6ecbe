/*
 * Judges whether a run may use updates by applying the rules in a fixed order and returning the
 * first that fails. The kind of run comes first, then the feed, the key and the installer switch
 * from the information dictionary. Two strict parsers support this: one extracts the host of an
 * https link, the other decodes base64 so that the key's length can be checked. Nothing here keeps
 * state or touches the network.
 */
#include "Pelloran/state/shell/UpdateRules.h"

#include <algorithm>

namespace Pelloran::UpdateRules {

namespace {

int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool isSchemeLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
}

} // namespace

std::string_view name(Off reason)
{
    switch (reason) {
    case Off::notAnAppRun: return "notAnAppRun";
    case Off::noFeed: return "noFeed";
    case Off::insecureFeed: return "insecureFeed";
    case Off::noPublicKey: return "noPublicKey";
    case Off::badPublicKey: return "badPublicKey";
    case Off::noInstallerService: return "noInstallerService";
    }
    // Reached only by a value outside the enumeration; the switch has no default, so compilers can
    // warn when a new case lacks a name.
    return "noFeed";
}

std::optional<std::vector<std::uint8_t>> base64Decoded(std::string_view text)
{
    // Unpadded text is refused here. Empty text passes and decodes to an empty vector, not to a
    // failure.
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t block = 0; block < text.size(); block += 4) {
        const bool last = block + 4 == text.size();
        int values[4];
        int padding = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text[block + static_cast<std::size_t>(i)];
            // Padding counts only in the last two places of the final block; anywhere else "="
            // falls through to base64Value, which rejects it.
            if (c == '=' && last && i >= 2) {
                values[i] = 0;
                ++padding;
                continue;
            }
            if (padding > 0) return std::nullopt; // data after padding
            values[i] = base64Value(c);
            if (values[i] < 0) return std::nullopt;
        }
        // Four 6-bit values form 24 bits, which split into three bytes: "TWFu" is 19, 22, 5, 46
        // and gives 0x4D, 0x61, 0x6E. Each "=" takes one byte off the end, so "TWE=" gives just
        // the first two.
        const std::uint32_t group = (static_cast<std::uint32_t>(values[0]) << 18) |
                                    (static_cast<std::uint32_t>(values[1]) << 12) |
                                    (static_cast<std::uint32_t>(values[2]) << 6) | static_cast<std::uint32_t>(values[3]);
        bytes.push_back(static_cast<std::uint8_t>(group >> 16));
        if (padding < 2) bytes.push_back(static_cast<std::uint8_t>(group >> 8));
        if (padding < 1) bytes.push_back(static_cast<std::uint8_t>(group));
    }
    return bytes;
}

std::optional<std::string> secureFeedHost(std::string_view link)
{
    const auto colon = link.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    const auto scheme = link.substr(0, colon);
    // The comparison is case-sensitive: "HTTPS" is refused.
    if (!std::all_of(scheme.begin(), scheme.end(), isSchemeLetter) || scheme != "https") return std::nullopt;
    // Spaces, control characters and non-ASCII bytes anywhere in the link rule it out, not just in
    // the host.
    if (!std::all_of(link.begin(), link.end(), [](char c) { return c > 0x20 && c < 0x7f; })) return std::nullopt;
    auto rest = link.substr(colon + 1);
    if (rest.substr(0, 2) != "//") return std::nullopt;
    rest.remove_prefix(2);
    auto authority = rest.substr(0, rest.find_first_of("/?#"));
    // User information ends at the last "@", and the port is cut off below: "user@host:8443" gives
    // "host".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        // A bracketed IPv6 host contains colons itself, so it ends at the bracket, which stays
        // part of the result.
        host = host.substr(0, close + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    if (host.empty()) return std::nullopt;
    return std::string(host);
}

std::optional<Off> check(const nlohmann::json& info, const RunFacts& facts)
{
    if (facts.underTests || facts.renderLaunch || facts.scanDemo || facts.anotherInstance) return Off::notAnAppRun;
    // A missing key and a dictionary that is not an object both give null, so each rule below
    // needs a single test for absence.
    const auto entry = [&info](const char* key) -> const nlohmann::json* {
        if (!info.is_object()) return nullptr;
        const auto found = info.find(key);
        return found == info.end() ? nullptr : &*found;
    };
    const auto* feed = entry(feedKey);
    if (!feed || !feed->is_string() || feed->get_ref<const std::string&>().empty()) return Off::noFeed;
    if (!secureFeedHost(feed->get_ref<const std::string&>())) return Off::insecureFeed;
    const auto* key = entry(publicKeyKey);
    if (!key || !key->is_string() || key->get_ref<const std::string&>().empty()) return Off::noPublicKey;
    const auto decoded = base64Decoded(key->get_ref<const std::string&>());
    // 32 bytes take 44 characters: 11 blocks make 33 bytes, less one for the single "=".
    if (!decoded || decoded->size() != 32) return Off::badPublicKey;
    const auto* installer = entry(installerServiceKey);
    if (!installer || !installer->is_boolean() || !installer->get<bool>()) return Off::noInstallerService;
    return std::nullopt;
}

// An empty object makes check() stop at noFeed for an ordinary run.
nlohmann::json hostInfo() { return nlohmann::json::object(); }

} // namespace Pelloran::UpdateRules
