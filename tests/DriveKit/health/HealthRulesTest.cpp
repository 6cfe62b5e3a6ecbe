/*
 * Pins the verdict that each health rule gives on both sides of its limits, mostly through tables
 * of an input and the verdict expected for it. A loop feeds each row to the rule and prints the
 * input when the result differs, so a failing row can be found without a debugger. The rules are
 * plain functions without shared state, so rows and tests can run in any order. The exception is
 * worded messages, which depend on the current locale, so those tests hold a ScopedLocale while
 * they compare text. Moving a limit in the rules means moving the two rows that sit on either side
 * of it here.
 */
#include "DriveKit/health/HealthRules.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace DriveKit;
using TestSupport::ScopedLocale;

namespace {

// The ends of the integer ranges stand in the tables next to ordinary values. They catch a rule
// that narrows its argument or does arithmetic that overflows before it compares.
constexpr auto mostUnsigned = std::numeric_limits<std::uint64_t>::max();
constexpr auto mostSigned = std::numeric_limits<std::int64_t>::max();
constexpr auto leastSigned = std::numeric_limits<std::int64_t>::min();

} // namespace

TEST(HealthRules, CountRulesAtTheirBoundaries)
{
    using Rule = Verdict (*)(std::uint64_t);
    // The name travels with the rule because a function pointer says nothing useful in a failure
    // message.
    struct Case {
        const char* name;
        Rule rule;
        std::uint64_t count;
        Verdict verdict;
    };
    // The rules differ in how far one event takes them. A first command timeout gives watch and
    // more of them stay there, a first media error gives warning, and a first offline
    // uncorrectable sector gives failing at once. Reallocated sectors have two steps: 1 to 10 give
    // watch, 11 and up give warning.
    const Case cases[] = {
        {"mediaErrors", HealthRules::mediaErrors, 0, Verdict::healthy},
        {"mediaErrors", HealthRules::mediaErrors, 1, Verdict::warning},
        {"mediaErrors", HealthRules::mediaErrors, mostUnsigned, Verdict::warning},
        {"reportedUncorrectable", HealthRules::reportedUncorrectable, 0, Verdict::healthy},
        {"reportedUncorrectable", HealthRules::reportedUncorrectable, 1, Verdict::warning},
        {"spinRetries", HealthRules::spinRetries, 0, Verdict::healthy},
        {"spinRetries", HealthRules::spinRetries, 1, Verdict::warning},
        {"commandTimeouts", HealthRules::commandTimeouts, 0, Verdict::healthy},
        {"commandTimeouts", HealthRules::commandTimeouts, 1, Verdict::watch},
        {"commandTimeouts", HealthRules::commandTimeouts, mostUnsigned, Verdict::watch},
        {"offlineUncorrectable", HealthRules::offlineUncorrectable, 0, Verdict::healthy},
        {"offlineUncorrectable", HealthRules::offlineUncorrectable, 1, Verdict::failing},
        {"reallocated", HealthRules::reallocated, 0, Verdict::healthy},
        {"reallocated", HealthRules::reallocated, 1, Verdict::watch},
        {"reallocated", HealthRules::reallocated, 10, Verdict::watch},
        {"reallocated", HealthRules::reallocated, 11, Verdict::warning},
        {"reallocated", HealthRules::reallocated, mostUnsigned, Verdict::warning},
    };
    for (const auto& c : cases) EXPECT_EQ(c.rule(c.count), c.verdict) << c.name << " " << c.count;

    // The count is judged against the second argument and must exceed it: 3 against 3 is healthy,
    // 4 against 3 is a warning. The pair of largest values guards the comparison itself, since a
    // test written as "at least limit + 1" would wrap to 0 and warn here.
    EXPECT_EQ(HealthRules::pending(3, 3), Verdict::healthy);
    EXPECT_EQ(HealthRules::pending(4, 3), Verdict::warning);
    EXPECT_EQ(HealthRules::pending(mostUnsigned, mostUnsigned), Verdict::healthy);
}

TEST(HealthRules, PercentRulesAtTheirBoundaries)
{
    // Up to 69 is healthy, 70 to 89 is watch, and from 90 on it is a warning. Wear alone goes no
    // further than that, even at 255 or the largest integer. Negative values count as no wear.
    const std::pair<std::int64_t, Verdict> used[] = {
        {leastSigned, Verdict::healthy}, {-1, Verdict::healthy}, {0, Verdict::healthy},  {69, Verdict::healthy},
        {70, Verdict::watch},            {89, Verdict::watch},   {90, Verdict::warning}, {100, Verdict::warning},
        {255, Verdict::warning},         {mostSigned, Verdict::warning},
    };
    for (const auto& [value, verdict] : used) EXPECT_EQ(HealthRules::percentageUsed(value), verdict) << value;

    // These are the bands of the used percentage seen from the other side: 30 left matches 70
    // used, and 10 left matches 90 used. Out-of-range values fall to the nearer end, so -5 is
    // judged like 0 and 150 like 100.
    const std::pair<std::int64_t, Verdict> left[] = {
        {leastSigned, Verdict::warning}, {-5, Verdict::warning}, {0, Verdict::warning},  {10, Verdict::warning},
        {11, Verdict::watch},            {30, Verdict::watch},   {31, Verdict::healthy}, {100, Verdict::healthy},
        {150, Verdict::healthy},         {mostSigned, Verdict::healthy},
    };
    for (const auto& [value, verdict] : left) EXPECT_EQ(HealthRules::lifeLeft(value), verdict) << value;
}

TEST(HealthRules, TemperatureByKindOfDrive)
{
    // The kind of drive has three states, because a drive that doesn't say whether it is an SSD
    // must still be judged.
    struct Case {
        std::int64_t celsius;
        std::optional<bool> isSSD;
        Verdict verdict;
    };
    // The limit is 70 degrees for an SSD and 55 for a hard disk. An unknown kind takes the
    // stricter 55. The 60-degree rows show the difference: healthy for an SSD, watch for a hard
    // disk. Heat gives watch at worst, even at the largest integer.
    const Case cases[] = {
        {54, std::nullopt, Verdict::healthy}, {55, std::nullopt, Verdict::watch}, {54, false, Verdict::healthy},
        {55, false, Verdict::watch},          {69, true, Verdict::healthy},       {70, true, Verdict::watch},
        {60, true, Verdict::healthy},         {60, false, Verdict::watch},        {-40, false, Verdict::healthy},
        {leastSigned, true, Verdict::healthy}, {mostSigned, true, Verdict::watch},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HealthRules::ataTemperature(c.celsius, c.isSSD), c.verdict)
            << c.celsius << (c.isSSD ? (*c.isSSD ? " ssd" : " hdd") : " unknown");
    }
}

TEST(HealthRules, CriticalWarningBitsOneByOne)
{
    // Indexed by bit number. The order isn't by severity: bit 0 and bit 3 are failed, while bit 1
    // between them and bit 2 is only watch. The two highest bits carry no verdict.
    const Verdict bits[] = {Verdict::failed,  Verdict::watch,   Verdict::failing, Verdict::failed,
                            Verdict::warning, Verdict::warning, Verdict::healthy, Verdict::healthy};
    for (int bit = 0; bit < 8; ++bit) {
        // A byte with a single bit set must give the same verdict as asking for that bit by its
        // number, which ties the two functions together.
        const auto byte = static_cast<std::uint8_t>(1u << bit);
        EXPECT_EQ(HealthRules::criticalWarningBit(bit), bits[bit]) << bit;
        EXPECT_EQ(HealthRules::criticalWarning(byte), bits[bit]) << bit;
        // This rule looks at bit 1 alone, so the seven other bits leave it healthy even where the
        // whole byte would be failed.
        EXPECT_EQ(HealthRules::temperatureWarning(byte), bit == 1 ? Verdict::watch : Verdict::healthy) << bit;
    }
    // Bit numbers outside 0 to 7 are healthy. Shifting by a negative or oversized number is
    // undefined in C++, so the range has to be settled before a shift or a table lookup.
    for (const int outside : {-1, 8, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        EXPECT_EQ(HealthRules::criticalWarningBit(outside), Verdict::healthy) << outside;
    }
    // The worst set bit wins.
    const std::pair<std::uint8_t, Verdict> bytes[] = {
        {0x00, Verdict::healthy}, {0x02, Verdict::watch},   {0x06, Verdict::failing}, {0x30, Verdict::warning},
        {0xC0, Verdict::healthy}, {0x01, Verdict::failed},  {0x0A, Verdict::failed},  {0xFF, Verdict::failed},
        {0x32, Verdict::warning}, {0xC2, Verdict::watch},
    };
    // For example 0x32 sets bits 1, 4 and 5, which are watch, warning and warning, so the byte is
    // a warning. 0x0A sets bits 1 and 3 and is failed. The cast to int is for the message, as a
    // uint8_t would be printed as a character.
    for (const auto& [byte, verdict] : bytes) EXPECT_EQ(HealthRules::criticalWarning(byte), verdict) << int(byte);
    // 0xFD is a full byte with bit 1 taken out.
    EXPECT_EQ(HealthRules::temperatureWarning(0xFD), Verdict::healthy);
}

TEST(HealthRules, AttributesPastTheirThreshold)
{
    struct Case {
        std::uint16_t flags;
        std::uint8_t value;
        std::uint8_t threshold;
        Verdict verdict;
    };
    // An attribute trips when its value is at or below its threshold. Bit 0 of the flags then
    // picks the verdict: 0x0033 has it and gives failing, 0x0032 lacks it and gives warning. A
    // threshold of 253 is the highest that can still trip.
    const Case cases[] = {
        {0x0033, 10, 10, Verdict::failing}, // pre-failure, at its threshold
        {0x0032, 10, 10, Verdict::warning}, // advisory
        {0x0033, 9, 0, Verdict::healthy},   // no threshold
        {0x0033, 9, 254, Verdict::healthy}, // 254 and 255 never trip
        {0x0033, 9, 255, Verdict::healthy},
        {0x0033, 11, 10, Verdict::healthy},
        {0x0001, 253, 253, Verdict::failing},
        {0x0001, 0, 1, Verdict::failing},
        {0x0000, 1, 1, Verdict::warning},
    };
    for (const auto& c : cases) {
        // The third and fourth members get the same number, so this test doesn't settle which of
        // the two the rule compares.
        const ATAAttribute attribute{5, c.flags, c.value, c.value, c.threshold, 0};
        EXPECT_EQ(HealthRules::attribute(attribute), c.verdict)
            << int(c.value) << " / " << int(c.threshold) << " flags " << c.flags;
    }
}

TEST(HealthRules, SelfTestOutcomes)
{
    using SelfTestOutcome = SelfTest::Outcome;
    // A drive without a self-test result isn't marked down for it.
    EXPECT_EQ(HealthRules::selfTest(std::nullopt), Verdict::healthy);
    // A test that was aborted, interrupted, is still running or ended in an unknown way says
    // nothing against the drive, so it stays healthy. Each real failure gives failing, with no
    // milder step between.
    const std::pair<SelfTestOutcome, Verdict> outcomes[] = {
        {SelfTestOutcome::passed, Verdict::healthy},           {SelfTestOutcome::abortedByHost, Verdict::healthy},
        {SelfTestOutcome::interruptedByReset, Verdict::healthy}, {SelfTestOutcome::fatalError, Verdict::failing},
        {SelfTestOutcome::unknownFailure, Verdict::failing},   {SelfTestOutcome::electricalFailure, Verdict::failing},
        {SelfTestOutcome::servoFailure, Verdict::failing},     {SelfTestOutcome::readFailure, Verdict::failing},
        {SelfTestOutcome::handlingDamage, Verdict::failing},   {SelfTestOutcome::inProgress, Verdict::healthy},
        {SelfTestOutcome::unknown, Verdict::healthy},
    };
    for (const auto& [outcome, verdict] : outcomes) {
        // The other members keep their defaults, so the verdict has to come from the outcome
        // alone.
        SelfTest::Entry entry;
        entry.outcome = outcome;
        EXPECT_EQ(HealthRules::selfTest(entry), verdict) << static_cast<int>(outcome);
    }
}

TEST(HealthRules, SpareVerdictAndMessage)
{
    // The expected sentences are English, so the locale is fixed for the whole test.
    ScopedLocale english("en_US");
    // No message goes with a healthy verdict, hence the optional.
    struct Case {
        std::int64_t spare;
        std::optional<std::int64_t> threshold;
        bool alarm;
        Verdict verdict;
        std::optional<std::string> message;
    };
    // The alarm is judged first, then a spare of 0 or less. With threshold 10, up to 10 is failed
    // and up to 15 failing. Up to 49 is a warning, up to 89 watch, and from 90 on healthy.
    // Threshold 40 stretches the warning band to 60, which is 20 above it. The failing band comes
    // before the healthy limit: 92 with threshold 89 is failing, 95 is healthy. Without a usable
    // threshold, 1 to 9 is failing.
    const Case cases[] = {
        {5, 10, false, Verdict::failed, "Spare capacity is at or below the critical threshold (5%)."},
        {10, 10, false, Verdict::failed, "Spare capacity is at or below the critical threshold (10%)."},
        {11, 10, false, Verdict::failing, "Spare capacity is close to the critical threshold (11%)."},
        {14, 10, false, Verdict::failing, "Spare capacity is close to the critical threshold (14%)."},
        {15, 10, false, Verdict::failing, "Spare capacity is close to the critical threshold (15%)."},
        {16, 10, false, Verdict::warning, "Spare capacity has dropped to 16%."},
        {31, 10, false, Verdict::warning, "Spare capacity has dropped to 31%."},
        {49, 10, false, Verdict::warning, "Spare capacity has dropped to 49%."},
        {50, 10, false, Verdict::watch, "Spare capacity has started to shrink (50%)."},
        {60, 10, false, Verdict::watch, "Spare capacity has started to shrink (60%)."},
        {89, 10, false, Verdict::watch, "Spare capacity has started to shrink (89%)."},
        {90, 10, false, Verdict::healthy, std::nullopt},
        {95, 10, false, Verdict::healthy, std::nullopt},
        {55, 40, false, Verdict::warning, "Spare capacity has dropped to 55%."},
        {60, 40, false, Verdict::warning, "Spare capacity has dropped to 60%."},
        {61, 40, false, Verdict::watch, "Spare capacity has started to shrink (61%)."},
        {95, 90, false, Verdict::healthy, std::nullopt}, // 90 is not a usable threshold
        {92, 89, false, Verdict::failing, "Spare capacity is close to the critical threshold (92%)."},
        {94, 89, false, Verdict::failing, "Spare capacity is close to the critical threshold (94%)."},
        {95, 89, false, Verdict::healthy, std::nullopt},
        {45, 50, false, Verdict::failed, "Spare capacity is at or below the critical threshold (45%)."},
        {100, 10, true, Verdict::failed, "The drive reports spare capacity below its critical threshold (100%)."},
        {100, std::nullopt, true, Verdict::failed,
         "The drive reports spare capacity below its critical threshold (100%)."},
        {0, std::nullopt, true, Verdict::failed, "The drive reports spare capacity below its critical threshold (0%)."},
        {0, std::nullopt, false, Verdict::failed, "The drive has no spare capacity left."},
        {0, 10, false, Verdict::failed, "The drive has no spare capacity left."},
        {1, std::nullopt, false, Verdict::failing, "Spare capacity is nearly used up (1%)."},
        {9, std::nullopt, false, Verdict::failing, "Spare capacity is nearly used up (9%)."},
        {9, 0, false, Verdict::failing, "Spare capacity is nearly used up (9%)."},
        {9, 255, false, Verdict::failing, "Spare capacity is nearly used up (9%)."},
        {10, std::nullopt, false, Verdict::warning, "Spare capacity has dropped to 10%."},
        {90, std::nullopt, false, Verdict::healthy, std::nullopt},
        {-3, -3, false, Verdict::failed, "The drive has no spare capacity left."},
        {leastSigned, std::nullopt, false, Verdict::failed, "The drive has no spare capacity left."},
        {255, 10, false, Verdict::healthy, std::nullopt},
        {mostSigned, 89, false, Verdict::healthy, std::nullopt},
        {50, mostSigned, false, Verdict::watch, "Spare capacity has started to shrink (50%)."},
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.spare) + " / " +
                                  (c.threshold ? std::to_string(*c.threshold) : std::string("none")) +
                                  (c.alarm ? " alarm" : "");
        // Both functions get the same arguments, so a limit changed in one of them but not in the
        // other shows up here.
        EXPECT_EQ(HealthRules::spare(c.spare, c.threshold, c.alarm), c.verdict) << what;
        EXPECT_EQ(HealthRules::spareMessage(c.spare, c.threshold, c.alarm), c.message) << what;
    }

    // Thresholds from 1 to 89 are usable. Others are treated as absent, which also keeps additions
    // such as threshold + 5 away from the end of the integer range.
    for (const std::int64_t usable : {1, 50, 89}) EXPECT_EQ(HealthRules::usableSpareThreshold(usable), usable);
    // The casts give the list one element type, without which the loop wouldn't compile.
    for (const std::int64_t unused : {leastSigned, std::int64_t{-1}, std::int64_t{0}, std::int64_t{90}, mostSigned}) {
        EXPECT_EQ(HealthRules::usableSpareThreshold(unused), std::nullopt) << unused;
    }
    EXPECT_EQ(HealthRules::usableSpareThreshold(std::nullopt), std::nullopt);
}

TEST(HealthRules, SpareMessageInTheUsersLocale)
{
    {
        // The inner block ends the German locale before the Arabic one begins.
        ScopedLocale german("de_DE");
        // The space before the percent sign is a no-break space, written as an escape because it
        // looks like an ordinary one. A spare of 40 takes the "dropped to" sentence, while the 9
        // below takes the "nearly used up" one.
        EXPECT_EQ(HealthRules::spareMessage(40, std::nullopt, false), "Die Reservekapazität ist auf 40\u00A0% gesunken.");
    }
    ScopedLocale arabic("ar_EG");
    // The Arabic sentence with the locale's own percentage.
    EXPECT_EQ(HealthRules::spareMessage(9, std::nullopt, false), "السعة الاحتياطية على وشك النفاد (٩٪؜).");
}
