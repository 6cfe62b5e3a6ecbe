/*
 * Reads the glyph codes and texts out of a CMap's source and writes such a map back as CMap
 * source. The reader pulls values one after another from a PdfReader and picks out the two kinds
 * of list, turning strings into codes and texts with small helpers. Ranges are spread into single
 * entries in the map, so the writer needs only one kind of list.
 */
#include "Pelloran/rules/sharemodel/ToUnicodeMap.h"

#include "Pelloran/rules/sharemodel/PdfValue.h"

#include <fmt/format.h>

#include <optional>
#include <vector>

namespace Pelloran {

namespace {

// A hex string's bytes as a code: its first two bytes, big end first.
std::optional<std::uint16_t> codeOf(const std::optional<PdfValue>& value)
{
    // One byte is accepted as well as two, so <41> and <0041> are both code 0x0041. Empty and
    // longer strings give no code.
    if (!value || !value->is(PdfValue::Kind::string) || value->text.empty() || value->text.size() > 2) return std::nullopt;
    std::uint16_t code = 0;
    // Without the cast a byte from 0x80 up could be negative where char is signed, and its sign
    // bits would overwrite the high byte: 01 80 would give 0xFF80 instead of 0x0180.
    for (const char byte : value->text) code = static_cast<std::uint16_t>((code << 8) | static_cast<unsigned char>(byte));
    return code;
}

// A hex string's bytes as UTF-16 text, big end first.
std::u16string textOf(const PdfValue& value)
{
    std::u16string text;
    // An odd last byte is left out. A character beyond 16 bits stays as its two surrogate units.
    for (std::size_t index = 0; index + 1 < value.text.size(); index += 2) {
        text += static_cast<char16_t>((static_cast<unsigned char>(value.text[index]) << 8) |
                                      static_cast<unsigned char>(value.text[index + 1]));
    }
    return text;
}

bool isKeyword(const std::optional<PdfValue>& value, const char* word)
{
    // The kind is compared too, so a string that happens to spell the word does not end a list.
    return value && value->is(PdfValue::Kind::keyword) && value->text == word;
}

} // namespace

ToUnicodeMap ToUnicodeMap::read(std::string_view cmap)
{
    ToUnicodeMap map;
    PdfReader reader(cmap);
    // Values outside the lists are passed over, including the count before each list: a list runs
    // to its end keyword or to the end of the data. For a repeated code the later entry wins.
    while (auto value = reader.next(false)) {
        if (isKeyword(value, "beginbfchar")) {
            for (;;) {
                auto source = reader.next(false);
                if (!source || isKeyword(source, "endbfchar")) break;
                const auto target = reader.next(false);
                const auto code = codeOf(source);
                if (!target) break;
                // Both values have been taken by now, so an unusable pair is skipped whole and the
                // next round starts on a new pair.
                if (code && target->is(PdfValue::Kind::string)) map.texts[*code] = textOf(*target);
            }
        } else if (isKeyword(value, "beginbfrange")) {
            for (;;) {
                auto low = reader.next(false);
                if (!low || isKeyword(low, "endbfrange")) break;
                const auto high = reader.next(false);
                const auto target = reader.next(false);
                const auto from = codeOf(low);
                const auto to = codeOf(high);
                if (!target) break;
                // Skipped only after all three values are read, which keeps the following entries
                // in step.
                if (!from || !to || *to < *from) continue;
                // The counter is wider than a code on purpose: with 0xFFFF as the upper end a
                // 16-bit one would wrap to 0 and never finish.
                for (std::uint32_t code = *from; code <= *to; ++code) {
                    const std::uint32_t step = code - *from;
                    std::u16string text;
                    if (target->is(PdfValue::Kind::array)) {
                        // An array names one text for each code. <0005> <0007> with two items
                        // fills 5 and 6 and leaves 7 unlisted.
                        if (step >= target->items.size() || !target->items[step].is(PdfValue::Kind::string)) continue;
                        text = textOf(target->items[step]);
                    } else if (target->is(PdfValue::Kind::string)) {
                        // The range's texts count up in their last unit.
                        text = textOf(*target);
                        if (text.empty()) continue;
                        // <0010> <0012> <0041> gives "A", "B" and "C" for 0x10, 0x11 and 0x12.
                        // Units before the last stay the same.
                        text.back() = static_cast<char16_t>(text.back() + step);
                    } else {
                        continue;
                    }
                    map.texts[static_cast<std::uint16_t>(code)] = text;
                }
            }
        }
    }
    return map;
}

std::string ToUnicodeMap::written() const
{
    std::vector<std::string> lines;
    for (const auto& [code, text] : texts) {
        // Left out before the lines are counted, so the number in front of each list agrees with
        // its entries.
        if (text.empty()) continue;
        // Four digits make a two-byte code, as the code space range below declares: code 3 for "A"
        // is written <0003> <0041>.
        std::string line = fmt::format("<{:04X}> <", code);
        for (const char16_t unit : text) line += fmt::format("{:04X}", static_cast<unsigned>(unit));
        lines.push_back(line + ">\n");
    }
    std::string out = "/CIDInit /ProcSet findresource begin\n"
                      "12 dict begin\n"
                      "begincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n"
                      "/CMapType 2 def\n"
                      "1 begincodespacerange\n"
                      "<0000> <FFFF>\n"
                      "endcodespacerange\n";
    // A list holds at most a hundred entries.
    for (std::size_t start = 0; start < lines.size(); start += 100) {
        // 250 entries make lists of 100, 100 and 50; an empty map makes none.
        const std::size_t end = std::min(lines.size(), start + 100);
        out += fmt::format("{} beginbfchar\n", end - start);
        for (std::size_t index = start; index < end; ++index) out += lines[index];
        out += "endbfchar\n";
    }
    out += "endcmap\n"
           "CMapName currentdict /CMap defineresource pop\n"
           "end\n"
           "end\n";
    return out;
}

} // namespace Pelloran
