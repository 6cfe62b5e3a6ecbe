/*
 * Checks how readings from a drive become a health verdict, and how I/O counters become an error
 * total and transfer rates. The verdict comes either from a critical warning byte or from a list
 * of ATA attributes, and has to survive the way through its text and JSON forms. The I/O tests
 * build pairs of samples and compare them: a rate is the growth of a counter divided by the growth
 * of the uptime, with limits for restarts, empty intervals and very large counters.
 */
#include "DriveKit/smart/IOStats.h"
#include "DriveKit/smart/SMARTStatus.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <limits>

using namespace DriveKit;
using namespace std::chrono_literals;

TEST(SMARTStatus, FromTheCriticalWarningByte)
{
    // Bits 02h, 40h and 80h alone don't make a drive fail. C2h sets these three together and still
    // gives verified.
    for (const int byte : {0x00, 0x02, 0x40, 0x80, 0xC2}) {
        EXPECT_EQ(smartStatusFromCriticalWarning(static_cast<std::uint8_t>(byte)), SMARTStatus::verified) << int(byte);
    }
    // One failing bit is enough whatever else is set: 03h is the ignored 02h plus 01h.
    for (const int byte : {0x01, 0x04, 0x08, 0x10, 0x20, 0x03, 0xFF}) {
        EXPECT_EQ(smartStatusFromCriticalWarning(static_cast<std::uint8_t>(byte)), SMARTStatus::failing) << int(byte);
    }
}

// Data read over a USB enclosure's own pipes gives the verdict the drive
// works out itself: a pre-failure attribute at or below its threshold fails.
TEST(SMARTStatus, FromTheAttributesAsTheDriveJudgesThem)
{
    // The value fills two neighbouring fields and the last one is 0, so the cases differ just in
    // id, flags, value and threshold.
    const auto attribute = [](std::uint8_t id, std::uint16_t flags, std::uint8_t value, std::uint8_t threshold) {
        return ATAAttribute{id, flags, value, value, threshold, 0};
    };
    struct Case {
        const char* what;
        std::vector<ATAAttribute> attributes;
        SMARTStatus status;
    };
    // Bit 0 of the flags marks a pre-failure attribute: 33h has it, while 22h, 30h and 32h don't.
    // That is why attribute 194 stays verified at 30 with a threshold of 40. When all thresholds
    // are 0, as smart() leaves them after a failed thresholds read, there is nothing to judge by,
    // and the verdict is notSupported rather than verified. A threshold of 254 is passed over
    // although 100 lies below it.
    const std::vector<Case> cases{
        {"no data", {}, SMARTStatus::notSupported},
        {"no thresholds page", {attribute(5, 0x33, 100, 0), attribute(9, 0x32, 50, 0)}, SMARTStatus::notSupported},
        {"thresholds, none crossed", {attribute(5, 0x33, 200, 140), attribute(198, 0x30, 200, 0)}, SMARTStatus::verified},
        {"a pre-failure attribute at its threshold", {attribute(5, 0x33, 140, 140)}, SMARTStatus::failing},
        {"an old-age attribute at its threshold", {attribute(5, 0x33, 200, 140), attribute(194, 0x22, 30, 40)},
         SMARTStatus::verified},
        {"a threshold of 254 never fails", {attribute(5, 0x33, 200, 140), attribute(10, 0x33, 100, 254)},
         SMARTStatus::verified},
    };
    for (const auto& c : cases) EXPECT_EQ(smartStatusFromAttributes(c.attributes), c.status) << c.what;
}

TEST(SMARTStatus, RawValuesLabelsAndJson)
{
    struct Case {
        SMARTStatus status;
        const char* raw;
        const char* label;
    };
    for (const auto& c : {Case{SMARTStatus::verified, "verified", "Verified"}, Case{SMARTStatus::failing, "failing", "Failing"},
                          Case{SMARTStatus::notSupported, "notSupported", "Not supported"}}) {
        EXPECT_EQ(smartStatusRawValue(c.status), c.raw);
        EXPECT_EQ(smartStatusFromRawValue(c.raw), c.status);
        EXPECT_EQ(smartStatusLabel(c.status), c.label);
        EXPECT_EQ(smartStatusToJson(c.status), nlohmann::json(c.raw));
        EXPECT_EQ(smartStatusFromJson(nlohmann::json(c.raw)).value(), c.status);
    }
    // The text has to match exactly, capitals included. Wrong text, a number and null all come
    // back as a failed result.
    EXPECT_FALSE(smartStatusFromJson(nlohmann::json("NotSupported")).ok());
    EXPECT_FALSE(smartStatusFromJson(nlohmann::json(1)).ok());
    EXPECT_FALSE(smartStatusFromJson(nlohmann::json()).ok());
}

TEST(IOStats, TheErrorCountIsWhatTheSystemKeeps)
{
    using Count = std::optional<std::uint64_t>;
    struct Case {
        // An empty count means that the system doesn't keep it, which is different from a count of
        // 0.
        Count readErrors, writeErrors, errors;
        Count expected;
        const char* what;
    };
    // A missing direction adds nothing to the sum, so 5 and no count give 5. The result is empty
    // only in the case where all three are missing. The last case would wrap to 0 if it were added
    // plainly, as the maximum plus 1 doesn't fit in 64 bits.
    const Case cases[] = {
        {3, 4, std::nullopt, 7, "both directions"},
        {0, 0, std::nullopt, 0, "a clean drive that is counted"},
        {5, std::nullopt, std::nullopt, 5, "one direction kept"},
        {std::nullopt, std::nullopt, 9, 9, "a total without directions (Linux's ioerr_cnt)"},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "nothing kept: no count, not 0"},
        {std::numeric_limits<std::uint64_t>::max(), 1, std::nullopt, std::numeric_limits<std::uint64_t>::max(),
         "the sum saturates"},
    };
    for (const auto& c : cases) {
        IOStats stats;
        stats.readErrors = c.readErrors;
        stats.writeErrors = c.writeErrors;
        stats.errors = c.errors;
        EXPECT_EQ(stats.errorCount(), c.expected) << c.what;
    }
}

TEST(IOStats, RatesUseTheMonotonicClock)
{
    // Takes uptime and wall time separately so that a case can make the two clocks disagree.
    const auto at = [](std::uint64_t read, std::uint64_t written, Support::Duration uptime, std::int64_t wallSeconds) {
        IOStats stats;
        stats.bytesRead = read;
        stats.bytesWritten = written;
        stats.sampledUptime = uptime;
        stats.sampledAt = Support::dateFromUnixSeconds(wallSeconds);
        return stats;
    };
    const auto older = at(1'000, 5'000, 100s, 1'765'000'000);

    // 2'000 bytes read and 4'000 written in 102 - 100 = 2 seconds give 1'000 and 2'000 per second.
    // With the 1 ms minimum below, 1'000 bytes give 1'000'000 per second.
    EXPECT_EQ(at(3'000, 9'000, 102s, 1'765'000'002).rates(older), (IOStats::Rates{1'000, 2'000}));
    // The same moment: the interval counts as 1 ms.
    EXPECT_EQ(at(2'000, 5'000, 100s, 1'765'000'000).rates(older), (IOStats::Rates{1'000'000, 0}));
    // The wall clock jumped back an hour between the samples: no effect on the rate.
    EXPECT_EQ(at(3'000, 5'000, 101s, 1'764'996'401).rates(older), (IOStats::Rates{2'000, 0}));
    // The wall clock jumped forward a day: still one second.
    EXPECT_EQ(at(3'000, 5'000, 101s, 1'765'086'401).rates(older), (IOStats::Rates{2'000, 0}));
    // Samples given in the wrong order: the interval is at least 1 ms, the counters went down.
    EXPECT_EQ(older.rates(at(3'000, 9'000, 102s, 1'765'000'002)), (IOStats::Rates{0, 0}));

    // A counter that went backwards is a new driver instance: no transfer.
    const auto restarted = at(9'000, 10, 105s, 1'765'000'005);
    // One falling counter is enough. Here the written bytes drop from 5'000 to 10 while the read
    // bytes grow, and both rates still become 0.
    EXPECT_TRUE(restarted.isRestart(older));
    EXPECT_EQ(restarted.rates(older), (IOStats::Rates{0, 0}));
    EXPECT_TRUE(at(10, 9'000, 105s, 0).isRestart(older));
    // Equal counters mean an idle drive, not a restart.
    EXPECT_FALSE(at(1'000, 5'000, 105s, 0).isRestart(older));

    // Counters near 2^64 never give a negative or wrapped rate.
    const auto huge = at(std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::uint64_t>::max(), 101s, 0);
    const auto rates = huge.rates(older);
    // The counters grow by nearly 2^64, about 1.84e19, in one second. A signed difference would
    // come out negative and fail here.
    EXPECT_GT(rates.read, 1.8e19);
    EXPECT_GT(rates.write, 1.8e19);
}
