/*
 * Pins down the stored JSON form of write buckets and what happens to a file that cannot be read
 * in full. The first tests work on text alone: encode gives the compact form, and decode either
 * returns all buckets or names a problem. The later ones go through save and load in a temporary
 * folder, where load moves a file it cannot fully read aside before the next save puts a new one
 * in its place. Decode refuses a text for one bad bucket, while load and salvage can keep the good
 * ones.
 */
#include "DriveKit/writes/WriteBucketsFile.h"

#include "Support/Logger.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

using namespace DriveKit;
using namespace std::chrono_literals;
using Bucket = WriteHistory::Bucket;
using Problem = WriteBucketsFile::Problem;
namespace fs = std::filesystem;

namespace {

// A whole second, so buckets that start here or whole seconds away come back from the file
// unchanged.
const Support::Date t0 = Support::dateFromUnixSeconds(1'700'000'000);

std::string encoded(const std::vector<Bucket>& buckets)
{
    auto bytes = WriteBucketsFile::encode(buckets);
    // Throwing ends the test with the error's description, so callers can use the text without
    // checking a result.
    if (!bytes.ok()) throw std::runtime_error(bytes.error().description);
    return bytes.value();
}

} // namespace

TEST(WriteBucketsFile, WritesOwnersOnceAndPairsInKeyOrder)
{
    EXPECT_EQ(nlohmann::json::parse(encoded({})), nlohmann::json::parse(R"({"v":1,"owners":[],"buckets":[]})"));
    EXPECT_TRUE(WriteBucketsFile::decode(encoded({})).value().empty());

    // The last bucket starts a day before the first, which shows below that neither writing nor
    // reading sorts.
    const std::vector<Bucket> buckets{
        {t0, {{"web", 3}, {"tool:/usr/local/bin/x", 2}, {"system", 1}}},
        {t0 + 600s, {{"app:/Applications/Safari.app", 10}, {"web", 4}}},
        {t0 + 1200s, {}},
        {t0 - 86400s, {{"app:/Applications/Safari.app", 5}}},
    };
    const std::string text = encoded(buckets);
    EXPECT_EQ(text.find(' '), std::string::npos) << "no whitespace";
    EXPECT_NE(text.find(R"("tool:/usr/local/bin/x")"), std::string::npos) << "plain slashes";
    const auto document = nlohmann::json::parse(text);
    EXPECT_EQ(document["v"], 1);
    // Owners are numbered at their first use, going through the buckets in turn and through each
    // bucket's keys in order. The first bucket gives system 0, tool 1 and web 2; the second adds
    // the app as 3 and reuses 2 for web, hence its pairs 3,10 and 2,4.
    EXPECT_EQ(document["owners"], nlohmann::json::parse(R"(["system","tool:/usr/local/bin/x","web","app:/Applications/Safari.app"])"));
    EXPECT_EQ(document["buckets"], nlohmann::json::parse(R"([
        {"t":1700000000,"b":[0,1,1,2,2,3]},
        {"t":1700000600,"b":[3,10,2,4]},
        {"t":1700001200,"b":[]},
        {"t":1699913600,"b":[3,5]}])"));
    EXPECT_EQ(WriteBucketsFile::decode(text).value(), buckets) << "document order, not sorted";
}

TEST(WriteBucketsFile, RoundsStartsToWholeSecondsHalfAwayFromZero)
{
    struct Case {
        Support::Date::duration offset;
        std::int64_t t;
    };
    // 499,999,999 ns guards against rounding twice: at this size a double cannot tell it from half
    // a second and would round up. Half a second before t0 is 1,699,999,999.5, which goes up to
    // 1,700,000,000.
    const Case cases[] = {{500ms, 1'700'000'001}, {400ms, 1'700'000'000}, {499'999'999ns, 1'700'000'000}, {-500ms, 1'700'000'000}, {-600ms, 1'699'999'999}};
    for (const auto& c : cases) {
        EXPECT_EQ(nlohmann::json::parse(encoded({{t0 + c.offset, {}}}))["buckets"][0]["t"], c.t);
    }
    // -1.5 seconds must give -2. Adding a half and rounding down would give -1, so this is where
    // the two ways of rounding part.
    const auto beforeEpoch = nlohmann::json::parse(encoded({{Support::Date{} - 1500ms, {}}}));
    EXPECT_EQ(beforeEpoch["buckets"][0]["t"], -2);
}

TEST(WriteBucketsFile, FailsToWriteAKeyThatIsNotUtf8)
{
    // FF occurs nowhere in UTF-8. The failure has to come back as a result, not as an exception.
    EXPECT_FALSE(WriteBucketsFile::encode({{t0, {{"tool:/bad\xFF", 1}}}}).ok());
}

TEST(WriteBucketsFile, ReadsWhatItCanAndTellsDamagedFromNewer)
{
    const Problem damaged = Problem::damaged();
    struct Case {
        const char* name;
        const char* text;
        // Empty means that decode must succeed; the buckets are compared in that case alone.
        std::optional<Problem> problem;
        std::vector<Bucket> buckets;
    };
    // Pairs that lead to the same owner add up, whether the index repeats (10 + 5 = 15) or the
    // owner is listed twice (1 + 2 = 3), and sums wrap: 2^64 - 1 plus 2 gives 1. A higher version
    // counts as newer if owners and buckets are still there; without them the text is damaged.
    // Versions below 1 are read like version 1.
    const Case cases[] = {
        {"repeated index", R"({"v":1,"owners":["web"],"buckets":[{"t":1700000000,"b":[0,10,0,5]}]})", std::nullopt,
         {{t0, {{"web", 15}}}}},
        {"repeated owner", R"({"owners":["web","web"],"buckets":[{"b":[0,1,1,2],"t":1700000000}],"v":1,"x":true})",
         std::nullopt, {{t0, {{"web", 3}}}}},
        {"sum wraps", R"({"v":1,"owners":["web"],"buckets":[{"t":1700000000,"b":[0,18446744073709551615,0,2]}]})",
         std::nullopt, {{t0, {{"web", 1}}}}},
        {"version 0 and unsorted starts", R"({"v":0,"owners":["web"],"buckets":[{"t":1700000600,"b":[0,1]},{"t":1700000000,"b":[]}]})",
         std::nullopt, {{t0 + 600s, {{"web", 1}}}, {t0, {}}}},
        {"negative version", R"({"v":-3,"owners":[],"buckets":[]})", std::nullopt, {}},
        {"integral float", R"({"v":1.0,"owners":["web"],"buckets":[{"t":1700000000.0,"b":[0,2.0]}]})", std::nullopt,
         {{t0, {{"web", 2}}}}},
        {"newer version", R"({"v":2,"owners":[],"buckets":[]})", Problem::newer(2), {}},
        {"much newer version", R"({"v":9223372036854775807,"owners":[],"buckets":[]})",
         Problem::newer(9'223'372'036'854'775'807), {}},
        {"newer version of another layout", R"({"v":2,"slots":[]})", damaged, {}},
        {"owners missing", R"({"v":1,"buckets":[]})", damaged, {}},
        {"buckets missing", R"({"v":1,"owners":[]})", damaged, {}},
        {"version missing", R"({"owners":[],"buckets":[]})", damaged, {}},
        {"version text", R"({"v":"1","owners":[],"buckets":[]})", damaged, {}},
        {"version beyond 64 bits", R"({"v":9223372036854775808,"owners":[],"buckets":[]})", damaged, {}},
        {"owner not text", R"({"v":1,"owners":[1],"buckets":[]})", damaged, {}},
        {"odd pairs", R"({"v":1,"owners":["web"],"buckets":[{"t":1,"b":[0,1,0]}]})", damaged, {}},
        {"index equal to owner count", R"({"v":1,"owners":["web"],"buckets":[{"t":1,"b":[1,1]}]})", damaged, {}},
        {"index without owners", R"({"v":1,"owners":[],"buckets":[{"t":1,"b":[0,1]}]})", damaged, {}},
        {"negative bytes", R"({"v":1,"owners":["web"],"buckets":[{"t":1,"b":[0,-1]}]})", damaged, {}},
        {"fractional bytes", R"({"v":1,"owners":["web"],"buckets":[{"t":1,"b":[0,1.5]}]})", damaged, {}},
        {"bytes beyond 64 bits", R"({"v":1,"owners":["web"],"buckets":[{"t":1,"b":[0,18446744073709551616]}]})", damaged, {}},
        {"start missing", R"({"v":1,"owners":[],"buckets":[{"b":[]}]})", damaged, {}},
        {"start text", R"({"v":1,"owners":[],"buckets":[{"t":"now","b":[]}]})", damaged, {}},
        {"start beyond a date", R"({"v":1,"owners":[],"buckets":[{"t":9223372036854775807,"b":[]}]})", damaged, {}},
        {"bucket not an object", R"({"v":1,"owners":[],"buckets":[[]]})", damaged, {}},
        {"one bad bucket spoils the read", R"({"v":1,"owners":["web"],"buckets":[{"t":1,"b":[0,1]},{"t":2,"b":[5,1]}]})",
         damaged, {}},
        {"not JSON", "{\"v\":1,", damaged, {}},
        {"empty", "", damaged, {}},
        {"a list", "[]", damaged, {}},
    };
    for (const auto& c : cases) {
        const auto decoded = WriteBucketsFile::decode(std::string_view(c.text));
        if (c.problem) {
            // The assertion leaves the test here, so error() is not called on a result that holds
            // buckets.
            ASSERT_FALSE(decoded.ok()) << c.name;
            EXPECT_EQ(decoded.error(), *c.problem) << c.name;
        } else {
            ASSERT_TRUE(decoded.ok()) << c.name;
            EXPECT_EQ(decoded.value(), c.buckets) << c.name;
        }
    }
}

TEST(WriteBucketsFile, StoredFileIsNeverWrittenOverWhenItCannotBeRead)
{
    TestSupport::TemporaryFolder folder;
    const fs::path file = folder / "writes-days.json";
    const auto now = Support::dateFromUnixSeconds(1'800'000'000);

    // A missing file is an ordinary empty history: no problem is reported and saving may go ahead.
    auto missing = WriteBucketsFile::load(file, now);
    EXPECT_TRUE(missing.buckets.empty());
    EXPECT_FALSE(missing.problem.has_value());
    EXPECT_TRUE(missing.safeToWrite);

    const std::vector<Bucket> buckets{{t0, {{"web", 3}}}};
    ASSERT_TRUE(WriteBucketsFile::save(file, buckets).ok());
    // Just the owner may read and write: the comparison is for equality, so any further permission
    // for group or others fails it.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(WriteBucketsFile::load(file, now).buckets, buckets);

    struct Case {
        const char* name;
        std::string text;
        Problem problem;
    };
    // The newer text holds a bucket that version 1 could read, yet nothing is taken from it. In
    // the damaged one the single bucket points at owner 4 of a list of one, so nothing is left to
    // keep.
    const Case cases[] = {
        {"newer", R"({"v":3,"owners":["web"],"buckets":[{"t":1,"b":[0,1]}],"more":"things"})", Problem::newer(3)},
        {"damaged", R"({"v":1,"owners":["web"],"buckets":[{"t":1,"b":[4,1]}]})", Problem::damaged()},
        {"not JSON", "\x01\x02 garbage", Problem::damaged()},
    };
    for (const auto& c : cases) {
        // Replaces the good file that the save before this left behind, so each case starts from
        // an unreadable one.
        TestSupport::writeFile(file, c.text);
        Support::ScopedMemoryLog log;
        const auto loaded = WriteBucketsFile::load(file, now);
        EXPECT_TRUE(loaded.buckets.empty()) << c.name;
        ASSERT_TRUE(loaded.problem.has_value()) << c.name;
        EXPECT_EQ(*loaded.problem, c.problem) << c.name;
        // Writing is allowed again because the unreadable file no longer lies at this path.
        EXPECT_TRUE(loaded.safeToWrite) << c.name;
        ASSERT_FALSE(loaded.setAsidePath.empty()) << c.name;
        EXPECT_EQ(TestSupport::readFile(loaded.setAsidePath), c.text) << c.name << ": moved aside, its bytes untouched";
        EXPECT_TRUE(log.sink().contains("writes-days.json")) << c.name;

        // The next save makes a new file; the one set aside stays as it was.
        ASSERT_TRUE(WriteBucketsFile::save(file, buckets).ok());
        EXPECT_EQ(TestSupport::readFile(loaded.setAsidePath), c.text) << c.name;
        EXPECT_EQ(WriteBucketsFile::load(file, now).buckets, buckets) << c.name;
        // Clears the folder for the next case, which must set its own file aside.
        fs::remove(loaded.setAsidePath);
    }
}

TEST(WriteBucketsFile, AFileWithSomeUnreadableBucketsKeepsTheOthersAndIsMovedAside)
{
    TestSupport::TemporaryFolder folder;
    const fs::path file = folder / "writes-slots.json";
    const auto now = Support::dateFromUnixSeconds(1'800'000'000);
    // Good buckets around every kind of bad one: not an object, an odd pair
    // list, an owner out of range, an owner that is not text, a start no date holds.
    const std::string text =
        R"({"v":1,"owners":["web",7,"system"],"buckets":[)"
        R"({"t":1700000000,"b":[0,5]},"x",{"t":1700000600,"b":[0]},{"t":1700001200,"b":[9,1]},)"
        R"({"t":1700001800,"b":[1,1]},{"t":9223372036854775807,"b":[]},{"t":1700002400,"b":[2,7,0,1]}]})";
    TestSupport::writeFile(file, text);

    Support::ScopedMemoryLog log;
    const auto loaded = WriteBucketsFile::load(file, now);
    // The owner 7 is not text but keeps its place in the list, so index 2 still means system.
    // Closing that gap would credit the last bucket's 7 bytes to the wrong owner.
    const std::vector<Bucket> kept{{t0, {{"web", 5}}}, {t0 + 2400s, {{"system", 7}, {"web", 1}}}};
    EXPECT_EQ(loaded.buckets, kept);
    // The five are the text "x", the odd pair list, the index 9, the index of the owner that is
    // not text, and the start beyond any date.
    EXPECT_EQ(loaded.dropped, 5u);
    ASSERT_TRUE(loaded.problem.has_value());
    // A partial read still reports a problem, so a caller cannot take the kept buckets for the
    // whole history.
    EXPECT_EQ(*loaded.problem, Problem::damaged());
    ASSERT_FALSE(loaded.setAsidePath.empty()) << "the next save would drop what could not be read";
    EXPECT_EQ(TestSupport::readFile(loaded.setAsidePath), text);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(loaded.safeToWrite);

    // A file of another layout, or of a newer version, keeps nothing.
    EXPECT_FALSE(WriteBucketsFile::salvage(nlohmann::json::parse(R"({"v":1,"owners":{},"buckets":[]})")).ok());
    // The version decides before the buckets do: the 7 is no bucket, but the answer is newer and
    // not damaged.
    const auto newer = WriteBucketsFile::salvage(nlohmann::json::parse(R"({"v":2,"owners":[],"buckets":[7]})"));
    ASSERT_FALSE(newer.ok());
    EXPECT_EQ(newer.error(), Problem::newer(2));
}

TEST(WriteBucketsFile, AFileThatCannotBeReadIsMovedAsideNotTakenForAnEmptyHistory)
{
    // Permissions do not stop root from reading, so the case could not arise.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
    TestSupport::TemporaryFolder folder;
    const fs::path file = folder / "writes-days.json";
    // The content is valid, so the refused read is the one reason for moving the file.
    TestSupport::writeFile(file, encoded({{t0, {{"web", 3}}}}));
    fs::permissions(file, fs::perms::none);
    const auto loaded = WriteBucketsFile::load(file, Support::dateFromUnixSeconds(1'800'000'000));
    EXPECT_TRUE(loaded.buckets.empty());
    ASSERT_FALSE(loaded.setAsidePath.empty());
    EXPECT_FALSE(fs::exists(file)) << "so the next save cannot write over it";
    // The file moved with its permissions, so the test must give itself the right to read before
    // it can check that the bucket is still there.
    fs::permissions(loaded.setAsidePath, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(WriteBucketsFile::decode(TestSupport::readFile(loaded.setAsidePath)).value().size(), 1u);
}
