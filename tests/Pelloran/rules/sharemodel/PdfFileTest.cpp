#include "Pelloran/rules/sharemodel/PdfFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace Pelloran;

namespace {

// A one-page file laid out as a PDF writer lays it out, its table pointing
// at each object; `generation` and `size` are written as given.
std::string onePageFile(const std::string& generation = "00000", const std::string& size = "4")
{
    const std::vector<std::string> objects = {
        "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n",
        "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n",
        "3 0 obj\n<< /Type /Page /Parent 2 0 R >>\nendobj\n",
    };
    std::string file = "%PDF-1.4\n";
    std::string table = "xref\n0 4\n0000000000 65535 f \n";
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
