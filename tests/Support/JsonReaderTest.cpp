/*
 * Checks typed reads of fields from a parsed JSON object. A reader is built on a document and
 * asked for fields by key; a read that fails is recorded in the reader, and ok() and error() tell
 * of it afterwards. The first problem is kept, so a caller can make a run of reads and check once
 * at the end.
 */
#include "Support/JsonReader.h"

#include <gtest/gtest.h>

using Support::JsonReader;
using nlohmann::json;

TEST(JsonReader, ReadsRequiredAndOptionalFields)
{
    // The value of "big" is the largest unsigned 64-bit integer, which would not fit a signed
    // read.
    const auto document = json::parse(R"({"name":"disk4","count":3,"whole":4.0,"big":18446744073709551615,
        "flag":true,"empty":null,"when":"2025-12-06T05:46:40Z","extra":[1,2]})");
    JsonReader reader(document);
    EXPECT_EQ(reader.string("name"), "disk4");
    EXPECT_EQ(reader.int64("count"), 3);
    EXPECT_EQ(reader.integer("whole"), 4); // a whole number written with a fraction part reads as an integer
    EXPECT_EQ(reader.uint64("big"), 18446744073709551615ULL);
    EXPECT_TRUE(reader.boolean("flag"));
    EXPECT_FALSE(reader.optionalString("empty").has_value()); // null reads as absent
    EXPECT_FALSE(reader.optionalInt64("missing").has_value());
    EXPECT_EQ(Support::formatIsoDate(reader.date("when")), "2025-12-06T05:46:40Z");
    EXPECT_TRUE(reader.ok()) << reader.error();
}

TEST(JsonReader, RecordsTheFirstProblem)
{
    struct Case {
        const char* document;
        std::function<void(JsonReader&)> read;
        const char* error;
    };
    // Each integer read has its own range: 3000000000 is above 2147483647, the 32-bit maximum, and
    // 9223372036854775808 is one more than a signed 64-bit integer holds. The array case reads no
    // field at all, so a document of the wrong kind must be reported without one.
    const Case cases[] = {
        {R"({})", [](JsonReader& r) { (void)r.string("name"); }, "the key \"name\" is missing"},
        {R"({"name":null})", [](JsonReader& r) { (void)r.string("name"); }, "the key \"name\" is missing"},
        {R"({"name":5})", [](JsonReader& r) { (void)r.string("name"); }, "the key \"name\" is not text"},
        {R"({"count":2.5})", [](JsonReader& r) { (void)r.int64("count"); }, "not an integer in range"},
        {R"({"count":"2"})", [](JsonReader& r) { (void)r.int64("count"); }, "not an integer in range"},
        {R"({"count":-1})", [](JsonReader& r) { (void)r.uint64("count"); }, "not an integer in range"},
        {R"({"count":3000000000})", [](JsonReader& r) { (void)r.integer("count"); }, "not an integer in range"},
        {R"({"count":9223372036854775808})", [](JsonReader& r) { (void)r.int64("count"); }, "not an integer in range"},
        {R"({"count":1e300})", [](JsonReader& r) { (void)r.int64("count"); }, "not an integer in range"},
        {R"({"flag":1})", [](JsonReader& r) { (void)r.optionalBoolean("flag"); }, "not a boolean"},
        {R"({"when":"yesterday"})", [](JsonReader& r) { (void)r.optionalDate("when"); }, "not an ISO 8601 date"},
        {R"([1,2])", [](JsonReader&) {}, "expected an object"},
    };
    for (const auto& c : cases) {
        const auto document = json::parse(c.document);
        // The second argument names what is being read and is put in front of the error text, as
        // "record: ".
        JsonReader reader(document, "record");
        c.read(reader);
        EXPECT_FALSE(reader.ok()) << c.document;
        EXPECT_NE(reader.error().find(c.error), std::string::npos) << c.document << " gave " << reader.error();
        EXPECT_EQ(reader.error().rfind("record: ", 0), 0u);
    }
}

TEST(JsonReader, ReadsIntegersBuiltInCodeAsParsedOnes)
{
    // The parser stores a non-negative integer as unsigned, but a value built from std::int64_t is
    // stored as signed even when it is 7. Both reads must go by the value, not by the stored type.
    const nlohmann::json document{{"signed", std::int64_t{7}}, {"negative", std::int64_t{-7}}, {"unsigned", 7u}};
    JsonReader reader(document);
    EXPECT_EQ(reader.uint64("signed"), 7u);
    EXPECT_EQ(reader.int64("unsigned"), 7);
    EXPECT_TRUE(reader.ok());
    (void)reader.uint64("negative");
    EXPECT_FALSE(reader.ok());
}

TEST(JsonReader, KeepsOnlyTheFirstError)
{
    const auto document = json::parse(R"({"a":1})");
    JsonReader reader(document);
    (void)reader.string("a");
    (void)reader.string("b");
    // The read of "b" fails too, as that key is missing, but its message must not replace the one
    // about "a".
    EXPECT_EQ(reader.error(), "the key \"a\" is not text");
}
