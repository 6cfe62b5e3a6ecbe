/*
 * Checks the small parsers behind the scan film's command line and usage file, and the JSON text
 * written about a finished film. Values that do not parse come back as nullopt instead of an
 * error, and for a usage file nullopt and an empty list mean different things. The film's
 * information is compared as one whole string, so key order, number form and left-out fields are
 * all part of what is fixed here.
 */
#include "Pelloran/rules/scanfilmmodel/ScanFilmArguments.h"
#include "Pelloran/rules/scanfilmmodel/ScanFilmInfo.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace Pelloran;
using namespace Pelloran::ScanFilmArguments;

TEST(ScanFilmArguments, FlagValues)
{
    const std::vector<std::string> arguments{"pelloran", "--plan", "a.json", "--plan", "b.json", "--only", "--frames"};
    EXPECT_EQ(flagValue("--plan", arguments), "a.json") << "the first occurrence counts";
    EXPECT_EQ(flagValue("--only", arguments), "--frames") << "the next argument, even a flag";
    EXPECT_EQ(flagValue("--frames", arguments), std::nullopt) << "last";
    // Names are matched whole, so a prefix of a flag finds nothing.
    EXPECT_EQ(flagValue("--pla", arguments), std::nullopt);
    // Empty names between commas are dropped, but blanks are kept as part of a name.
    EXPECT_EQ(takeNames("globe,,card"), (std::set<std::string>{"globe", "card"}));
    EXPECT_EQ(takeNames(" globe"), (std::set<std::string>{" globe"}));
    EXPECT_TRUE(takeNames(",").empty());
}

TEST(ScanFilmArguments, FrameRanges)
{
    struct Case {
        const char* value;
        std::optional<FrameRange> range;
    };
    // The value must give exactly two whole numbers, the first no greater than the second. Empty
    // pieces between dashes are skipped, so "5--9" is 5 to 9 and not 5 to minus 9, while "1-2-3"
    // has a piece too many.
    const std::vector<Case> cases{
        {"120-240", FrameRange{120, 240}}, {"10-10", FrameRange{10, 10}}, {"+3-+4", FrameRange{3, 4}},
        {"5--9", FrameRange{5, 9}},        {"240-120", std::nullopt},     {"120", std::nullopt},
        {"x-240", std::nullopt},           {"1-2-3", std::nullopt},       {"", std::nullopt},
        {"1.5-3", std::nullopt},           {"99999999999999999999-1", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseFrameRange(c.value), c.range) << c.value;
}

TEST(ScanFilmArguments, UsageSamples)
{
    struct Case {
        const char* line;
        std::optional<UsageSample> sample;
    };
    // Blanks and tabs around a number are ignored, and so are fields after the second. The share
    // may have a fraction or an exponent; the memory must be a whole number that is not negative.
    // A carriage return is not trimmed and spoils the number before it.
    const std::vector<Case> cases{
        {" 12.5 ,\t104857600 ", UsageSample{12.5, 104857600}},
        {"3,+7,extra", UsageSample{3, 7}},
        {"1e1,5", UsageSample{10, 5}},
        {"# 1,2", std::nullopt},
        {"12.5", std::nullopt},
        {"12.5,-1", std::nullopt},
        {"12,5\r", std::nullopt},
        {"1,2x", std::nullopt},
        {"1x,2", std::nullopt},
        {",,", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(usageSample(c.line), c.sample) << c.line;

    TestSupport::TemporaryFolder folder;
    const auto file = folder.path() / "usage.csv";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read. Comment, blank and bad lines are skipped without losing the others.
    std::ofstream(file) << "# cpu, memory\n1,100\n\nbad\n2.5, 200\n";
    EXPECT_EQ(readUsageSamples(file), (std::vector<UsageSample>{{1, 100}, {2.5, 200}}));
    std::ofstream(folder.path() / "windows.csv") << "1,100\r\n2,200\r\n";
    // An empty list, not nullopt: the file was read, but its line endings leave no line that
    // parses.
    EXPECT_EQ(readUsageSamples(folder.path() / "windows.csv"), std::vector<UsageSample>{});
    // The byte 0xFF cannot occur in UTF-8, and it refuses the whole file, the good first line
    // included.
    std::ofstream(folder.path() / "latin1.csv") << "1,100\n\xff\n";
    EXPECT_EQ(readUsageSamples(folder.path() / "latin1.csv"), std::nullopt);
    EXPECT_EQ(readUsageSamples(folder.path() / "missing.csv"), std::nullopt);
    EXPECT_EQ(besidePlan("/films/plan.json", "usage.csv"), std::filesystem::path("/films/usage.csv"));
    EXPECT_EQ(besidePlan("/films/plan.json", "/abs/u.csv"), std::filesystem::path("/abs/u.csv"));
}

TEST(ScanFilmInfo, WholeNumbersHaveNoFractionAndKeysAreSorted)
{
    ScanFilmInfo info;
    info.fps = 60;
    info.size = 330;
    info.reads = 976773;
    info.totalBytes = 512110190592;
    // Leaves the optional fields unset: their keys are missing from the output, while reads and
    // pct, which are plain numbers, appear as 0.
    ScanFilmFrame bare;
    bare.f = 3;
    bare.t = 0.05;
    ScanFilmFrame full;
    full.f = 4;
    full.t = 63;
    full.reads = 10;
    full.pct = 1;
    full.dock = "1-clean";
    full.head = std::vector<double>{0.5, 0.25};
    full.problems = std::vector<std::vector<double>>{{63, 2, 0.1234, 1}};
    full.landed = 2;
    info.frames = {bare, full};
    info.takes.push_back(ScanFilmTakeInfo{"intro", "globe", 0, 5, 2, 1, std::nullopt, std::nullopt,
                                          std::vector<std::int64_t>{660, 660}, std::nullopt});
    // Keys are in alphabetical order at every level, and the empty tooltips are still written as
    // an object.
    EXPECT_EQ(info.encoded(),
              R"({"fps":60,"frames":[{"f":3,"pct":0,"reads":0,"t":0.05},)"
              R"({"dock":"1-clean","f":4,"head":[0.5,0.25],"landed":2,"pct":1,"problems":[[63,2,0.1234,1]],"reads":10,"t":63}],)"
              R"("reads":976773,"size":330,"takes":[{"from":0,"kind":"globe","name":"intro","pixels":[660,660],"scale":2,"step":1,"to":5}],)"
              R"("tooltips":{},"totalBytes":512110190592})");
    EXPECT_EQ(filmNumber(2.5).dump(), "2.5");
    // Minus zero loses its sign, and a whole number too large for an integer keeps its exponent
    // form.
    EXPECT_EQ(filmNumber(-0.0).dump(), "0");
    EXPECT_EQ(filmNumber(1e300).dump(), "1e+300");
    // 0.12345 lies halfway between two values of four decimals; halves go away from zero, so the
    // negative one mirrors it.
    EXPECT_EQ(roundedToFour(0.12345), 0.1235);
    EXPECT_EQ(roundedToFour(-0.12345), -0.1235);
}
