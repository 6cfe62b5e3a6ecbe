/*
 * Checks a forward-only JSON scan against nlohmann::json, which serves as the reference for what
 * is valid and what each value reads as. A scan is used up as it goes: values are read or skipped
 * in document order, and finish() then tells whether the text was one whole valid value. Errors
 * stay in the scan, so loops simply end on a false answer and the outcome is asked for afterwards.
 */
#include "Support/JsonScan.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

using Support::JsonScan;

namespace {

// Whether the scan takes the whole text as one JSON value.
bool scans(std::string_view text)
{
    // The result of skipValue() is not looked at, because an error on the way makes finish()
    // answer false; finish() also refuses text left over after the value.
    JsonScan scan(text);
    scan.skipValue();
    return scan.finish();
}

} // namespace

// The scan accepts exactly what nlohmann::json::parse accepts.
TEST(JsonScan, AcceptsWhatTheDocumentParserAccepts)
{
    // Texts with a zero byte inside are built with an explicit length, since a string made from a
    // plain literal would end at that byte.
    const std::string cases[] = {
        "{}", "[]", "  {\"a\" : [1, -2, 3.5e+2, true, false, null, \"x\"]}\n", "\"text\"", "0", "-0", "1E5",
        "{\"a\":{\"b\":{\"c\":[[[]]]}}}", "\xEF\xBB\xBF{}", "\xEF\xBB{}", "\xEF{}", "{\"a\":1}x", "{\"a\":1,}",
        "[1,]", "[,1]", "{,}", "{\"a\"}", "{\"a\" 1}", "{1:2}", "01", "1.", ".5", "-", "1e", "1e+", "+1", "NaN",
        "Infinity", "tru", "nul", "truex", "1e400", "-1e400", "1e-400", "18446744073709551616",
        "-9223372036854775809", "\"\\u00e9\\ud83d\\ude00\"", "\"\\ud83d\"", "\"\\ude00\"", "\"\\ud83d\\u0041\"",
        "\"\\uZZZZ\"", "\"\\x\"", "\"tab\there\"", "\"\xC3\xA9\"", "\"\xC3\"", "\"\xC0\xAF\"", "\"\xED\xA0\x80\"",
        "\"\xF4\x90\x80\x80\"", "\"\xF0\x9F\x98\x80\"", "\"\xE2\x82\"", "\"unterminated", "{\"a\":1", "[1,2",
        "", "   ", "{}{}", std::string("{}\0", 3), std::string("{} \0 trailing", 13), std::string("\0", 1), std::string("{\0}", 3), std::string("\"a\0b\"", 5), "/* no */ {}", "[1 2]",
        "{\"a\":1 \"b\":2}", "[\"\\/\\b\\f\\n\\r\\t\\\"\\\\\"]", std::string(2000, '[') + std::string(2000, ']')};
    for (const auto& text : cases) {
        // With exceptions turned off, the parser returns a discarded value for invalid text
        // instead of throwing.
        const bool parsed = !nlohmann::json::parse(text, nullptr, false).is_discarded();
        EXPECT_EQ(scans(text), parsed) << text;
    }

    // Whatever ends plain text or needs a look is found at any place in a long text.
    const std::string marks[] = {"\"", "\\n", "\\u00e9", "\t", std::string(1, '\0'), "\x1F", "\x7F",
                                 "\xC3\xA9", "\xC3", "\xFF", "\xE2\x82\xAC", "\xF0\x9F\x98"};
    for (const auto& mark : marks) {
        // The mark is moved through 20 starting positions, with plain text before and after it, so
        // finding it cannot depend on where in the string it stands.
        for (std::size_t at = 0; at < 20; ++at) {
            const std::string text = "[\"" + std::string(at, 'a') + mark + std::string(20, 'b') + "\"]";
            const bool parsed = !nlohmann::json::parse(text, nullptr, false).is_discarded();
            EXPECT_EQ(scans(text), parsed) << text;
            if (!parsed) continue;
            // The check above has used up its own scan, so the text is read again from the start,
            // this time for its value.
            JsonScan scan(text);
            ASSERT_TRUE(scan.beginArray());
            bool first = true;
            ASSERT_TRUE(scan.element(first));
            std::string_view read;
            ASSERT_TRUE(scan.string(read));
            EXPECT_EQ(std::string(read), nlohmann::json::parse(text)[0].get<std::string>()) << text;
        }
    }
}

// Numbers come out as the document parser types them: unsigned while they
// fit, signed when negative and fitting, else a double.
TEST(JsonScan, ReadsNumbersAndTextAsTheDocumentParserDoes)
{
    // The values sit on both sides of the type limits: 18446744073709551615 still fits an unsigned
    // integer and the next number becomes a double, as does -9223372036854775809, one below the
    // signed minimum.
    const std::string numbers[] = {"0",    "-0",  "7",   "-7",   "18446744073709551615", "18446744073709551616",
                                   "-9223372036854775808", "-9223372036854775809", "2.5", "-1e-3", "1e308",
                                   "4.9e-324", "1e-400", "3.0",  "123456789012345678901234567890"};
    for (const auto& text : numbers) {
        const auto expected = nlohmann::json::parse(text);
        JsonScan scan(text);
        JsonScan::Number number;
        ASSERT_TRUE(scan.number(number)) << text;
        EXPECT_TRUE(scan.finish()) << text;
        switch (number.type) {
        case JsonScan::Number::Type::unsigned_:
            EXPECT_TRUE(expected.is_number_unsigned()) << text;
            EXPECT_EQ(number.unsignedValue, expected.get<std::uint64_t>()) << text;
            break;
        case JsonScan::Number::Type::integer:
            // is_number_integer() is also true for unsigned values, so these have to be ruled out
            // to prove the signed type.
            EXPECT_TRUE(expected.is_number_integer() && !expected.is_number_unsigned()) << text;
            EXPECT_EQ(number.integer, expected.get<std::int64_t>()) << text;
            break;
        case JsonScan::Number::Type::floating:
            EXPECT_TRUE(expected.is_number_float()) << text;
            EXPECT_EQ(number.floating, expected.get<double>()) << text;
            break;
        }
    }

    const std::string texts[] = {"\"plain\"", "\"a\\\"b\\\\c\\/d\"", "\"\\u0000\"", "\"\\u00E9t\\u00e9\"",
                                 "\"\\ud83d\\ude00!\"", "\"caf\xC3\xA9\"", "\"\\n\\t\\b\\f\\r\""};
    for (const auto& text : texts) {
        JsonScan scan(text);
        std::string_view read;
        ASSERT_TRUE(scan.string(read)) << text;
        EXPECT_EQ(std::string(read), nlohmann::json::parse(text).get<std::string>()) << text;
    }
}

// Objects and arrays are walked member by member; a value of an unexpected
// kind can be passed over whole.
TEST(JsonScan, WalksObjectsAndArrays)
{
    JsonScan scan(R"({"skip": {"deep": [1, {"x": null}]}, "list": [1, 2], "empty": {}, "last": "end"})");
    ASSERT_TRUE(scan.beginObject());
    // The flag tells member() that no comma is due yet. It belongs to one object or array, so the
    // nested list below needs a flag of its own.
    bool first = true;
    std::string_view key;
    std::vector<std::string> keys;
    std::vector<std::uint64_t> list;
    std::string lastText;
    while (scan.member(first, key)) {
        keys.emplace_back(key);
        if (key == "list") {
            ASSERT_TRUE(scan.beginArray());
            bool firstElement = true;
            while (scan.element(firstElement)) {
                JsonScan::Number number;
                ASSERT_TRUE(scan.number(number));
                list.push_back(number.unsignedValue);
            }
        } else if (key == "last") {
            std::string_view text;
            ASSERT_TRUE(scan.string(text));
            lastText = text;
        } else {
            // A member's value has to be consumed before the next member() call, or the scan would
            // still stand at the value. This also passes over "skip" with all its nesting.
            scan.skipValue();
        }
    }
    EXPECT_TRUE(scan.finish());
    EXPECT_EQ(keys, (std::vector<std::string>{"skip", "list", "empty", "last"}));
    EXPECT_EQ(list, (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(lastText, "end");

    // After a syntax error every read answers false and the scan stays failed.
    JsonScan broken(R"({"a": [1, }, "b": 2})");
    ASSERT_TRUE(broken.beginObject());
    bool firstMember = true;
    int members = 0;
    // The key "a" is read well and counted, then skipping its value fails at the brace after "1,".
    // The next member() call answers false, so "b" is not reached and the count stays at 1.
    while (broken.member(firstMember, key)) {
        ++members;
        broken.skipValue();
    }
    EXPECT_EQ(members, 1);
    EXPECT_TRUE(broken.failed());
    EXPECT_FALSE(broken.finish());
}
