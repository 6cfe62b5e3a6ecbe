/*
 * Turns hexadecimal text into bytes, either from a string or from a file. The file loader adds the
 * file's name to each error, so a message from the parser can be traced to its source. Text with
 * only spacing and comments gives an empty page, not an error.
 */
#include "Platform/smart/HexPage.h"

#include "Support/JsonFile.h"

#include <optional>

namespace Platform::HexPage {

namespace {

std::optional<std::uint8_t> digit(char c)
{
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    return std::nullopt;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

} // namespace

Support::Result<std::vector<std::uint8_t>, std::string> parse(std::string_view text)
{
    std::vector<std::uint8_t> bytes;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (isSpace(c)) {
            ++i;
        } else if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else {
            // Both digits must be adjacent: "a3" gives 10 × 16 + 3 = 163, while "a 3" or a lone
            // digit at the end fails. The reported position counts from 1.
            const auto high = digit(c);
            const auto low = i + 1 < text.size() ? digit(text[i + 1]) : std::nullopt;
            if (!high || !low) {
                return Support::failure("not a pair of hex digits at character " + std::to_string(i + 1));
            }
            // Tested before the append, so a page of exactly `maxBytes` is accepted and the next
            // pair fails.
            if (bytes.size() >= maxBytes) {
                return Support::failure("the page is longer than " + std::to_string(maxBytes) + " bytes");
            }
            bytes.push_back(static_cast<std::uint8_t>(*high << 4 | *low));
            i += 2;
        }
    }
    return bytes;
}

Support::Result<std::vector<std::uint8_t>, std::string> load(const std::filesystem::path& file)
{
    // Hex text, comments and spacing take at most a few characters per byte.
    auto text = Support::JsonFile::readBytes(file, maxBytes * 8);
    if (!text.ok()) return Support::failure("cannot read " + file.string() + ": " + text.error());
    // A missing file arrives as a successful but empty result, hence the second test and the
    // double dereference below.
    if (!text.value()) return Support::failure(file.string() + " does not exist");
    auto page = parse(**text);
    if (!page.ok()) return Support::failure(file.string() + ": " + page.error());
    return page;
}

} // namespace Platform::HexPage
