#include "Pelloran/rules/sharemodel/PdfFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace Pelloran;

namespace {

// A file laid out as a PDF writer lays it out, objects numbered from 1, its
// table pointing at each object; `generation` and `size` are written as given.
std::string fileOf(const std::vector<std::string>& bodies, const std::string& generation, const std::string& size)
{
    std::vector<std::string> objects;
    for (std::size_t index = 0; index < bodies.size(); ++index) {
        objects.push_back(std::to_string(index + 1) + " 0 obj\n" + bodies[index] + "\nendobj\n");
    }
    std::string file = "%PDF-1.4\n";
    std::string table = "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const auto& object : objects) {
        char offset[11];
        std::snprintf(offset, sizeof offset, "%010zu", file.size());
        table += std::string(offset) + " " + generation + " n \n";
        file += object;
    }
    const auto tableAt = file.size();
    file += table + "trailer\n<< /Size " + size + " /Root 1 0 R >>\nstartxref\n" + std::to_string(tableAt) + "\n%%EOF\n";
    return file;
}

// A one-page file: the catalog, the page tree's node (its kids as given) and the page.
std::string onePageFile(const std::string& generation = "00000", const std::string& size = "4",
                        const std::string& kids = "3 0 R")
{
    return fileOf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [" + kids + "] /Count 1 >>",
                   "<< /Type /Page /Parent 2 0 R >>"},
                  generation, size);
}

} // namespace

// A saved file reads back with its pages; a table whose figures no PDF
// holds (a generation past 65535, a size past any count) is no file, and is
// refused without its figures ever being taken as numbers they cannot be.
TEST(PdfFile, ReadsATableAndRefusesFiguresNoPdfHolds)
{
    const auto good = PdfFile::read(onePageFile());
    ASSERT_TRUE(good);
    EXPECT_EQ(good->pages(), std::vector<std::int64_t>{3});

    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case refused[] = {
        {"a generation past 65535", onePageFile("3400000000")},
        {"a size past any count", onePageFile("00000", "99999999999999999999")},
        {"a size that is no whole number", onePageFile("00000", "4.5")},
        {"no table where startxref points", onePageFile().replace(onePageFile().rfind("startxref") + 10, 2, "12")},
    };
    for (const auto& test : refused) EXPECT_FALSE(PdfFile::read(test.bytes)) << test.what;
}

// A page tree is read once through, each of its objects taken once: a node
// that lists itself, a node below that lists one above, a page listed twice.
// Read as a tree, each would make the walk as long as its depth allows (or,
// listed twice at every level, longer than any wait).
TEST(PdfFile, ReadsEachObjectOfThePageTreeOnce)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"a node listing itself", onePageFile("00000", "4", "2 0 R 3 0 R")},
        {"a page listed twice", onePageFile("00000", "4", "3 0 R 3 0 R")},
        {"a node below listing the one above",
         fileOf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [4 0 R 3 0 R] /Count 1 >>",
                 "<< /Type /Page /Parent 2 0 R >>", "<< /Type /Pages /Kids [2 0 R] /Count 0 >>"},
                "00000", "5")},
    };
    for (const auto& test : cases) {
        const auto file = PdfFile::read(test.bytes);
        ASSERT_TRUE(file) << test.what;
        EXPECT_EQ(file->pages(), std::vector<std::int64_t>{3}) << test.what;
    }
}

// Arrays and dictionaries are read to a fixed depth, deeper than any of
// Pelloran's documents: one level deeper is refused as broken syntax, and a
// run of openers of any length is refused without a call for each.
TEST(PdfReader, RefusesAValueNestedPastItsDepth)
{
    struct Nesting {
        const char* open;
        const char* inside;
        const char* close;
    };
    const auto nested = [](int levels, const Nesting& kind) {
        std::string text;
        for (int level = 0; level < levels; ++level) text += kind.open;
        text += kind.inside;
        for (int level = 0; level < levels; ++level) text += kind.close;
        return text;
    };
    for (const Nesting& kind : {Nesting{"[", "", "]"}, Nesting{"<< /A ", "1", " >>"}}) {
        SCOPED_TRACE(kind.open);
        const std::string deepest = nested(PdfReader::deepestNesting, kind);
        PdfReader reader(deepest);
        ASSERT_TRUE(reader.next());
        EXPECT_TRUE(reader.atEnd());
        const std::string tooDeep = nested(PdfReader::deepestNesting + 1, kind);
        PdfReader deeper(tooDeep);
        EXPECT_FALSE(deeper.next());
        EXPECT_TRUE(deeper.atEnd()) << "the reader stands at the end";
    }
    for (const std::size_t run : {std::size_t{4'000}, std::size_t{2'000'000}}) {
        const std::string text(run, '[');
        PdfReader openers(text);
        EXPECT_FALSE(openers.next()) << run;
    }
}
