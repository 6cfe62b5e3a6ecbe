/*
 * Checks how two samples of process counters in a row become an interval of bytes per owner. Each
 * test makes its own ledger, gives it a first sample that yields nothing, and looks at what the
 * second take returns. The ledger keeps the last sample between calls, so the order of the takes
 * matters. Processes are matched by identifier and start, their differences are added up by owner,
 * and a device counter, where both samples have one, can raise the system's share.
 */
#include "DriveKit/writes/WriteLedger.h"
#include "Platform/processes/MacProgramLocations.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace DriveKit;
using namespace std::chrono_literals;

namespace {

const Support::Date ledgerStart = Support::dateFromUnixSeconds(1'800'000'000);
// The same moment as ledgerStart, in the microseconds used for process starts. Both must change
// together, or the cases about starting before or after the previous sample lose their meaning.
constexpr std::uint64_t t0Micros = 1'800'000'000'000'000;

// The paths decide the owners: both programs inside an app bundle count for their app, rsync for a
// tool of its own and logd for the system.
const char* const safariPath = "/Applications/Safari.app/Contents/MacOS/Safari";
const char* const mailPath = "/System/Applications/Mail.app/Contents/MacOS/Mail";
const char* const rsyncPath = "/usr/local/bin/rsync";
const char* const logdPath = "/usr/libexec/logd";

WriteLedger makeLedger() { return WriteLedger(std::make_shared<Platform::MacProgramLocations>()); }

// Without a drive counter the bytes come from the processes alone, which is what the tests that
// leave it out rely on.
WriteSample sample(Support::Date at, std::vector<ProcessWrites> processes, std::optional<std::uint64_t> drive = std::nullopt)
{
    return WriteSample{at, std::move(processes), drive};
}

} // namespace

TEST(WriteLedger, YieldsIntervalsOnlyForCloseSamplesInOrder)
{
    struct Case {
        const char* name;
        Support::Date::duration after;
        bool yields;
    };
    // The longest accepted gap is 900 seconds, itself included; half a second more is refused. A
    // gap of zero or less yields nothing either.
    const Case cases[] = {
        {"same time", 0s, false},
        {"earlier", -1s, false},
        {"900.5 s later", 900500ms, false},
        {"exactly 900 s later", 900s, true},
        {"30 s later", 30s, true},
    };
    for (const auto& c : cases) {
        auto ledger = makeLedger();
        EXPECT_EQ(ledger.take(sample(ledgerStart, {{1, 1, safariPath, 10}})), std::nullopt) << "the first sample primes the ledger";
        const auto interval = ledger.take(sample(ledgerStart + c.after, {{1, 1, safariPath, 20}}));
        EXPECT_EQ(interval.has_value(), c.yields) << c.name;
        // True of the refused samples too, even of the one that goes back a second. Otherwise one
        // wrong clock reading could block all that follow.
        EXPECT_EQ(ledger.lastAt(), ledgerStart + c.after) << c.name << ": the sample always becomes the previous one";
        if (interval) {
            EXPECT_EQ(interval->start, ledgerStart);
            EXPECT_EQ(interval->end, ledgerStart + c.after);
        }
    }
}

TEST(WriteLedger, AfterALongPauseMeasuresFromTheRefusedSample)
{
    auto ledger = makeLedger();
    (void)ledger.take(sample(ledgerStart, {{1, 1, safariPath, 1000}}));
    // Two hours is too long for an interval, but the 50,000 becomes the new starting point.
    EXPECT_EQ(ledger.take(sample(ledgerStart + 2h, {{1, 1, safariPath, 50'000}})), std::nullopt);
    const auto interval = ledger.take(sample(ledgerStart + 2h + 30s, {{1, 1, safariPath, 54'096}}));
    ASSERT_TRUE(interval.has_value());
    EXPECT_EQ(interval->start, ledgerStart + 2h);
    // 54,096 - 50,000 = 4,096. Measured from the first sample it would be 53,096, with two hours
    // of writing put into thirty seconds.
    EXPECT_EQ(interval->byOwner, (std::map<WriteOwner, std::uint64_t>{{WriteOwner::app("/Applications/Safari.app"), 4096}}));
}

TEST(WriteLedger, CountsEachProcessByItsIdentity)
{
    const auto app = WriteOwner::app("/Applications/Safari.app");
    // Five seconds before and after the first sample, to tell processes that were already running
    // from those started since.
    const std::uint64_t before = t0Micros - 5'000'000;
    const std::uint64_t after = t0Micros + 5'000'000;
    struct Case {
        const char* name;
        std::vector<ProcessWrites> previous;
        std::vector<ProcessWrites> next;
        std::map<WriteOwner, std::uint64_t> expected;
    };
    // With the same identifier and start, the difference counts. Otherwise the whole counter
    // counts if the process started at or after the previous sample, like the 777; an older or
    // unknown start adds nothing, since nobody can say how much of the counter is new. A start of
    // 0 in both samples still matches: 25 - 10 = 15. A falling counter is passed over without
    // hurting the others, and of a repeated identifier the first entry is the base: 150 - 100 =
    // 50.
    const Case cases[] = {
        {"same process", {{1, before, safariPath, 1000}}, {{1, before, safariPath, 5096}}, {{app, 4096}}},
        {"reused identifier, started since", {{1, before, safariPath, 1000}}, {{1, after, safariPath, 300}}, {{app, 300}}},
        {"reused identifier, started at the previous sample", {{1, before, safariPath, 1000}}, {{1, t0Micros, safariPath, 300}}, {{app, 300}}},
        {"reused identifier, started before", {{1, before, safariPath, 1000}}, {{1, before - 1, safariPath, 300}}, {}},
        {"reused identifier, start unknown", {{1, before, safariPath, 1000}}, {{1, 0, safariPath, 300}}, {}},
        {"new process that started before", {}, {{2, before, safariPath, 1'000'000}}, {}},
        {"new process that started since", {}, {{2, after, safariPath, 777}}, {{app, 777}}},
        {"counter went backwards", {{1, before, safariPath, 5000}, {2, before, rsyncPath, 10}},
         {{1, before, safariPath, 4000}, {2, before, rsyncPath, 30}}, {{WriteOwner::tool(rsyncPath), 20}}},
        {"start unknown in both samples", {{3, 0, rsyncPath, 10}}, {{3, 0, rsyncPath, 25}}, {{WriteOwner::tool(rsyncPath), 15}}},
        {"one owner, two processes", {{1, before, safariPath, 0}, {4, before, "/Applications/Safari.app/Contents/Helper", 0}},
         {{1, before, safariPath, 100}, {4, before, "/Applications/Safari.app/Contents/Helper", 23}}, {{app, 123}}},
        {"nothing written", {{1, before, safariPath, 100}}, {{1, before, safariPath, 100}}, {}},
        {"the first of a repeated identifier is remembered", {{1, before, safariPath, 100}, {1, before, safariPath, 900}},
         {{1, before, safariPath, 150}}, {{app, 50}}},
    };
    for (const auto& c : cases) {
        auto ledger = makeLedger();
        (void)ledger.take(sample(ledgerStart, c.previous));
        const auto interval = ledger.take(sample(ledgerStart + 30s, c.next));
        // An interval is due even if nobody wrote; its owners are then empty, without entries of
        // 0.
        ASSERT_TRUE(interval.has_value()) << c.name;
        EXPECT_EQ(interval->byOwner, c.expected) << c.name;
        std::uint64_t total = 0;
        for (const auto& [owner, bytes] : c.expected) total += bytes;
        EXPECT_EQ(interval->total(), total) << c.name;
    }
}

TEST(WriteLedger, CreditsTheSystemWithWhatTheDeviceWroteBeyondTheProcesses)
{
    const std::uint64_t before = t0Micros - 5'000'000;
    const auto system = WriteOwner::system();
    const auto app = WriteOwner::app("/Applications/Safari.app");
    const auto mailApp = WriteOwner::app("/System/Applications/Mail.app");
    struct Case {
        const char* name;
        // What Safari and Mail wrote together. Mail's part is fixed at 10,000, so this must not be
        // smaller, or the unsigned subtraction below wraps.
        std::uint64_t othersWritten;
        std::optional<std::uint64_t> driveBefore;
        std::optional<std::uint64_t> driveAfter;
        std::uint64_t expectedSystem;
    };
    // Safari 30,000 and Mail 10,000 (others 40,000 in all, unless changed) and logd 5,000.
    const Case cases[] = {
        {"device wrote more than all", 40'000, 10'000, 70'000, 20'000},
        {"others account for the device", 70'000, 10'000, 70'000, 5'000},
        {"device counter fell", 40'000, 70'000, 10'000, 5'000},
        {"device counter unknown before", 40'000, std::nullopt, 70'000, 5'000},
        {"device counter unknown after", 40'000, 10'000, std::nullopt, 5'000},
    };
    for (const auto& c : cases) {
        auto ledger = makeLedger();
        (void)ledger.take(sample(ledgerStart, {{1, before, safariPath, 0}, {2, before, mailPath, 0}, {3, before, logdPath, 0}}, c.driveBefore));
        const auto interval = ledger.take(sample(
            ledgerStart + 30s, {{1, before, safariPath, c.othersWritten - 10'000}, {2, before, mailPath, 10'000}, {3, before, logdPath, 5'000}},
            c.driveAfter));
        ASSERT_TRUE(interval.has_value()) << c.name;
        EXPECT_EQ(interval->byOwner.at(system), c.expectedSystem) << c.name;
        EXPECT_EQ(interval->byOwner.at(app), c.othersWritten - 10'000) << c.name;
        EXPECT_EQ(interval->byOwner.at(mailApp), 10'000u) << c.name;
    }

    auto ledger = makeLedger();
    (void)ledger.take(sample(ledgerStart, {{1, before, safariPath, 10}}, 1'000'000));
    // The one process wrote nothing, so the device's whole 1,008,192 - 1,000,000 = 8,192 go to the
    // system, which had no process in the sample.
    const auto quiet = ledger.take(sample(ledgerStart + 30s, {{1, before, safariPath, 10}}, 1'008'192));
    ASSERT_TRUE(quiet.has_value());
    EXPECT_EQ(quiet->byOwner, (std::map<WriteOwner, std::uint64_t>{{system, 8192}}));

    // Takes the system's own bytes, those of the others and those of the device, and gives the
    // larger of the first and what the others leave over: 46 - 40 = 6 beats 5, while 40 - 40 = 0
    // does not.
    EXPECT_EQ(WriteLedger::systemShare(5, 40, std::nullopt), 5u);
    EXPECT_EQ(WriteLedger::systemShare(5, 40, 40), 5u);
    EXPECT_EQ(WriteLedger::systemShare(5, 40, 46), 6u);
    EXPECT_EQ(WriteLedger::systemShare(0, 0, 0), 0u);
}

TEST(WriteSample, JsonForm)
{
    const WriteSample full{ledgerStart, {{1, 2, "/x", 3}}, 99};
    const WriteSample noDrive{ledgerStart, {}, std::nullopt};
    for (const auto& value : {full, noDrive}) {
        const auto json = value.toJson();
        // An unknown counter is written by leaving the key out, not as null or 0; a 0 would read
        // back as a real counter.
        EXPECT_EQ(json.contains("driveWritten"), value.driveWritten.has_value());
        const auto back = WriteSample::fromJson(json);
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(back.value(), value);
    }
    auto json = full.toJson();
    // Reading is more lenient than writing: null also means unknown here, unlike the required
    // members below.
    json["driveWritten"] = nullptr;
    EXPECT_EQ(WriteSample::fromJson(json).value().driveWritten, std::nullopt);
    for (const char* key : {"at", "processes"}) {
        auto missing = full.toJson();
        missing.erase(key);
        EXPECT_FALSE(WriteSample::fromJson(missing).ok()) << key;
    }
}
