#include "Pelloran/rules/sharemodel/PdfFile.h"
#include "Pelloran/rules/sharemodel/PdfGlyphPlacements.h"
#include "Pelloran/rules/sharemodel/PdfTextMaps.h"
#include "Pelloran/rules/sharemodel/ToUnicodeMap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

// A saved PDF read back for its text: any bytes read as a file or fail
// cleanly, every page's glyphs and every font's character map are read
// without leaving the bytes, a map written out reads back as itself, and a
// file written again with a stream replaced is still a file that reads.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);

    auto map = Pelloran::ToUnicodeMap::read(bytes);
    std::erase_if(map.texts, [](const auto& entry) { return entry.second.empty(); });
    if (Pelloran::ToUnicodeMap::read(map.written()).texts != map.texts) std::abort();

    const auto file = Pelloran::PdfFile::read(bytes);
    if (!file) {
        (void)Pelloran::PdfTextMaps::corrected(bytes, {});
        return 0;
    }
    for (const auto page : file->pages()) (void)Pelloran::PdfGlyphPlacements::ofPage(*file, page);
    const auto pages = file->pages();
    if (!pages.empty()) {
        const auto again = Pelloran::PdfFile::read(file->withStreams({}));
        if (!again || again->pages() != pages) std::abort();
    }
    (void)Pelloran::PdfTextMaps::corrected(bytes, {Pelloran::DrawnGlyph{0, 0, 0, u"a", u'a'}});
    return 0;
}
