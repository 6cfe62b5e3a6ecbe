#include "WritesService/Listener.h"
#include "WritesService/Service.h"

#include "DriveKit/writes/WritesServiceReply.h"

#include <gtest/gtest.h>

using DriveKit::ProcessWrites;

TEST(Service, RepliesOnceWithAFreshListEveryCall)
{
    Support::Logger log{"writes-helper"};
    int reads = 0;
    WritesService::Service service(
        [&reads] {
            ++reads;
            return std::vector<ProcessWrites>(static_cast<std::size_t>(reads - 1), ProcessWrites{7, 1, "/usr/bin/x", 9});
        },
        log);
    std::vector<std::string> replies;
    service.snapshotWithReply([&](const std::string& data) { replies.push_back(data); });
    service.snapshotWithReply([&](const std::string& data) { replies.push_back(data); });
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0], "[]") << "nothing readable is an empty list, not an empty reply";
    EXPECT_EQ(DriveKit::WritesServiceReply::decode(replies[1]).value(), (std::vector<ProcessWrites>{{7, 1, "/usr/bin/x", 9}}));
    EXPECT_EQ(reads, 2);
}

TEST(Service, ListThatCannotBeEncodedGivesAnEmptyReplyAndOneLogLine)
{
    Support::ScopedMemoryLog memory;
    Support::Logger log{"writes-helper"};
    WritesService::Service service(
        [] { return std::vector<ProcessWrites>{{1, 1, "/ok", 1}, {2, 1, "/not\xFFutf8", 1}, {3, 1, "/ok", 1}}; }, log);
    int calls = 0;
    std::string reply = "unset";
    service.snapshotWithReply([&](const std::string& data) {
        ++calls;
        reply = data;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(reply, "");
    const auto records = memory.sink().records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, Support::LogLevel::error);
    EXPECT_EQ(records[0].category, "writes-helper");
    EXPECT_EQ(records[0].message.rfind("couldn't encode 3 counters: ", 0), 0u) << records[0].message;
}

TEST(Listener, KeepsASilentConnectionAcrossTheClientsSamplingPeriod)
{
    // The client calls once per period over one connection; that connection
    // must outlive a late call, and a missed one, rather than close just as the next call is due.
    const WritesService::Listener::Options defaults;
    EXPECT_GE(defaults.connectionTimeout, 2 * WritesService::Listener::clientSamplingPeriod);
}
