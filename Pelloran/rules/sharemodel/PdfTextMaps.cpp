#include "Pelloran/rules/sharemodel/PdfTextMaps.h"

#include "Pelloran/rules/sharemodel/PdfFile.h"
#include "Pelloran/rules/sharemodel/PdfGlyphPlacements.h"
#include "Pelloran/rules/sharemodel/ToUnicodeMap.h"

#include <unicode/uchar.h>

#include <cmath>
#include <map>

namespace Pelloran::PdfTextMaps {

namespace {

// How far a shown glyph may lie from the drawn one it is: the two places are
// worked out from the same advances, one of them through the page's matrices.
constexpr double samePlace = 0.05;

// A page's height, from its media box (inherited boxes are not looked up:
// every page of the documents read here holds its own).
std::optional<double> heightOf(const PdfFile& file, std::int64_t page)
{
    const auto object = file.object(page);
    const PdfValue* box = object ? object->find("MediaBox") : nullptr;
    const auto values = box ? file.resolved(*box) : std::nullopt;
    if (!values || !values->is(PdfValue::Kind::array) || values->items.size() != 4) return std::nullopt;
    for (const auto& item : values->items) {
        if (!item.is(PdfValue::Kind::number)) return std::nullopt;
    }
    return values->items[3].number;
}

// The drawn glyphs of one page, by the point cell their origin falls in.
class PageGlyphs {
public:
    void add(const DrawnGlyph& glyph) { cells_[cellOf(glyph.x, glyph.y)].push_back(&glyph); }

    // The drawn glyph nearest the place that the font names by the code
    // point, when one lies there.
    const DrawnGlyph* at(double x, double y, char16_t fontCode) const
    {
        const auto [column, row] = cellOf(x, y);
        const DrawnGlyph* nearest = nullptr;
        double best = samePlace;
        for (long dx = -1; dx <= 1; ++dx) {
            for (long dy = -1; dy <= 1; ++dy) {
                const auto found = cells_.find({column + dx, row + dy});
                if (found == cells_.end()) continue;
                for (const DrawnGlyph* glyph : found->second) {
                    const double distance = std::max(std::abs(glyph->x - x), std::abs(glyph->y - y));
                    if (glyph->fontCode == fontCode && distance <= best && (!nearest || distance < best)) {
                        best = distance;
                        nearest = glyph;
                    }
                }
            }
        }
        return nearest;
    }

private:
    static std::pair<long, long> cellOf(double x, double y)
    {
        return {static_cast<long>(std::floor(x)), static_cast<long>(std::floor(y))};
    }
    std::map<std::pair<long, long>, std::vector<const DrawnGlyph*>> cells_;
};

// The text a glyph was drawn for most; on a tie the one its font's map
// already gives it, else the first in order.
std::u16string chosen(const std::map<std::u16string, int>& votes, const std::u16string* current)
{
    int most = 0;
    for (const auto& [text, count] : votes) most = std::max(most, count);
    if (current && votes.contains(*current) && votes.at(*current) == most) return *current;
    for (const auto& [text, count] : votes) {
        if (count == most) return text;
    }
    return {};
}

} // namespace

std::string corrected(std::string pdf, const std::vector<DrawnGlyph>& drawn)
{
    const auto file = PdfFile::read(pdf);
    if (!file) return pdf;
    const auto pages = file->pages();
    std::vector<PageGlyphs> byPage(pages.size());
    for (const DrawnGlyph& glyph : drawn) {
        if (glyph.page < byPage.size()) byPage[glyph.page].add(glyph);
    }

    // Each font's map as the writer made it, and where it is kept.
    struct Font {
        std::int64_t stream = 0;
        ToUnicodeMap written;
    };
    std::map<std::int64_t, std::optional<Font>> fonts;
    const auto fontOf = [&](std::int64_t number) -> const std::optional<Font>& {
        const auto found = fonts.find(number);
        if (found != fonts.end()) return found->second;
        std::optional<Font> font;
        const auto dictionary = file->object(number);
        const PdfValue* reference = dictionary ? dictionary->find("ToUnicode") : nullptr;
        const auto stream = reference ? reference->objectNumber() : std::nullopt;
        const auto data = stream ? file->streamData(*stream) : std::nullopt;
        if (data) font = Font{*stream, ToUnicodeMap::read(*data)};
        return fonts.emplace(number, std::move(font)).first->second;
    };

    // For each font, each glyph code's texts and how often it was drawn for each.
    std::map<std::int64_t, std::map<std::uint16_t, std::map<std::u16string, int>>> votes;
    for (std::size_t index = 0; index < pages.size(); ++index) {
        const auto height = heightOf(*file, pages[index]);
        if (!height) continue;
        for (const PdfGlyphPlacement& shown : PdfGlyphPlacements::ofPage(*file, pages[index])) {
            const auto& font = fontOf(shown.font);
            if (!font) continue;
            const auto named = font->written.texts.find(shown.code);
            const char16_t fontCode = named == font->written.texts.end() || named->second.empty() ? 0 : named->second.front();
            if (const DrawnGlyph* glyph = byPage[index].at(shown.x, *height - shown.y, fontCode)) {
                ++votes[shown.font][shown.code][glyph->text];
            }
        }
    }

    std::map<std::int64_t, std::string> streams;
    for (const auto& [number, codes] : votes) {
        const auto& font = fontOf(number);
        ToUnicodeMap map = font->written;
        for (const auto& [code, texts] : codes) {
            const auto current = map.texts.find(code);
            // A ligature's text is its letters in the order they are read (lam, then alef).
            map.texts[code] = chosen(texts, current == map.texts.end() ? nullptr : &current->second);
        }
        streams[font->stream] = map.written();
    }
    if (streams.empty()) return pdf;
    return file->withStreams(streams);
}

} // namespace Pelloran::PdfTextMaps
