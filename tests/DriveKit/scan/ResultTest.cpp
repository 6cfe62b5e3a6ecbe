/*
 * Checks a scan result as a plain record: the values derived from its counters, and its way to
 * JSON and back. Derived values have to stay within bounds even for odd stored counters, such as
 * more reads done than planned. Reading is strict about required fields and types, while optional
 * fields may be missing or null. One helper fills every optional field and serves as the base for
 * both JSON tests.
 */
#include "DriveKit/scan/Result.h"

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace DriveKit::SurfaceScan;
using DriveKit::ScanMap;

TEST(ScanResult, StartsEmptyForItsMode)
{
    const Result result(Mode::full);
    EXPECT_EQ(result.mode, Mode::full);
    EXPECT_EQ(result.blockSize, 512);
    EXPECT_EQ(result.totalBlocks, 0u);
    EXPECT_EQ(result.readsPlanned, 0);
    EXPECT_EQ(result.readsDone, 0);
    EXPECT_FALSE(result.map);
    // Done equals planned here, both being zero, yet a result that planned nothing doesn't count
    // as finished.
    EXPECT_FALSE(result.finished());
    EXPECT_EQ(result.plannedBytes(), 0u);
    EXPECT_EQ(result.averageMBps(), 0.0);
    EXPECT_EQ(result.fraction(), 0.0);
    EXPECT_EQ(result.percentDone(), 0);
    EXPECT_FALSE(result.secondsLeft());
    EXPECT_EQ(result.unreadableCount(), 0);
    EXPECT_EQ(Result(Mode::quick).mode, Mode::quick);
}

TEST(ScanResult, DerivedValues)
{
    struct Case {
        const char* what;
        Result result;
        bool finished;
        std::uint64_t plannedBytes;
        std::int64_t unreadableCount;
        std::int64_t percent;
    };
    auto make = [](Mode mode, std::uint64_t blocks, std::int64_t blockSize, std::int64_t planned, std::int64_t done) {
        Result result(mode);
        result.totalBlocks = blocks;
        result.blockSize = blockSize;
        result.readsPlanned = planned;
        result.readsDone = done;
        return result;
    };
    auto withReads = [](Result result, std::int64_t chunk) {
        result.reads = Reads{true, chunk};
        return result;
    };
    // The stored addresses are all the same, because only their number matters to the count.
    auto withFailures = [](Result result, std::int64_t failed, std::size_t stored) {
        result.failedReads = failed;
        result.unreadable.assign(stored, 7);
        return result;
    };
    // Without a known read size a quick scan is reckoned at 512 KB a read: 2048 x 524288 =
    // 1073741824 bytes, but never more than the drive holds, as the second row shows. Percentages
    // round down (1 of 3 is 33) and stop at 100. The count of unreadable places is the larger of
    // the failures and the stored addresses, so 150 with 100 stored gives 150. A product too big
    // for 64 bits stays at the maximum instead of wrapping.
    const Case cases[] = {
        {"quick on 10^12 bytes, no reads", make(Mode::quick, 1'953'125'000, 512, 2048, 10), false, 1'073'741'824, 0, 0},
        {"quick on a small drive", make(Mode::quick, 200'000, 512, 2048, 2048), true, 102'400'000, 0, 100},
        {"quick with 64 KB reads", withReads(make(Mode::quick, 1'953'125'000, 512, 2048, 1024), 65536), false,
         2048u * 65536u, 0, 50},
        {"full", make(Mode::full, 976'773'168, 512, 476'940, 1), false, 500'107'862'016, 0, 0},
        {"full, one of three", make(Mode::full, 3072, 512, 3, 1), false, 1'572'864, 0, 33},
        {"done beyond planned", make(Mode::full, 3072, 512, 3, 9), true, 1'572'864, 0, 100},
        {"nothing planned", make(Mode::full, 0, 512, 0, 5), false, 0, 0, 0},
        {"negative block size", make(Mode::full, 100, -512, 1, 0), false, 0, 0, 0},
        {"more failures than stored", withFailures(make(Mode::full, 0, 512, 0, 0), 150, 100), false, 0, 150, 0},
        {"stored addresses only", withFailures(make(Mode::full, 0, 512, 0, 0), 0, 3), false, 0, 3, 0},
        {"product beyond 64 bits", make(Mode::full, ~std::uint64_t{0}, 4096, 1, 0), false, ~std::uint64_t{0}, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result.finished(), c.finished) << c.what;
        EXPECT_EQ(c.result.plannedBytes(), c.plannedBytes) << c.what;
        EXPECT_EQ(c.result.unreadableCount(), c.unreadableCount) << c.what;
        EXPECT_EQ(c.result.percentDone(), c.percent) << c.what;
    }
}

TEST(ScanResult, SpeedAndTimeLeft)
{
    Result result(Mode::full);
    result.readsPlanned = 400;
    result.readsDone = 100;
    result.seconds = 50;
    result.bytesRead = 100u * 524288u;
    // Megabytes are decimal here: 52428800 bytes in 50 s make 1.048576 MB/s.
    EXPECT_DOUBLE_EQ(result.averageMBps(), 100.0 * 524288.0 / 50.0 / 1e6);
    EXPECT_DOUBLE_EQ(result.fraction(), 0.25);
    ASSERT_TRUE(result.secondsLeft());
    // 100 reads took 50 s, which is 0.5 s each, so the 300 that remain need 150 s.
    EXPECT_DOUBLE_EQ(*result.secondsLeft(), 150.0);
    // Each copy below changes one field of a result that does have an estimate, so the missing
    // estimate can be put down to that field alone.
    auto stopped = result;
    stopped.stopped = "Cancelled.";
    EXPECT_FALSE(stopped.secondsLeft());
    auto done = result;
    done.readsDone = 400;
    EXPECT_FALSE(done.secondsLeft());
    auto untimed = result;
    untimed.seconds = 0;
    EXPECT_FALSE(untimed.secondsLeft());
    EXPECT_EQ(untimed.averageMBps(), 0.0);
    auto unplanned = result; // a stored result that planned nothing but counts reads
    unplanned.readsPlanned = 0;
    EXPECT_FALSE(unplanned.secondsLeft());
    EXPECT_EQ(unplanned.fraction(), 0.0);
}

namespace {

// A field added to Result should be given a value here that isn't its default, otherwise the round
// trip can't notice that it gets lost.
Result everyField()
{
    Result result(Mode::quick);
    result.totalBlocks = 1'000'215'216;
    result.blockSize = 512;
    result.readsPlanned = 2048;
    result.readsDone = 12;
    result.bytesRead = 11u * 524288u;
    // The largest unsigned value checks that addresses aren't squeezed through a signed integer or
    // a double on the way.
    result.unreadable = {0, 1'000'214'192, ~std::uint64_t{0}};
    result.slowReads = 2;
    result.slowestMs = 812.25;
    result.seconds = 3.5;
    result.stopped = "The enclosure stopped answering.";
    result.failedReads = 3;
    result.warmUpMs = 4.125;
    result.map = ScanMap(2048, 2048);
    result.map->mark(3, ScanMap::State::slow, 1.0);
    result.map->mark(7, ScanMap::State::unreadable, std::nullopt);
    result.reads = Reads{false, 524288};
    result.stalledOn = Reads{true, 65536};
    result.cancelled = true;
    return result;
}

} // namespace

TEST(ScanResult, JsonRoundTrip)
{
    const auto full = everyField();
    const auto json = full.toJson();
    // Eleven keys are always written and six are optional. The bare result below has only the
    // eleven.
    EXPECT_EQ(json.size(), 17u);
    // Going through text, not just the JSON object in memory, also tests how numbers are printed
    // and parsed.
    const auto again = Result::fromJson(nlohmann::json::parse(json.dump()));
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(again.value(), full);
    EXPECT_EQ(json["mode"], "quick");
    EXPECT_EQ(json["reads"], (nlohmann::json{{"sixteen", false}, {"chunkBytes", 524288}}));

    // Optional fields without a value are left out, never null.
    const Result bare(Mode::full);
    const auto bareJson = bare.toJson();
    EXPECT_EQ(bareJson.size(), 11u);
    for (const auto* key : {"stopped", "warmUpMs", "map", "reads", "stalledOn", "cancelled"}) {
        EXPECT_FALSE(bareJson.contains(key)) << key;
    }
    const auto bareAgain = Result::fromJson(bareJson);
    ASSERT_TRUE(bareAgain.ok());
    EXPECT_EQ(bareAgain.value(), bare);

    // Durations that are not finite are written at the edge, so the result still reads back.
    auto unbounded = everyField();
    // JSON has no infinity or NaN, and the library prints them as null, which a required field
    // such as seconds doesn't accept. Infinities therefore become the largest or lowest double,
    // and NaN becomes 0.
    unbounded.slowestMs = std::numeric_limits<double>::infinity();
    unbounded.seconds = std::nan("");
    unbounded.warmUpMs = -std::numeric_limits<double>::infinity();
    const auto edge = Result::fromJson(nlohmann::json::parse(unbounded.toJson().dump()));
    ASSERT_TRUE(edge.ok()) << edge.error();
    EXPECT_EQ(edge->slowestMs, std::numeric_limits<double>::max());
    EXPECT_EQ(edge->seconds, 0);
    EXPECT_EQ(edge->warmUpMs, std::numeric_limits<double>::lowest());
}

TEST(ScanResult, ReadsStoredResultsStrictly)
{
    const auto good = everyField().toJson();
    // Both helpers change one key in a fresh copy of a valid result, so nothing else can be the
    // cause of a rejection.
    auto with = [&](const char* key, nlohmann::json value) {
        auto json = good;
        json[key] = std::move(value);
        return json;
    };
    auto without = [&](const char* key) {
        auto json = good;
        json.erase(key);
        return json;
    };
    // Covers missing required keys, an unknown mode, a negative or fractional number where a count
    // is due, wrong types, and nested objects that lack a key, such as a map without mbps. A null
    // is refused for failedReads because that key isn't optional.
    const nlohmann::json unreadable[] = {
        without("slowReads"), without("mode"), without("unreadable"), without("seconds"),
        with("mode", "medium"), with("totalBlocks", -1), with("readsDone", 1.5), with("seconds", "3"),
        with("unreadable", nlohmann::json::array({1, -2})), with("unreadable", "none"),
        with("cancelled", "yes"), with("stopped", 3), with("reads", nlohmann::json{{"sixteen", true}}),
        with("stalledOn", nlohmann::json{{"sixteen", 1}, {"chunkBytes", 65536}}),
        with("map", nlohmann::json{{"readsPlanned", 1}, {"states", {1}}}), with("failedReads", nullptr),
        nlohmann::json::array(),
    };
    for (const auto& json : unreadable) EXPECT_FALSE(Result::fromJson(json).ok()) << json.dump();

    // Optional keys that are null read as absent; numbers with fractions where doubles are due.
    auto nulls = good;
    for (const auto* key : {"stopped", "warmUpMs", "map", "reads", "stalledOn", "cancelled"}) nulls[key] = nullptr;
    // A whole number has to be accepted for a field that holds a double.
    nulls["seconds"] = 3;
    const auto read = Result::fromJson(nulls);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_FALSE(read->map);
    EXPECT_FALSE(read->cancelled);
    EXPECT_EQ(read->seconds, 3.0);

    // A map whose speeds are shorter than its states is kept as stored.
    const auto ragged = Result::fromJson(with("map", nlohmann::json{{"readsPlanned", 3}, {"states", nlohmann::json::array({1, 2, 3})}, {"mbps", nlohmann::json::array({4})}}));
    ASSERT_TRUE(ragged.ok()) << ragged.error();
    // Three states with one speed are neither padded nor refused, so code that indexes mbps has to
    // check that list's own length.
    EXPECT_EQ(ragged->map->states.size(), 3u);
    EXPECT_EQ(ragged->map->mbps.size(), 1u);
}
