/*
 * Checks how identifiers from a process table become a list of write counters, and how one such
 * record survives JSON. The tests fill FakeTable, hand it to a ProcessWritesReader and compare
 * what snapshot or read returns; the questions map then shows how much was asked. The order list
 * and the process map are separate, so an identifier can be listed and yet have no data. The last
 * test needs no table and damages the JSON of one record instead.
 */
#include "DriveKit/writes/ProcessWritesReader.h"
#include "DriveKit/writes/Utf8Text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>

using namespace DriveKit;

namespace {

// A process table that answers from a map and counts the questions it is asked.
class FakeTable final : public Platform::ProcessTable {
public:
    struct Process {
        // A missing value makes just that one question fail. The order here is written, started,
        // path, whereas ProcessWrites takes its counter last.
        std::optional<std::uint64_t> written;
        std::optional<std::uint64_t> started;
        std::optional<std::string> path;
    };
    std::vector<std::int32_t> order;
    std::map<std::int32_t, Process> processes;
    // Mutable because the table's methods are const. The count goes up before the lookup, so a
    // question about an unknown identifier counts too.
    mutable std::map<std::int32_t, int> questions;

    std::vector<std::int32_t> processIdentifiers() const override { return order; }
    std::optional<std::uint64_t> bytesWritten(std::int32_t pid) const override
    {
        ++questions[pid];
        const auto found = processes.find(pid);
        return found == processes.end() ? std::nullopt : found->second.written;
    }
    std::optional<std::uint64_t> startMicroseconds(std::int32_t pid) const override
    {
        ++questions[pid];
        const auto found = processes.find(pid);
        return found == processes.end() ? std::nullopt : found->second.started;
    }
    std::optional<std::string> executablePath(std::int32_t pid) const override
    {
        ++questions[pid];
        const auto found = processes.find(pid);
        return found == processes.end() ? std::nullopt : found->second.path;
    }
};

} // namespace

TEST(ProcessWritesReader, ReadsWhatCanBeReadInTheKernelsOrder)
{
    FakeTable table;
    table.order = {-1, 0, 30, 7, 12, 99, 5};
    // -1 and 0 have full records, so their absence from the result comes from their numbers and
    // not from missing data. 99 has no record at all.
    table.processes = {
        {-1, {1, 1, "/x"}},
        {0, {1, 1, ""}},
        {30, {4096, 1'700'000'000'250'000, "/Applications/Safari.app/Contents/MacOS/Safari"}},
        {7, {100, std::nullopt, "/usr/bin/rsync"}},
        {12, {std::nullopt, 5, "/secret"}},
        {5, {0, 9, std::nullopt}},
    };
    const auto processes = ProcessWritesReader(table).snapshot();
    // A missing start becomes 0 and a missing path an empty text, but a missing counter leaves the
    // process out: 12 is gone although its start and path are there.
    const std::vector<ProcessWrites> expected{
        {30, 1'700'000'000'250'000, "/Applications/Safari.app/Contents/MacOS/Safari", 4096},
        {7, 0, "/usr/bin/rsync", 100},
        {5, 9, "", 0},
    };
    EXPECT_EQ(processes, expected);
    EXPECT_EQ(table.questions.count(-1), 0u) << "identifiers of 0 and below are never read";
    EXPECT_EQ(table.questions.count(0), 0u);
    EXPECT_EQ(table.questions[12], 1) << "nothing more is asked of a process without a usage record";
    EXPECT_EQ(ProcessWritesReader(table).read(99), std::nullopt) << "ended between listing and reading";
}

TEST(ProcessWritesReader, EmptyTableGivesAnEmptyList)
{
    FakeTable table;
    EXPECT_TRUE(ProcessWritesReader(table).snapshot().empty());
    table.order = {0, -3};
    EXPECT_TRUE(ProcessWritesReader(table).snapshot().empty());
}

TEST(ProcessWritesReader, RepairsPathsThatAreNotUtf8)
{
    struct Case {
        std::string raw;
        std::string repaired;
    };
    const std::string bad = "\xEF\xBF\xBD";
    // E2 82 begins a valid three-byte sequence, so both bytes share one replacement. C0 can begin
    // none and A0 may not follow ED, so there every byte gets its own: two for C0 AF, three for ED
    // A0 80.
    const Case cases[] = {
        {"/Users/me/caf\xC3\xA9/tool", "/Users/me/caf\xC3\xA9/tool"},
        {"/tmp/\xFF/x", "/tmp/" + bad + "/x"},
        {"/tmp/\xC3", "/tmp/" + bad},                       // cut sequence at the end
        {"/tmp/\xE2\x82/x", "/tmp/" + bad + "/x"},          // one replacement for a maximal subpart
        {"/tmp/\xC0\xAF", "/tmp/" + bad + bad},             // overlong form
        {"/tmp/\xED\xA0\x80", "/tmp/" + bad + bad + bad},   // surrogate
        {"/tmp/\xF4\x90\x80\x80", "/tmp/" + bad + bad + bad + bad}, // above U+10FFFF
        {"/tmp/\xF0\x9F\x98\x80", "/tmp/\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        FakeTable table;
        table.order = {1};
        table.processes[1] = {1, 1, c.raw};
        const auto process = ProcessWritesReader(table).read(1);
        ASSERT_TRUE(process.has_value());
        EXPECT_EQ(process->path, c.repaired) << c.raw;
        EXPECT_TRUE(Utf8Text::isValid(process->path));
        EXPECT_EQ(Utf8Text::isValid(c.raw), c.raw == c.repaired);
    }
}

TEST(ProcessWrites, JsonFormRequiresEveryMember)
{
    // The largest 64-bit start would lose digits on the way through a double.
    const ProcessWrites process{-2, 18'446'744'073'709'551'615u, "/usr/bin/a", 42};
    const auto back = ProcessWrites::fromJson(process.toJson());
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back.value(), process);
    for (const char* key : {"pid", "started", "path", "written"}) {
        auto json = process.toJson();
        json.erase(key);
        EXPECT_FALSE(ProcessWrites::fromJson(json).ok()) << key;
        // Assigning puts the erased key back, now as null, which must be refused like a missing
        // one.
        json[key] = nullptr;
        EXPECT_FALSE(ProcessWrites::fromJson(json).ok()) << key;
    }
    auto json = process.toJson();
    // 2^31 is one more than a signed 32-bit integer holds.
    json["pid"] = 2147483648LL;
    EXPECT_FALSE(ProcessWrites::fromJson(json).ok()) << "pid beyond 32 bits";
    json = process.toJson();
    json["written"] = -1;
    EXPECT_FALSE(ProcessWrites::fromJson(json).ok());
    json = process.toJson();
    json["path"] = 5;
    EXPECT_FALSE(ProcessWrites::fromJson(json).ok());
}
