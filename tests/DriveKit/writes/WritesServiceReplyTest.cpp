/*
 * Pins the bytes exchanged with the writes service at two levels: the JSON array that lists
 * processes with their written counts, and the frames that carry calls, replies and errors. The
 * reply tests compare encode with exact text, feed that text back to decode, and try size limits
 * and malformed input. The channel test does the same for frames, cutting them one by one from a
 * buffer. Bad input at either level comes back as a failed result, so callers have to check ok()
 * before they read a value.
 */
#include "DriveKit/writes/WritesServiceChannel.h"
#include "DriveKit/writes/WritesServiceReply.h"

#include <gtest/gtest.h>

using namespace DriveKit;

TEST(WritesServiceReply, EncodesCompactJsonWithEscapedSlashes)
{
    EXPECT_EQ(WritesServiceReply::serviceName, "com.tamsel.pelloran.writes");
    // No processes still makes a two-byte reply, which keeps it distinct from an empty string,
    // which decode refuses.
    const auto empty = WritesServiceReply::encode({});
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty.value(), "[]");
    EXPECT_TRUE(WritesServiceReply::decode("[]").value().empty());

    // Rows at the edges: a negative pid, the largest unsigned 64-bit count, which a double
    // couldn't hold exactly, and a path mixing a quote, a backslash, a newline, a control byte and
    // UTF-8. Only the last row has a user, and only its object gets a "user" member.
    const std::vector<ProcessWrites> processes{
        {412, 1'700'000'000'250'000, "/Applications/Safari.app/Contents/MacOS/Safari", 4096},
        {-1, 0, "", 18'446'744'073'709'551'615u},
        {7, 1, "a\"b\\c\n\x01 caf\xC3\xA9", 0},
        {9, 2, "/usr/bin/dd", 5, 1000},
    };
    const auto data = WritesServiceReply::encode(processes);
    ASSERT_TRUE(data.ok()) << data.error().description;
    EXPECT_EQ(data.value(),
              R"([{"pid":412,"started":1700000000250000,"path":"\/Applications\/Safari.app\/Contents\/MacOS\/Safari","written":4096},)"
              R"({"pid":-1,"started":0,"path":"","written":18446744073709551615},)"
              R"({"pid":7,"started":1,"path":"a\"b\\c\n\u0001 caf)" "\xC3\xA9" R"(","written":0},)"
              R"({"pid":9,"started":2,"path":"\/usr\/bin\/dd","written":5,"user":1000}])");
    const auto back = WritesServiceReply::decode(data.value());
    ASSERT_TRUE(back.ok()) << back.error().description;
    EXPECT_EQ(back.value(), processes);
}

TEST(WritesServiceReply, FailsToEncodeAPathThatIsNotUtf8)
{
    // The byte FF never occurs in UTF-8. One such path fails the whole reply instead of dropping
    // its process silently, and the error has to point to the process concerned.
    const auto data = WritesServiceReply::encode({{1, 1, "/ok", 1}, {2, 1, "/bad\xFF", 1}});
    ASSERT_FALSE(data.ok());
    EXPECT_NE(data.error().description.find("process 2"), std::string::npos);
}

TEST(WritesServiceReply, ReplySizeLimitCountsTheClosingBracket)
{
    // One process whose path sets the reply's length: the rest of the text is fixed.
    const std::string frame = R"([{"pid":1,"started":0,"path":"","written":0}])";
    // The frame is a reply with an empty path, so a path of 100 plain letters lands exactly on the
    // limit.
    const std::size_t limit = frame.size() + 100;
    struct Case {
        std::size_t replyBytes;
        bool encodes;
    };
    const Case cases[] = {{limit - 1, true}, {limit, true}, {limit + 1, false}};
    for (const auto& c : cases) {
        // Gives paths of 99, 100 and 101 letters. The letter needs no escaping, so each one adds a
        // single byte to the reply.
        const ProcessWrites process{1, 0, std::string(c.replyBytes - frame.size(), 'a'), 0};
        // Two such objects share the brackets and add a comma.
        const auto data = WritesServiceReply::encode({process, process}, limit * 2 - 1);
        // Without brackets an object takes replyBytes - 2, so two of them, a comma and two
        // brackets come to 2 * replyBytes - 1. At replyBytes == limit that equals the size
        // allowed, and one letter more in each path exceeds it.
        ASSERT_EQ(data.ok(), c.encodes) << c.replyBytes;
        const auto one = WritesServiceReply::encode({process}, limit);
        ASSERT_EQ(one.ok(), c.encodes) << c.replyBytes;
        if (!c.encodes) continue;
        EXPECT_EQ(one.value().size(), c.replyBytes);
        EXPECT_EQ(WritesServiceReply::decode(one.value()).value(), (std::vector<ProcessWrites>{process}));
    }
}

TEST(WritesServiceReply, DecodesMembersInAnyOrderAndRefusesPartialReplies)
{
    // Unknown members such as "extra" are skipped, so a reply that carries more than this reader
    // knows still decodes.
    const std::vector<ProcessWrites> one{{5, 6, "/usr/bin/x", 7}};
    EXPECT_EQ(WritesServiceReply::decode(R"( [ { "written" : 7 , "path" : "/usr/bin/x", "pid":5,
                                           "started":6, "extra": true } ] )")
                  .value(),
              one);
    struct Case {
        const char* name;
        std::string data;
    };
    // One bad object spoils the reply even when the one before it is whole, so a caller can't take
    // a shortened list for a full one. The number rows go just past a type: 2147483648 is one
    // above the largest signed 32-bit value, and 18446744073709551616 one above the largest
    // unsigned 64-bit value.
    const Case refused[] = {
        {"empty reply", ""},
        {"not JSON", "[{"},
        {"object", R"({"pid":5})"},
        {"no started in one object", R"([{"pid":5,"started":6,"path":"","written":7},{"pid":5,"path":"","written":7}])"},
        {"no written", R"([{"pid":5,"started":6,"path":""}])"},
        {"pid out of range", R"([{"pid":2147483648,"started":6,"path":"","written":7}])"},
        {"negative written", R"([{"pid":1,"started":6,"path":"","written":-7}])"},
        {"fraction", R"([{"pid":1,"started":6.5,"path":"","written":7}])"},
        {"written beyond 64 bits", R"([{"pid":1,"started":6,"path":"","written":18446744073709551616}])"},
        {"path not text", R"([{"pid":1,"started":6,"path":null,"written":7}])"},
        {"element not an object", R"([1])"},
    };
    for (const auto& c : refused) EXPECT_FALSE(WritesServiceReply::decode(c.data).ok()) << c.name;
}

TEST(WritesServiceChannel, FramesAndTheirLimits)
{
    namespace Channel = WritesServiceChannel;
    const std::string call = Channel::encode(Channel::Kind::call, Channel::snapshotCall);
    // A frame is a kind letter, the payload length in four bytes with the highest first, then the
    // payload: 1 + 4 + 8 = 13. The size is passed because the literal contains zero bytes, at
    // which a plain C string would end.
    EXPECT_EQ(call, std::string("C\0\0\0\x08snapshot", 13));

    // Whole frames come out one at a time; a partial one waits for more bytes.
    const std::string two = Channel::encode(Channel::Kind::reply, "") + Channel::encode(Channel::Kind::error, "no");
    // The receiver is passed because it decides which kinds are acceptable: replies and errors for
    // a client, calls for the service.
    auto first = Channel::parse(two, Channel::Receiver::client);
    ASSERT_TRUE(first.ok() && first.value());
    EXPECT_EQ(first.value()->frame, (Channel::Frame{Channel::Kind::reply, ""}));
    // consumed says where the next frame begins; the empty reply is just its header.
    auto second = Channel::parse(std::string_view(two).substr(first.value()->consumed), Channel::Receiver::client);
    ASSERT_TRUE(second.ok() && second.value());
    EXPECT_EQ(second.value()->frame, (Channel::Frame{Channel::Kind::error, "no"}));
    // Tries each prefix of 0 to 12 bytes. All of them are successes without a value, so incomplete
    // input isn't mistaken for malformed input.
    for (std::size_t cut = 0; cut < call.size(); ++cut) {
        const auto partial = Channel::parse(std::string_view(call).substr(0, cut), Channel::Receiver::service);
        ASSERT_TRUE(partial.ok()) << cut;
        EXPECT_FALSE(partial.value().has_value()) << cut;
    }

    struct Case {
        const char* name;
        std::string bytes;
        Channel::Receiver receiver;
    };
    // The header is enough to refuse a frame: the too-long call announces 65 bytes and the
    // too-long error 1025, with no payload present. The receiver thus never waits for, or stores,
    // an oversized payload. A lone "x" fails at once, before the length has arrived.
    const Case refused[] = {
        {"a reply sent to the service", Channel::encode(Channel::Kind::reply, "[]"), Channel::Receiver::service},
        {"a call sent to a client", call, Channel::Receiver::client},
        {"text", "GET / HTTP/1.1\r\n", Channel::Receiver::service},
        {"one unknown byte", "x", Channel::Receiver::service},
        {"a call longer than its limit", std::string("C\0\0\0\x41", 5), Channel::Receiver::service},
        {"a huge length", std::string("C\xFF\xFF\xFF\xFF", 5), Channel::Receiver::service},
        {"an error longer than its limit", std::string("E\0\0\x04\x01", 5), Channel::Receiver::client},
        {"a reply longer than its limit", std::string("R\x04\0\0\x01", 5), Channel::Receiver::client},
    };
    for (const auto& c : refused) {
        const auto parsed = Channel::parse(c.bytes, c.receiver);
        // ASSERT stops here on an unexpected success, because the next line reads the error.
        ASSERT_FALSE(parsed.ok()) << c.name;
        EXPECT_EQ(parsed.error().reason, Channel::Failure::Reason::malformed) << c.name;
    }
    // The longest call and error still pass; longer payloads are cut to the limit when encoded.
    EXPECT_TRUE(Channel::parse(Channel::encode(Channel::Kind::call, std::string(64, 'x')), Channel::Receiver::service).ok());
    // 5000 bytes are cut to 1024, so the sender's own frame stays within what parse accepts.
    EXPECT_EQ(Channel::encode(Channel::Kind::error, std::string(5000, 'e')).size(), Channel::headerBytes + 1024);
}
