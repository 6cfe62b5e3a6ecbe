/*
 * Checks the reading of a drive's self-test state from raw 512-byte SMART pages. The data page
 * gives the progress of a running test and the expected durations. The log page is a ring of 21
 * descriptors with an index to the newest, from which come the list of past tests and a mark that
 * tells whether a new one was logged. Pages are changed byte by byte to reach the edges of these
 * layouts, and the last parts check the texts, the JSON form and the hash of an entry.
 */
#include "DriveKit/smart/SelfTest.h"

#include "Pages.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unordered_set>

using namespace DriveKit;
using namespace DriveKit::SelfTest;
using namespace SmartTestPages;

TEST(SelfTest, ProgressFromTheSMARTDataPage)
{
    struct Case {
        std::uint8_t status;
        Outcome outcome;
        int percentDone;
    };
    // The high half of the status byte is the outcome, the low half the tenths still to do. F3h is
    // in progress with 3 tenths left, so 100 - 30 = 70. FBh would give 100 - 110 and is held at 0.
    // The low half counts only while a test runs: 74h is a read failure and reports 100, not 60.
    const Case cases[] = {{0xF3, Outcome::inProgress, 70}, {0xF0, Outcome::inProgress, 100}, {0xFA, Outcome::inProgress, 0},
                          {0xFB, Outcome::inProgress, 0},  {0xFF, Outcome::inProgress, 0},   {0x00, Outcome::passed, 100},
                          {0x93, Outcome::unknown, 100},   {0x74, Outcome::readFailure, 100}, {0x10, Outcome::abortedByHost, 100}};
    for (const auto& c : cases) {
        auto data = filled(512, 0);
        data[363] = c.status;
        const auto progress = Progress::fromSMARTData(data);
        ASSERT_TRUE(progress);
        EXPECT_EQ(progress->outcome, c.outcome) << std::hex << int(c.status);
        EXPECT_EQ(progress->percentDone, c.percentDone) << std::hex << int(c.status);
        // The duration bytes are 0 in this page, which reads as no duration given, not as 0
        // minutes.
        EXPECT_EQ(progress->shortMinutes, std::nullopt);
        EXPECT_EQ(progress->extendedMinutes, std::nullopt);
    }

    const auto running = Progress::fromSMARTData(page("ata/hdd-data.hex"));
    // The low byte comes first: 1Eh + 256 * 01h = 30 + 256 = 286 minutes.
    EXPECT_EQ(running, (Progress{Outcome::inProgress, 70, 2, 286})); // bytes 375-376 = 1E 01
    const auto idle = Progress::fromSMARTData(page("ata/ssd-data.hex"));
    EXPECT_EQ(idle, (Progress{Outcome::passed, 100, 2, 30}));

    // Byte 376 is the last one needed, so 377 bytes are the shortest page accepted.
    EXPECT_FALSE(Progress::fromSMARTData(truncated(page("ata/hdd-data.hex"), 376)));
    EXPECT_TRUE(Progress::fromSMARTData(truncated(page("ata/hdd-data.hex"), 377)));
    auto noExtended = filled(377, 0);
    noExtended[373] = 0xFF; // "see bytes 375-376", which hold 0
    EXPECT_EQ(Progress::fromSMARTData(noExtended)->extendedMinutes, std::nullopt);
}

TEST(SelfTest, ParsesTheLogNewestFirst)
{
    const auto entries = parseLog(page("ata/selftest-log.hex"));
    ASSERT_EQ(entries.size(), 5u);
    // Index 3: descriptors 3, 2, 1, then 5, 4.
    EXPECT_EQ(entries[0], (Entry{0x01, Outcome::readFailure, 1200, 0x00ABCDEF}));
    // The walk goes back from the index and, after descriptor 1, on from 21. Empty descriptors are
    // left out, which is why 5 comes straight after 1.
    EXPECT_EQ(entries[1], (Entry{0x02, Outcome::passed, 1100, std::nullopt}));
    EXPECT_EQ(entries[2], (Entry{0x01, Outcome::passed, 1000, std::nullopt}));
    EXPECT_EQ(entries[3], (Entry{0x02, Outcome::abortedByHost, 900, std::nullopt}));
    EXPECT_EQ(entries[4], (Entry{0x81, Outcome::passed, 800, std::nullopt})); // a passed test keeps no LBA
    // The label ignores the top bit, so 81h reads like 01h, but kind keeps the byte as it was
    // logged.
    EXPECT_EQ(entries[4].kindLabel(), "Short");
    EXPECT_EQ(entries[4].testName(), "Short test");
    EXPECT_EQ(entries[0].testName(), "Short test");
}

TEST(SelfTest, LogEdges)
{
    auto log = page("ata/selftest-log.hex");
    // The index counts from 1 to 21. 0 and values above 21 give an empty list, so they never
    // select a descriptor outside the ring.
    for (const int index : {0, 22, 255}) {
        auto changed = log;
        changed[508] = static_cast<std::uint8_t>(index);
        EXPECT_TRUE(parseLog(changed).empty()) << int(index);
    }
    EXPECT_TRUE(parseLog(truncated(log, 511)).empty());

    auto wrapped = filled(512, 0);
    wrapped[508] = 21;
    // Descriptor n starts at 2 + 24 * (n - 1), which is byte 482 for 21. Its first byte is the
    // test number, the second the status, the third and fourth the hours, and the four from offset
    // 5 the failing LBA.
    wrapped[2 + 24 * 20] = 0x02;   // descriptor 21
    wrapped[2 + 24 * 20 + 1] = 0x70; // read failure, LBA FFFFFFFFh
    std::fill_n(wrapped.begin() + 2 + 24 * 20 + 5, 4, 0xFF);
    wrapped[2] = 0x00;
    wrapped[3] = 0x01; // descriptor 1: number 0, status 01h is not "both bytes 0"
    const auto entries = parseLog(wrapped);
    // Descriptors 2 to 20 are all zero and drop out. The FFFFFFFFh in the newest one stands for no
    // address, so its failure is kept without an LBA.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].kind, 0x02);
    EXPECT_EQ(entries[0].failingLBA, std::nullopt);
    EXPECT_EQ(entries[1].kindLabel(), "Other");
    EXPECT_EQ(entries[1].testName(), "Other test");
}

TEST(SelfTest, OutcomesAndTexts)
{
    // Goes through each byte value, so an outcome added or removed has to be matched here. A
    // failure sentence must exist exactly for the outcomes that failed() accepts.
    for (int raw = 0; raw <= 255; ++raw) {
        const auto outcome = outcomeFromRawValue(raw);
        const bool known = raw <= 8 || raw == 15 || raw == 255;
        EXPECT_EQ(outcome.has_value(), known) << raw;
        if (outcome) {
            EXPECT_EQ(static_cast<int>(*outcome), raw);
            EXPECT_EQ(failureSentence(*outcome).has_value(), failed(*outcome));
        }
    }
    // Only the high half decides: 9 belongs to no outcome and becomes unknown, and 3 is the fatal
    // error whatever the low half holds.
    EXPECT_EQ(outcomeFromStatusByte(0x9F), Outcome::unknown);
    EXPECT_EQ(outcomeFromStatusByte(0x3A), Outcome::fatalError);
    EXPECT_TRUE(failed(Outcome::handlingDamage));
    EXPECT_FALSE(failed(Outcome::abortedByHost));
    EXPECT_EQ(label(Outcome::abortedByHost), "Cancelled");
    EXPECT_EQ(label(Outcome::fatalError), "Failed: couldn't complete");
    EXPECT_EQ(failureSentence(Outcome::readFailure), "The drive's last self-test failed on a read error.");
    for (const auto outcome : {Outcome::passed, Outcome::inProgress, Outcome::unknown}) {
        EXPECT_EQ(failureSentence(outcome), std::nullopt);
    }
    EXPECT_EQ(kindFromRawValue(1), Kind::short_);
    EXPECT_EQ(kindFromRawValue(2), Kind::extended);
    // Kind knows only 1 and 2, although a logged entry can also carry 3 or 4 and has labels for
    // them.
    EXPECT_EQ(kindFromRawValue(3), std::nullopt);
    const char* labels[] = {"Other", "Short", "Extended", "Conveyance", "Selective", "Other"};
    for (std::uint8_t kind = 0; kind <= 5; ++kind) EXPECT_EQ((Entry{kind, SelfTest::Outcome::passed, 0, std::nullopt}.kindLabel()), labels[kind]);
}

TEST(SelfTest, EntryJson)
{
    const Entry failedEntry{0x02, Outcome::readFailure, 4321, 77};
    // The outcome is stored as its number, so the enum values are part of the saved format and
    // can't be renumbered freely.
    EXPECT_EQ(failedEntry.toJson(), nlohmann::json::parse(R"({"kind":2,"outcome":7,"powerOnHours":4321,"failingLBA":77})"));
    const Entry passed{0x81, Outcome::passed, 5, std::nullopt};
    EXPECT_FALSE(passed.toJson().contains("failingLBA"));
    for (const auto& entry : {failedEntry, passed}) EXPECT_EQ(Entry::fromJson(entry.toJson()).value(), entry);

    // An LBA of null reads the same as a missing one, and keys that aren't known are ignored.
    EXPECT_EQ(Entry::fromJson(nlohmann::json::parse(R"({"kind":1,"outcome":0,"powerOnHours":3,"failingLBA":null,"extra":true})")).value(),
              (Entry{1, Outcome::passed, 3, std::nullopt}));
    // In turn: an outcome without a meaning, an outcome as text, a kind above 8 bits, missing
    // hours, an LBA of 2^32, one more than 32 bits hold, and an array in place of an object.
    for (const char* bad : {R"({"kind":1,"outcome":9,"powerOnHours":3})", R"({"kind":1,"outcome":"passed","powerOnHours":3})",
                            R"({"kind":256,"outcome":0,"powerOnHours":3})", R"({"kind":1,"outcome":0})",
                            R"({"kind":1,"outcome":0,"powerOnHours":3,"failingLBA":4294967296})", R"([1,0,3])"}) {
        EXPECT_FALSE(Entry::fromJson(nlohmann::json::parse(bad)).ok()) << bad;
    }
    std::unordered_set<Entry> set{failedEntry, passed, failedEntry};
    // The repeated entry has to hash and compare equal to the first, so three insertions leave
    // two.
    EXPECT_EQ(set.size(), 2u);
}

// The mark of the log's newest entry moves with every logged test, also
// within one power-on hour and when the index wraps from 21 to 1.
TEST(SelfTest, LogMark)
{
    const auto log = page("ata/selftest-log.hex");
    EXPECT_EQ(logMark(log), (LogMark{3, 1200}));
    EXPECT_FALSE(logMark(truncated(log, 511)));
    auto empty = filled(512, 0);
    // A log without tests still has a mark, so the first test ever logged can be seen as a change.
    // An index of 22 gives no mark at all.
    EXPECT_EQ(logMark(empty), (LogMark{0, std::nullopt}));
    empty[508] = 22;
    EXPECT_FALSE(logMark(empty));

    auto wrapped = filled(512, 0);
    wrapped[508] = 21;
    wrapped[2 + 24 * 20] = 0x01;
    wrapped[2 + 24 * 20 + 2] = 0x10; // 16 hours
    const auto before = logMark(wrapped);
    wrapped[508] = 1;
    wrapped[2] = 0x01;
    wrapped[2 + 2] = 0x10; // the same hour, the next place
    const auto after = logMark(wrapped);
    ASSERT_TRUE(before && after);
    // Both marks say 16 hours, so the hours alone would miss the new test. Only the index, going
    // from 21 to 1, tells them apart.
    EXPECT_EQ(before->newestPowerOnHours, after->newestPowerOnHours);
    EXPECT_NE(*before, *after);
}
