// Pages a drive might send that are short, empty, all ones or noise: every
// parser gives a clear "nothing" or values within their ranges, and never
// reads outside the bytes it is given (the sanitizer build checks that).

#include "DriveKit/smart/SelfTest.h"
#include "DriveKit/smart/ata/ATAAttribute.h"
#include "DriveKit/smart/ata/ATAIdentity.h"
#include "DriveKit/smart/ata/ATAReadings.h"
#include "DriveKit/smart/nvme/NVMeHealth.h"

#include "Pages.h"

#include <gtest/gtest.h>

using namespace DriveKit;
using namespace SmartTestPages;

namespace {

// Checks the ranges that must hold whatever bytes the readings came from. An absent value passes,
// since leaving a reading out is a valid answer to noise; only a value that is present has to be
// plausible.
void expectSaneReadings(const ATAReadings& readings)
{
    if (readings.life) {
        EXPECT_GE(*readings.life, 0);
        EXPECT_LE(*readings.life, 100);
    }
    if (readings.spare) {
        EXPECT_GE(*readings.spare, 0);
        EXPECT_LE(*readings.spare, 100);
    }
    if (readings.temperatureC) {
        EXPECT_GE(*readings.temperatureC, 1);
        EXPECT_LE(*readings.temperatureC, 255);
    }
    // These upper limits are field widths: 16 bits for reallocated sectors and command timeouts,
    // 32 for pending and 24 for hours. A larger value would mean that neighbouring raw bytes
    // leaked into the counter.
    if (readings.reallocated) {
        EXPECT_LE(*readings.reallocated, 0xFFFFu);
    }
    if (readings.commandTimeouts) {
        EXPECT_LE(*readings.commandTimeouts, 0xFFFFu);
    }
    if (readings.pending) {
        EXPECT_LE(*readings.pending, 0xFFFF'FFFFu);
    }
    if (readings.powerOnHours) {
        EXPECT_LE(*readings.powerOnHours, 0xFF'FFFFu);
    }
    // A written total of 0 must be left out, not reported as a reading.
    if (readings.writtenBytes) {
        EXPECT_GT(*readings.writtenBytes, 0u);
    }
    // The combined error count may not be smaller than either of its parts; a total that wrapped
    // around would be.
    if (const auto errors = readings.dataErrors()) {
        EXPECT_GE(*errors, readings.reportedUncorrectable.value_or(0));
        EXPECT_GE(*errors, readings.offlineUncorrectable.value_or(0));
    }
}

struct Fixture {
    const char* name;
    std::size_t size; // the page's full size
};

} // namespace

// Cuts the pages to 0 through 511 bytes, so each parser meets the lengths just below and just
// above what it needs.
TEST(HostilePages, TruncatedAtEveryLength)
{
    const auto nvmeLog = page("nvme/healthy-log.hex");
    const auto nvmeIdentify = page("nvme/identify.hex");
    const auto identify = page("ata/ssd-identify.hex");
    const auto data = page("ata/hdd-data.hex");
    const auto thresholds = page("ata/hdd-thresholds.hex");
    const auto log = page("ata/selftest-log.hex");
    for (std::size_t size = 0; size < 512; ++size) {
        EXPECT_FALSE(NVMeHealth::parse(truncated(nvmeLog, size), std::nullopt)) << size;
        const auto shortIdentify = truncated(nvmeIdentify, size);
        // A short identify page must not cost the health reading: the log is complete here, so
        // parsing still succeeds.
        EXPECT_TRUE(NVMeHealth::parse(nvmeLog, std::span<const std::uint8_t>(shortIdentify))) << size;
        EXPECT_FALSE(ATAIdentity::parse(truncated(identify, size))) << size;
        const auto shortThresholds = truncated(thresholds, size);
        // The attribute table ends at byte 362, which is 2 + 30 entries of 12 bytes, and a page
        // cut inside it yields no attributes. The thresholds are cut to the same size, so from 362
        // on this also shows that a short threshold page does not discard the attributes.
        const auto attributes = ATAAttribute::parse(truncated(data, size), std::span<const std::uint8_t>(shortThresholds));
        EXPECT_EQ(attributes.empty(), size < 362) << size;
        // Progress needs the bytes up to offset 376, hence at least 377 of them. The self-test log
        // below is accepted only at its full 512 bytes.
        EXPECT_EQ(SelfTest::Progress::fromSMARTData(truncated(data, size)).has_value(), size >= 377) << size;
        EXPECT_TRUE(SelfTest::parseLog(truncated(log, size)).empty()) << size;
    }
}

TEST(HostilePages, AllZero)
{
    // The buffer is larger than the 512-byte pages, so what is rejected below is rejected for its
    // content and not for its length.
    const auto zero = filled(4096, 0x00);
    const auto health = NVMeHealth::parse(zero, std::span<const std::uint8_t>(zero));
    ASSERT_TRUE(health); // a log of zeros is a valid, empty reading
    // A raw temperature of 0 means not reported; converting it would give -273.
    EXPECT_EQ(health->temperatureC, std::nullopt);
    EXPECT_EQ(health->model, "");
    EXPECT_EQ(health->details().size(), 12u);
    EXPECT_FALSE(ATAIdentity::parse(zero));
    EXPECT_TRUE(ATAAttribute::parse(zero, std::span<const std::uint8_t>(zero)).empty());
    EXPECT_TRUE(SelfTest::parseLog(zero).empty());
    // Status byte 0 means the last test passed, which counts as 100 percent done, and polling
    // times of 0 are treated as absent.
    EXPECT_EQ(SelfTest::Progress::fromSMARTData(zero), (SelfTest::Progress{SelfTest::Outcome::passed, 100, std::nullopt, std::nullopt}));
}

TEST(HostilePages, AllOnes)
{
    const auto ones = filled(4096, 0xFF);
    const auto health = NVMeHealth::parse(ones, std::span<const std::uint8_t>(ones));
    ASSERT_TRUE(health);
    EXPECT_EQ(health->percentageUsed, 255);
    EXPECT_EQ(health->dataUnitsWritten, std::numeric_limits<std::uint64_t>::max());
    // The raw value 0xFFFF is taken as kelvin without a plausibility limit: 65535 - 273 = 65262.
    EXPECT_EQ(health->temperatureC, 65535 - 273);
    EXPECT_EQ(health->model.substr(0, 3), "\xEF\xBF\xBD"); // texts are replacement characters
    // Even with extreme values, no row may end up without a text.
    for (const auto& row : health->details()) EXPECT_FALSE(row.value.empty()) << row.key;

    EXPECT_FALSE(ATAIdentity::parse(ones));

    // 30 attributes of id 255, every one at value 255 and threshold 255: none failing, all counters masked.
    const auto attributes = ATAAttribute::parse(ones, std::span<const std::uint8_t>(ones));
    // The 30 entries share one id and are still all kept; the parser does not merge duplicates.
    ASSERT_EQ(attributes.size(), 30u);
    for (const auto& attribute : attributes) {
        // The raw value is 6 bytes wide, so all ones gives 48 set bits.
        EXPECT_EQ(attribute.raw, 0xFFFF'FFFF'FFFFu);
        EXPECT_FALSE(attribute.isFailingNow());
    }
    expectSaneReadings(ATAReadings(attributes, "", std::nullopt, std::nullopt, std::numeric_limits<std::int64_t>::max()));

    EXPECT_TRUE(SelfTest::parseLog(ones).empty()); // index FFh
    // The high half of status FFh means in progress. The low half is 15 tenths remaining, or 150
    // percent, so the part done would be -50 and is held at 0.
    const auto progress = SelfTest::Progress::fromSMARTData(ones);
    EXPECT_EQ(progress, (SelfTest::Progress{SelfTest::Outcome::inProgress, 0, 255, 65535}));
}

TEST(HostilePages, RandomPages)
{
    // The pages come from fixed seeds, so a failing seed can be run again. The offsets of 10,000
    // and 20,000 keep the three pages of one round from sharing a seed.
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        const auto bytes = random(4096, seed);
        const auto other = random(512, seed + 10'000);
        const auto health = NVMeHealth::parse(bytes, std::span<const std::uint8_t>(other));
        ASSERT_TRUE(health);
        EXPECT_EQ(health->details().size(), 12u);
        (void)ATAIdentity::parse(bytes);
        const auto attributes = ATAAttribute::parse(bytes, std::span<const std::uint8_t>(other));
        for (const auto& attribute : attributes) {
            // Id 0 marks an empty slot and must have been skipped.
            EXPECT_NE(attribute.id, 0);
            EXPECT_LT(attribute.raw, std::uint64_t{1} << 48);
        }
        // Runs the readings with the drive type unknown and with it known to be an SSD. The seed
        // is widened before the shift, because from seed 4 on the result no longer fits in 32
        // bits.
        for (const std::optional<bool> isSSD : {std::optional<bool>{}, std::optional<bool>{true}}) {
            expectSaneReadings(ATAReadings(attributes, "Vendor X SSD", std::nullopt, isSSD, static_cast<std::int64_t>(seed) << 30));
        }
        auto log = random(512, seed + 20'000);
        // Forces the index byte into 1 to 21, the valid descriptor numbers, so that the random
        // entries are parsed. Seed 20 gives 21, and seed 21 starts again at 1.
        log[508] = static_cast<std::uint8_t>(1 + seed % 21);
        const auto entries = SelfTest::parseLog(log);
        EXPECT_LE(entries.size(), 21u);
        for (const auto& entry : entries) {
            // A failing address belongs only to a failed test, so random bytes in that field must
            // not surface with another outcome.
            if (entry.failingLBA) {
                EXPECT_TRUE(SelfTest::failed(entry.outcome));
            }
        }
        const auto progress = SelfTest::Progress::fromSMARTData(bytes);
        // The page is long enough, so there must be an answer whatever the status byte holds.
        ASSERT_TRUE(progress);
        EXPECT_GE(progress->percentDone, 0);
        EXPECT_LE(progress->percentDone, 100);
    }
}
