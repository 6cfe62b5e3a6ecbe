#include "Pelloran/rules/sharemodel/PdfGlyphPlacements.h"
#include "Pelloran/rules/sharemodel/ToUnicodeMap.h"

#include <gtest/gtest.h>

using namespace Pelloran;

// A font's map as Qt's PDF writer writes it (ranges of one text counting up,
// ranges of listed texts, single codes) reads back code by code, and is
// written again as single codes a reader reads the same.
TEST(ToUnicodeMap, ReadsTheWritersRangesAndWritesThemBack)
{
    const std::string written = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                                "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
                                "3 beginbfrange\n<0000> <0000> <0000>\n<0001> <0002> [<0031> <0034> ]\n"
                                "<0010> <0013> <0041>\nendbfrange\n"
                                "2 beginbfchar\n<0020> <06440627>\n<0021> <D83DDE00>\nendbfchar\nendcmap\n";
    const ToUnicodeMap map = ToUnicodeMap::read(written);
    const std::map<std::uint16_t, std::u16string> expected{
        {0x0000, std::u16string(1, u'\0')},
        {0x0001, u"1"},
        {0x0002, u"4"},
        {0x0010, u"A"},
        {0x0011, u"B"},
        {0x0012, u"C"},
        {0x0013, u"D"},
        {0x0020, u"\u0644\u0627"},
        {0x0021, u"\U0001F600"},
    };
    EXPECT_EQ(map.texts, expected);
    EXPECT_EQ(ToUnicodeMap::read(map.written()).texts, expected);

    // A list holds at most a hundred codes.
    ToUnicodeMap many;
    for (std::uint16_t code = 1; code <= 250; ++code) many.texts[code] = std::u16string(1, static_cast<char16_t>(0x4E00 + code));
    const std::string listed = many.written();
    EXPECT_NE(listed.find("100 beginbfchar"), std::string::npos);
    EXPECT_NE(listed.find("50 beginbfchar"), std::string::npos);
    EXPECT_EQ(ToUnicodeMap::read(listed).texts, many.texts);
}

// Each glyph a page shows, placed as Qt's writer places text: the page's
// matrix and each run's own, a text matrix flipped upright, one move and one
// glyph per string. A synthesized bold face's second strokes, marked as
// standing for no text, are not listed; a string in a font the page does not
// name is not either.
TEST(PdfGlyphPlacements, PlacesEachGlyphAsTheWriterMovesIt)
{
    const std::string content = "/GSa gs /CSp cs /CSp CS\n1 0 0 -1 0 792 cm\nq q\nQ\n"
                                "q\n1 0 0 1 76.5 50 cm\nq\nBT\n/F17 12 Tf 1 0 0 -1 0 0 Tm\n"
                                "0 -11.625 Td <0001> Tj\n7.625 0 Td <0002> Tj\n"
                                "1 0 0 -1 0 0 Tm\n/Span << /ActualText <> >> BDC\n0.5 -11.625 Td <0001> Tj\nEMC\nET\nQ\nQ\n"
                                "BT\n/F99 8 Tf 1 0 0 -1 0 0 Tm\n10 10 Td <0003> Tj\nET\n"
                                "BI /W 1 /H 1 /BPC 8 /CS /G ID \x01\x02 EI\n"
                                "q 2 0 0 2 0 0 cm\nBT\n/F18 8 Tf 1 0 0 -1 0 0 Tm\n3 -4 Td <00410042> Tj\nET\nQ\n";
    const auto placements = PdfGlyphPlacements::ofContent(content, {{"F17", 17}, {"F18", 18}});
    ASSERT_EQ(placements.size(), 3u);
    EXPECT_EQ(placements[0].font, 17);
    EXPECT_EQ(placements[0].code, 0x0001);
    EXPECT_DOUBLE_EQ(placements[0].x, 76.5);
    EXPECT_DOUBLE_EQ(placements[0].y, 792 - 50 - 11.625);
    EXPECT_EQ(placements[1].code, 0x0002);
    EXPECT_DOUBLE_EQ(placements[1].x, 76.5 + 7.625);
    EXPECT_DOUBLE_EQ(placements[1].y, 792 - 50 - 11.625);
    // The string of two glyphs gives its first, under a matrix of its own.
    EXPECT_EQ(placements[2].font, 18);
    EXPECT_EQ(placements[2].code, 0x0041);
    EXPECT_DOUBLE_EQ(placements[2].x, 6);
    EXPECT_DOUBLE_EQ(placements[2].y, 792 - 8);
}
