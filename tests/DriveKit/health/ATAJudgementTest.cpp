/*
 * Checks how HealthRules turns ATA SMART data into a report with findings, a verdict and a score.
 * An optional identity, the attribute table, the system's view of the drive and the self-test log
 * go into evaluate(). Helpers build healthy tables that with() and without() alter, so that a case
 * can move one signal while the rest stays quiet. The verdict follows the findings, whereas the
 * score is worked out from the readings, so the two are checked separately. Tests that compare
 * sentences set an English locale, since the numbers in them are grouped.
 */
#include "DriveKit/health/HealthRules.h"

#include "HealthFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace DriveKit;
using namespace HealthFixtures;
using Signal = Finding::Signal;
using Outcome = SelfTest::Outcome;
using TestSupport::ScopedLocale;

namespace {

constexpr std::int64_t terabyte = 1'000'204'886'016;
// A model that matches no known drive family, so no family-specific reading of attributes applies,
// such as the pending-sector allowance tested further down.
constexpr const char* genericSSD = "Vendor X SSD";
constexpr const char* noAttributes = "The drive returned no SMART attributes.";

// The normalized value is stored twice, in the third and fourth members. The default flags leave
// bit 0 clear, which makes the attribute advisory: past its threshold it gives a warning. With the
// bit set, as in 0x0033, it gives a failing finding.
ATAAttribute attr(std::uint8_t id, std::uint8_t value, std::uint64_t raw = 0, std::uint8_t threshold = 0,
                  std::uint16_t flags = 0x0032)
{
    return ATAAttribute{id, flags, value, value, threshold, raw};
}

// A rotation rate of 1 is how IDENTIFY marks a solid-state drive. Other rates are revolutions per
// minute, and an absent one leaves the kind open. Passing false for smartEnabled keeps SMART
// supported but turned off, which brings a finding of its own.
ATAIdentity identity(std::string model, std::optional<int> rotationRate, bool smartEnabled = true)
{
    ATAIdentity id;
    id.model = std::move(model);
    id.serial = "S3Z1NB0K123456";
    id.firmware = "RVT04B6Q";
    id.rotationRate = rotationRate;
    id.smartSupported = true;
    id.smartEnabled = smartEnabled;
    id.sataLink = SATALink{SATALink::Speed::gen3, SATALink::Speed::gen3};
    return id;
}

// Kind and hours are fixed, so that only the outcome and the failing address can make a
// difference.
SelfTest::Entry entry(Outcome outcome, std::optional<std::uint32_t> failingLBA = std::nullopt)
{
    SelfTest::Entry e;
    e.kind = 1;
    e.outcome = outcome;
    e.powerOnHours = 1200;
    e.failingLBA = failingLBA;
    return e;
}

// A healthy SATA SSD of no known family: life and spare full, 2,000 hours, a little written.
std::vector<ATAAttribute> healthySSD()
{
    // Attribute 231 carries the life and 232 the spare. The raw value of 241 counts units of 512
    // bytes, so 4,000,000,000 means 2,048,000,000,000 bytes written.
    return {attr(5, 100, 0, 10, 0x0033), attr(9, 100, 2000), attr(194, 70, 30), attr(231, 100),
            attr(232, 100, 0, 10, 0x0033), attr(241, 100, 4'000'000'000)};
}

// The same drive with one attribute replaced or added.
std::vector<ATAAttribute> with(std::vector<ATAAttribute> attributes, const ATAAttribute& changed)
{
    // Replacing in place keeps the order of the table. Only the first entry with the id is
    // changed, and an id not found is appended. The vector is taken by value, so the caller's
    // table stays as it was.
    for (auto& a : attributes) {
        if (a.id == changed.id) {
            a = changed;
            return attributes;
        }
    }
    attributes.push_back(changed);
    return attributes;
}

std::vector<ATAAttribute> without(std::vector<ATAAttribute> attributes, std::uint8_t id)
{
    // Removes every entry with the id, unlike with(), which changes one.
    std::erase_if(attributes, [id](const ATAAttribute& a) { return a.id == id; });
    return attributes;
}

// A hard drive: nothing wrong, 30 °C.
std::vector<ATAAttribute> healthyHDD()
{
    // Has no life or spare attribute, so the score of a hard drive starts from 100 and moves only
    // by penalties and caps.
    return {attr(1, 200, 0, 51, 0x002F), attr(5, 200, 0, 140, 0x0033), attr(9, 90, 20'000), attr(10, 100, 0, 51),
            attr(194, 118, 30), attr(197, 200, 0), attr(198, 200, 0)};
}

// The last argument is the system's solid-state flag, which decides the kind when IDENTIFY gives
// no rotation rate or there is no identity.
const Drive ssdDrive = drive("Vendor X SSD", terabyte, true);
const Drive hddDrive = drive("WDC WD40EFRX", 4'000'787'030'016, false);

} // namespace

TEST(ATAJudgement, HealthyNewDrive)
{
    // The rotation rate of 1 agrees with the drive's own flag, so the kind is beyond doubt in this
    // test.
    const auto report = HealthRules::evaluate(identity(genericSSD, 1), healthySSD(), ssdDrive, "ATA SMART", {});
    EXPECT_TRUE(report.findings.empty());
    EXPECT_EQ(report.verdict(), Verdict::healthy);
    EXPECT_EQ(report.score, 100);
    EXPECT_EQ(report.source, "ATA SMART");
    EXPECT_EQ(report.model, genericSSD);
    EXPECT_EQ(report.serial, "S3Z1NB0K123456");
    EXPECT_EQ(report.firmware, "RVT04B6Q");
    EXPECT_EQ(report.isSSD, true);
    EXPECT_EQ(report.lifeRemainingPercent, 100);
    EXPECT_EQ(report.temperatureC, 30);
    EXPECT_EQ(report.powerOnHours, 2000u);
    EXPECT_EQ(report.dataWrittenBytes, 4'000'000'000ull * 512);
    // The table reaches the report unchanged and in the same order.
    EXPECT_EQ(report.attributes, healthySSD());
    EXPECT_TRUE(report.details.empty());
    EXPECT_FALSE(report.isReadOnly);
    ASSERT_TRUE(report.ata);
    EXPECT_EQ(report.ata->life, 100);
    EXPECT_EQ(report.sataLink, (SATALink{SATALink::Speed::gen3, SATALink::Speed::gen3}));
    // Nothing measured yet: the forecast rests on the drive's capacity.
    ASSERT_TRUE(report.forecast);
    EXPECT_TRUE(report.forecast->usesPrior);
    // The expected forecast is computed from the same bytes, hours and capacity. That pins what
    // evaluate() passes on without repeating the forecast's figures here.
    EXPECT_EQ(*report.forecast, LifeForecast::bootstrap(0, 4'000'000'000ull * 512, 2000, terabyte));
}

TEST(ATAJudgement, FindingsAndScoresOfSingleSignals)
{
    ScopedLocale english("en_US");
    struct Case {
        const char* name;
        std::vector<ATAAttribute> attributes;
        std::optional<bool> solidState; // the IDENTIFY rotation rate says it: 1, 7200 or not reported
        // Lists the findings in the order they are reported, so a row with two of them checks
        // their order as well.
        std::vector<Expected> findings;
        // The score starts at the lower of life and spare. Each reallocated sector takes off 0.5,
        // at most 30; uncorrectable errors take off 10 plus 1 each, at most 30. So 11 sectors give
        // 94.5, rounded to 95, and 3 errors give 87. Pending sectors cap the score at 50, offline
        // uncorrectable ones at 30 and a passed threshold at 20. Spin-up retries cost 10.
        std::optional<int> score;
        // The most severe finding decides. The spare at its threshold brings a failing and a
        // failed finding, so the verdict is failed. A healthy finding, such as the one for CRC
        // errors, leaves the verdict healthy.
        Verdict verdict;
    };
    const std::optional<bool> ssd = true, hdd = false, unknown = std::nullopt;
    // Many rows come in pairs around a limit. Life is fine at 31, watch from 30 and warning from
    // 10. An SSD runs hot from 70 °C, a hard drive from 60 °C, and a drive of unknown kind is held
    // to the stricter limit of 60. Reallocated sectors are watch up to 10 and warning from 11.
    const Case cases[] = {
        {"life 31", with(healthySSD(), attr(231, 31)), ssd, {}, 31, Verdict::healthy},
        {"life 30 (worn)", with(healthySSD(), attr(231, 30)), ssd,
         {{Verdict::watch, "About 30% of rated life left.", Signal::life}}, 30, Verdict::watch},
        {"life 25", with(healthySSD(), attr(231, 25)), ssd,
         {{Verdict::watch, "About 25% of rated life left.", Signal::life}}, 25, Verdict::watch},
        {"life 11", with(healthySSD(), attr(231, 11)), ssd,
         {{Verdict::watch, "About 11% of rated life left.", Signal::life}}, 11, Verdict::watch},
        {"life 10", with(healthySSD(), attr(231, 10)), ssd,
         {{Verdict::warning, "About 10% of rated life left.", Signal::life}}, 10, Verdict::warning},
        {"life 8", with(healthySSD(), attr(231, 8)), ssd,
         {{Verdict::warning, "About 8% of rated life left.", Signal::life}}, 8, Verdict::warning},
        {"hot SSD under 70", with(healthySSD(), attr(194, 40, 69)), ssd, {}, 100, Verdict::healthy},
        {"hot SSD", with(healthySSD(), attr(194, 40, 70)), ssd,
         {{Verdict::watch, "Running hot: 70\u00A0\u00B0C.", Signal::temp}}, 100, Verdict::watch},
        {"60 °C SSD", with(healthySSD(), attr(194, 40, 60)), ssd, {}, 100, Verdict::healthy},
        {"60 °C hard drive", with(healthyHDD(), attr(194, 40, 60)), hdd,
         {{Verdict::watch, "Running hot: 60\u00A0\u00B0C.", Signal::temp}}, 100, Verdict::watch},
        {"60 °C, kind unknown", with(healthySSD(), attr(194, 40, 60)), unknown,
         {{Verdict::watch, "Running hot: 60\u00A0\u00B0C.", Signal::temp}}, 100, Verdict::watch},
        {"54 °C hard drive", with(healthyHDD(), attr(194, 40, 54)), hdd, {}, 100, Verdict::healthy},
        {"spare shrinking", with(healthySSD(), attr(232, 60, 0, 10, 0x0033)), ssd,
         {{Verdict::watch, "Spare capacity has started to shrink (60%).", Signal::spare}}, 60, Verdict::watch},
        {"spare below threshold",
         with(without(healthySSD(), 231), attr(232, 45, 0, 50, 0x0033)),
         ssd,
         {{Verdict::failing, "Available Reserved Space is past the manufacturer's failure threshold (45 ≤ 50).",
           Signal::drive},
          {Verdict::failed, "Spare capacity is at or below the critical threshold (45%).", Signal::spare}},
         20,
         Verdict::failed},
        {"8 reallocated", with(healthyHDD(), attr(5, 200, 8, 140, 0x0033)), hdd,
         {{Verdict::watch, "8 sectors or blocks have been replaced with spares.", Signal::sectors}}, 96, Verdict::watch},
        {"10 reallocated", with(healthyHDD(), attr(5, 200, 10, 140, 0x0033)), hdd,
         {{Verdict::watch, "10 sectors or blocks have been replaced with spares.", Signal::sectors}}, 95, Verdict::watch},
        {"11 reallocated", with(healthyHDD(), attr(5, 200, 11, 140, 0x0033)), hdd,
         {{Verdict::warning, "11 sectors or blocks have been replaced with spares.", Signal::sectors}}, 95,
         Verdict::warning},
        {"200 reallocated", with(healthyHDD(), attr(5, 200, 200, 140, 0x0033)), hdd,
         {{Verdict::warning, "200 sectors or blocks have been replaced with spares.", Signal::sectors}}, 70,
         Verdict::warning},
        {"pending sector", with(healthyHDD(), attr(197, 200, 1)), hdd,
         {{Verdict::warning, "1 sector is waiting to be remapped (pending).", Signal::sectors}}, 50, Verdict::warning},
        {"reallocated and pending",
         with(with(healthyHDD(), attr(5, 200, 40, 140, 0x0033)), attr(197, 200, 12)),
         hdd,
         {{Verdict::warning, "12 sectors are waiting to be remapped (pending).", Signal::sectors},
          {Verdict::warning, "40 sectors or blocks have been replaced with spares.", Signal::sectors}},
         50,
         Verdict::warning},
        {"3 reported uncorrectable", with(healthySSD(), attr(187, 100, 3)), ssd,
         {{Verdict::warning, "3 errors the drive couldn't correct.", Signal::errors}}, 87, Verdict::warning},
        {"25 reported uncorrectable", with(healthySSD(), attr(187, 100, 25)), ssd,
         {{Verdict::warning, "25 errors the drive couldn't correct.", Signal::errors}}, 70, Verdict::warning},
        {"offline uncorrectable", with(healthyHDD(), attr(198, 200, 1)), hdd,
         {{Verdict::failing, "1 sector can't be read (offline uncorrectable).", Signal::errors}}, 30, Verdict::failing},
        {"spin-up retries", with(healthyHDD(), attr(10, 100, 2, 51)), hdd,
         {{Verdict::warning, "The drive needed 2 retries to spin up.", Signal::drive}}, 90, Verdict::warning},
        {"spin-up counter on an SSD is not read", with(healthySSD(), attr(10, 100, 2)), ssd, {}, 100, Verdict::healthy},
        {"command timeouts", with(healthySSD(), attr(188, 100, 3)), ssd,
         {{Verdict::watch, "3 commands timed out: often the cable or power, sometimes the drive.", Signal::connection}},
         100, Verdict::watch},
        {"CRC errors only", with(healthySSD(), attr(199, 200, 12)), ssd,
         {{Verdict::healthy, "12 connection (CRC) errors: usually the cable or enclosure, not the drive.",
           Signal::connection}},
         100, Verdict::healthy},
        {"prefailure attribute past its threshold", with(healthyHDD(), attr(1, 5, 0, 10, 0x000F)), hdd,
         {{Verdict::failing, "Read Error Rate is past the manufacturer's failure threshold (5 ≤ 10).", Signal::drive}},
         20, Verdict::failing},
        {"advisory attribute past its threshold", with(healthyHDD(), attr(1, 5, 0, 10, 0x000E)), hdd,
         {{Verdict::warning, "Read Error Rate is past the manufacturer's failure threshold (5 ≤ 10).", Signal::drive}},
         20, Verdict::warning},
        {"unnamed attribute past its threshold", with(healthySSD(), attr(250, 5, 0, 10)), ssd,
         {{Verdict::warning, "Attribute 250 is past the manufacturer's failure threshold (5 ≤ 10).", Signal::drive}}, 20,
         Verdict::warning},
    };
    for (const auto& c : cases) {
        // Turns the expected kind into what IDENTIFY would report, so the same field drives the
        // input and the check on isSSD.
        const std::optional<int> rotation = c.solidState ? std::optional<int>(*c.solidState ? 1 : 7200) : std::nullopt;
        // The system's flag is left empty, so the kind can come only from the rotation rate.
        const auto report = HealthRules::evaluate(identity(genericSSD, rotation), c.attributes,
                                                  drive(genericSSD, terabyte, std::nullopt), "ATA SMART", {});
        EXPECT_EQ(summary(report.findings), c.findings) << c.name;
        EXPECT_EQ(report.score, c.score) << c.name;
        EXPECT_EQ(report.verdict(), c.verdict) << c.name;
        // The model text says SSD in all these cases, also for hard drives and for drives of
        // unknown kind. The check shows that the kind is not taken from the name.
        EXPECT_EQ(report.isSSD, c.solidState) << c.name;
        EXPECT_FALSE(report.isReadOnly) << c.name;
    }
}

TEST(ATAJudgement, FindingsKeepTheirOrder)
{
    ScopedLocale english("en_US");
    // Each rule has something to report. Attribute 3 stands at 9 against 21 with the pre-failure
    // bit set, and serves as the passed threshold. The table is mostly in id order, which the
    // findings must not follow.
    std::vector<ATAAttribute> everything = {
        attr(5, 100, 11, 10, 0x0033), attr(9, 100, 5000),      attr(10, 100, 1),   attr(187, 100, 2),
        attr(188, 100, 4),            attr(194, 40, 80),       attr(197, 100, 6),  attr(198, 100, 7),
        attr(199, 100, 9),            attr(231, 20),           attr(232, 30, 0, 5), attr(3, 9, 0, 21, 0x0027),
    };
    // The newest test is still running, so the electrical failure behind it is the one that
    // counts.
    const std::vector<SelfTest::Entry> log = {entry(Outcome::inProgress), entry(Outcome::electricalFailure)};
    // Neither the identity nor the drive tells the kind. That keeps the spin-up counter in play,
    // which is not read on an SSD, and sets the heat limit at 60 °C.
    const auto report =
        HealthRules::evaluate(identity("Spinning thing", std::nullopt, false), everything,
                              drive("x", terabyte, std::nullopt), "ATA SMART", log);
    // The order is fixed by the rules and not sorted by severity: a warning and a watch stand
    // ahead of two failing findings, and the notice that SMART is off comes last.
    EXPECT_EQ(summary(report.findings),
              (std::vector<Expected>{
                  {Verdict::failing, "The drive's last self-test failed on an electrical fault.", Signal::selfTest},
                  {Verdict::warning, "The drive needed 1 retry to spin up.", Signal::drive},
                  {Verdict::watch, "4 commands timed out: often the cable or power, sometimes the drive.", Signal::connection},
                  {Verdict::failing, "Spin-Up Time is past the manufacturer's failure threshold (9 ≤ 21).", Signal::drive},
                  {Verdict::failing, "7 sectors can't be read (offline uncorrectable).", Signal::errors},
                  {Verdict::warning, "6 sectors are waiting to be remapped (pending).", Signal::sectors},
                  {Verdict::warning, "2 errors the drive couldn't correct.", Signal::errors},
                  {Verdict::warning, "11 sectors or blocks have been replaced with spares.", Signal::sectors},
                  {Verdict::watch, "About 20% of rated life left.", Signal::life},
                  {Verdict::warning, "Spare capacity has dropped to 30%.", Signal::spare},
                  {Verdict::watch, "Running hot: 80\u00A0\u00B0C.", Signal::temp},
                  {Verdict::healthy, "9 connection (CRC) errors: usually the cable or enclosure, not the drive.",
                   Signal::connection},
                  {Verdict::unknown, "SMART is turned off on this drive.", std::nullopt},
              }));
    // The unknown finding at the end does not weaken the verdict, as failing outranks it.
    EXPECT_EQ(report.verdict(), Verdict::failing);
    // 20 − 5.5 − 12 − 10 for the spin-up retries, then bounded at 0.
    EXPECT_EQ(report.score, 0);
}

TEST(ATAJudgement, SelfTests)
{
    ScopedLocale english("en_US");
    // No identity is passed, so the kind comes from ssdDrive and no finding about disabled SMART
    // can mix in.
    const auto judge = [](const std::vector<ATAAttribute>& attributes, const std::vector<SelfTest::Entry>& log) {
        return HealthRules::evaluate(std::nullopt, attributes, ssdDrive, "ATA SMART", log);
    };

    // A self-test result counts even without any attributes: both findings are given, and the
    // failure provides the evidence for a score.
    const auto failedNoTable = judge({}, {entry(Outcome::readFailure, 1234)});
    EXPECT_EQ(summary(failedNoTable.findings),
              (std::vector<Expected>{
                  {Verdict::failing, "The drive's last self-test failed on a read error. First bad sector: 1,234.",
                   Signal::selfTest},
                  {Verdict::unknown, noAttributes, std::nullopt},
              }));
    // A known failure outranks the missing attributes, which alone would give the verdict unknown.
    EXPECT_EQ(failedNoTable.verdict(), Verdict::failing);
    // With no attributes to lower it, the score starts at 100 and the failed self-test caps it at
    // 20.
    EXPECT_EQ(failedNoTable.score, 20);

    // The first finished test counts: one still running is passed over, an older failure is not looked at.
    const auto runningThenFailed = judge(healthySSD(), {entry(Outcome::inProgress), entry(Outcome::servoFailure)});
    EXPECT_EQ(summary(runningThenFailed.findings),
              (std::vector<Expected>{{Verdict::failing, "The drive's last self-test failed on a servo or seek fault.",
                                      Signal::selfTest}}));
    EXPECT_EQ(runningThenFailed.score, 20);

    // The newest finished test passed, so the read failure behind it brings neither a finding nor
    // a cap.
    const auto passedThenFailed = judge(healthySSD(), {entry(Outcome::passed), entry(Outcome::readFailure, 5)});
    EXPECT_TRUE(passedThenFailed.findings.empty());
    EXPECT_EQ(passedThenFailed.score, 100);
    // The report still keeps the whole log, including the entry that was not judged.
    EXPECT_EQ(passedThenFailed.selfTests.size(), 2u);

    // Tests that were aborted or interrupted, or whose outcome is unknown, say nothing about the
    // health of the drive, so they are as quiet as a passed one.
    for (const auto quiet : {Outcome::passed, Outcome::abortedByHost, Outcome::interruptedByReset, Outcome::unknown}) {
        const auto report = judge(healthySSD(), {entry(quiet)});
        EXPECT_TRUE(report.findings.empty()) << static_cast<int>(quiet);
        EXPECT_EQ(report.score, 100);
    }
    // No entry here has a failing address, so each sentence ends without the "First bad sector"
    // part seen above.
    const std::pair<Outcome, const char*> failures[] = {
        {Outcome::fatalError, "The drive's last self-test was stopped by a fatal error."},
        {Outcome::unknownFailure, "The drive's last self-test failed."},
        {Outcome::electricalFailure, "The drive's last self-test failed on an electrical fault."},
        {Outcome::servoFailure, "The drive's last self-test failed on a servo or seek fault."},
        {Outcome::readFailure, "The drive's last self-test failed on a read error."},
        {Outcome::handlingDamage, "The drive's last self-test failed, and the drive suspects handling damage."},
    };
    for (const auto& [outcome, sentence] : failures) {
        // Life 15 adds a finding of its own after the self-test's. It also shows that the cap is
        // an upper bound: the score stays at 15 and is not set to 20.
        const auto report = judge(with(healthySSD(), attr(231, 15)), {entry(outcome)});
        // Has to hold before front() is called, which is undefined on an empty vector.
        ASSERT_FALSE(report.findings.empty());
        EXPECT_EQ(summary({report.findings.front()}), (std::vector<Expected>{{Verdict::failing, sentence, Signal::selfTest}}));
        EXPECT_EQ(report.score, 15); // already under the cap of 20
    }
    // Only running tests: none has finished.
    EXPECT_TRUE(judge(healthySSD(), {entry(Outcome::inProgress)}).findings.empty());
}

TEST(ATAJudgement, DriveReportingNothing)
{
    ScopedLocale english("en_US");
    // The least a caller can pass: no identity, no attributes, no log and a size of 0.
    const auto bare = HealthRules::evaluate(std::nullopt, {}, drive("USB bridge drive", 0), "USB", {});
    EXPECT_EQ(summary(bare.findings), (std::vector<Expected>{{Verdict::unknown, noAttributes, std::nullopt}}));
    EXPECT_EQ(bare.verdict(), Verdict::unknown);
    // Without evidence there is no score at all, as opposed to a score of 0 or 100.
    EXPECT_EQ(bare.score, std::nullopt);
    // Without an identity the model falls back to the drive's own name, while serial and firmware
    // stay empty because nothing else supplies them.
    EXPECT_EQ(bare.model, "USB bridge drive");
    EXPECT_EQ(bare.serial, std::nullopt);
    EXPECT_EQ(bare.firmware, std::nullopt);
    EXPECT_EQ(bare.sataLink, std::nullopt);
    EXPECT_EQ(bare.isSSD, std::nullopt);
    EXPECT_EQ(bare.lifeRemainingPercent, std::nullopt);
    EXPECT_EQ(bare.temperatureC, std::nullopt);
    EXPECT_FALSE(bare.forecast);

    // The identity is present here with an empty model, and SMART is turned off, so both reasons
    // for having no data are reported.
    const auto disabled = HealthRules::evaluate(identity("", 1, false), {}, drive("Named by the system", 0), "ATA", {});
    EXPECT_EQ(summary(disabled.findings),
              (std::vector<Expected>{{Verdict::unknown, "SMART is turned off on this drive.", std::nullopt},
                                     {Verdict::unknown, noAttributes, std::nullopt}}));
    EXPECT_EQ(disabled.verdict(), Verdict::unknown);
    EXPECT_EQ(disabled.score, std::nullopt);
    EXPECT_EQ(disabled.model, ""); // IDENTIFY's model counts even when empty
    EXPECT_EQ(disabled.isSSD, true);
}

TEST(ATAJudgement, IdentityDecidesTheKindOfDrive)
{
    // The attributes are the same in each call, so only the rotation rate and the system's flag
    // can change the answer.
    const auto judge = [](std::optional<ATAIdentity> id, std::optional<bool> driveFlag) {
        return HealthRules::evaluate(id, healthySSD(), drive("d", terabyte, driveFlag), "ATA", {}).isSSD;
    };
    // A rotation rate from IDENTIFY wins over a flag that says the opposite, in both directions.
    EXPECT_EQ(judge(identity("m", 1), false), true);
    EXPECT_EQ(judge(identity("m", 5400), true), false);
    // An identity without a rotation rate does not settle the kind, so the flag is used, and when
    // that is empty too the kind stays unknown.
    EXPECT_EQ(judge(identity("m", std::nullopt), true), true);
    EXPECT_EQ(judge(identity("m", std::nullopt), std::nullopt), std::nullopt);
    EXPECT_EQ(judge(std::nullopt, false), false);
}

TEST(ATAJudgement, FixturePages)
{
    ScopedLocale english("en_US");
    const auto ssdIdentity = ATAIdentity::parse(page("ata/ssd-identify.hex"));
    ASSERT_TRUE(ssdIdentity);
    // Values and thresholds sit on two separate SMART pages, so parsing needs both to judge an
    // attribute against its limit.
    const auto ssdAttributes = ATAAttribute::parse(page("ata/ssd-data.hex"), page("ata/ssd-thresholds.hex"));
    const auto ssd = HealthRules::evaluate(ssdIdentity, ssdAttributes, drive("CT1000MX500SSD1", terabyte, true),
                                           "ATA SMART", {});
    EXPECT_TRUE(ssd.findings.empty()); // one pending sector is noise on this family
    EXPECT_EQ(ssd.verdict(), Verdict::healthy);
    // The score equals the life of 97 percent: the pending sector that brings no finding does not
    // cap it either.
    EXPECT_EQ(ssd.score, 97);
    EXPECT_EQ(ssd.lifeRemainingPercent, 97);
    EXPECT_EQ(ssd.temperatureC, 33);
    EXPECT_EQ(ssd.serial, "2047E4A1B2C3");
    ASSERT_TRUE(ssd.forecast);
    // The years are a computed double, so they are compared with a tolerance. The text does not
    // spell out the 31 years but stops at "20+ years".
    EXPECT_NEAR(ssd.forecast->lowYears, 31.245, 0.001);
    EXPECT_EQ(ssd.forecast->text(), "20+ years");

    const auto hddIdentity = ATAIdentity::parse(page("ata/hdd-identify.hex"));
    ASSERT_TRUE(hddIdentity);
    const auto hdd = HealthRules::evaluate(
        hddIdentity, ATAAttribute::parse(page("ata/hdd-data.hex"), page("ata/hdd-thresholds.hex")),
        drive("WDC WD40EFRX-68N32N0", 4'000'787'030'016), "ATA SMART", SelfTest::parseLog(page("ata/selftest-log.hex")));
    // The address 11,259,375 is 0xABCDEF. A failed test, bad sectors and spin-up retries appear
    // together here, so the list also checks their order on parsed pages.
    EXPECT_EQ(summary(hdd.findings),
              (std::vector<Expected>{
                  {Verdict::failing, "The drive's last self-test failed on a read error. First bad sector: 11,259,375.",
                   Signal::selfTest},
                  {Verdict::warning, "The drive needed 2 retries to spin up.", Signal::drive},
                  {Verdict::failing, "1 sector can't be read (offline uncorrectable).", Signal::errors},
                  {Verdict::warning, "3 sectors are waiting to be remapped (pending).", Signal::sectors},
                  {Verdict::warning, "66 sectors or blocks have been replaced with spares.", Signal::sectors},
                  {Verdict::healthy, "2 connection (CRC) errors: usually the cable or enclosure, not the drive.",
                   Signal::connection},
              }));
    EXPECT_EQ(hdd.verdict(), Verdict::failing);
    // 66 reallocated sectors would take off 33 but are held to 30, leaving 70. The pending sectors
    // cap that at 50 and the unreadable one at 30, and the spin-up retries take off 10, which
    // gives 20. The cap of 20 for the failed self-test then changes nothing.
    EXPECT_EQ(hdd.score, 20);
    EXPECT_EQ(hdd.isSSD, false);
    // This hard drive reports no life, and in its report there is no forecast either.
    EXPECT_EQ(hdd.lifeRemainingPercent, std::nullopt);
    EXPECT_FALSE(hdd.forecast);
    EXPECT_EQ(hdd.sataLink, hddIdentity->sataLink);
}

TEST(ATAJudgement, ScoreSteps)
{
    // Builds the readings directly for an SSD of no known family, so the score is tested without
    // findings or a report around it.
    const auto readings = [](const std::vector<ATAAttribute>& attributes) {
        return ATAReadings(attributes, genericSSD, std::nullopt, true, terabyte);
    };
    EXPECT_EQ(HealthRules::score(readings({attr(231, 100), attr(5, 100, 8)})), 96);
    EXPECT_EQ(HealthRules::score(readings({attr(231, 100), attr(5, 100, 200)})), 70);
    EXPECT_EQ(HealthRules::score(readings({attr(231, 100), attr(5, 100, 0xFFFF)})), 70); // at most 30
    // 10 plus 3 makes a penalty of 13. For 25 errors the sum of 35 is held to 30.
    EXPECT_EQ(HealthRules::score(readings({attr(231, 100), attr(187, 100, 3)})), 87);
    EXPECT_EQ(HealthRules::score(readings({attr(231, 100), attr(187, 100, 25)})), 70);
    EXPECT_EQ(HealthRules::score(readings({attr(231, 100), attr(187, 100, 0xFFFF'FFFF)})), 70);
    EXPECT_EQ(HealthRules::score(readings({attr(231, 100), attr(5, 100, 1)})), 100); // 99.5 rounds half up
    // The lower of the two figures is the starting point, whichever it is, so the next line swaps
    // them and expects the same 40.
    EXPECT_EQ(HealthRules::score(readings({attr(231, 60), attr(232, 40)})), 40);       // spare under life
    EXPECT_EQ(HealthRules::score(readings({attr(231, 40), attr(232, 60)})), 40);
    // Every penalty at once cannot go below 0.
    EXPECT_EQ(HealthRules::score(readings({attr(231, 5), attr(5, 100, 1000), attr(187, 100, 1000), attr(198, 100, 1)})), 0);
    // The score function alone gives 100 when there are no readings. Leaving the score out for a
    // drive that reports nothing is the work of evaluate().
    EXPECT_EQ(HealthRules::score(readings({})), 100);

    // A given life stands in for the attributes' own, absent included; out-of-range lives are bounded.
    const std::vector<ATAAttribute> worn = {attr(231, 40)};
    // An absent life is not replaced by the 40 in the table. The score then starts from 100.
    EXPECT_EQ(HealthRules::score(worn, std::nullopt, genericSSD), 100);
    EXPECT_EQ(HealthRules::score(worn, 73, genericSSD), 73);
    EXPECT_EQ(HealthRules::score(worn, 150, genericSSD), 100);
    EXPECT_EQ(HealthRules::score(worn, -20, genericSSD), 0);
    // The lowest int has to be bounded to 0 without overflowing on the way.
    EXPECT_EQ(HealthRules::score(worn, std::numeric_limits<int>::min(), genericSSD), 0);
    // An MX500 takes one pending sector as noise, a drive of no known family does not.
    const std::vector<ATAAttribute> onePending = {attr(197, 100, 1)};
    // The same reading gives 100 or 50 depending on the model text, as it is the model that
    // selects the family.
    EXPECT_EQ(HealthRules::score(onePending, 100, "CT1000MX500SSD1"), 100);
    EXPECT_EQ(HealthRules::score(onePending, 100, genericSSD), 50);
    // The allowance covers one sector. With two the full cap of 50 applies.
    EXPECT_EQ(HealthRules::score(with(onePending, attr(197, 100, 2)), 100, "CT1000MX500SSD1"), 50);
}

TEST(ATAJudgement, PendingAgainstTheFamilysNoise)
{
    ScopedLocale english("en_US");
    const auto judge = [](std::uint64_t pending) {
        // Attribute 202 carries the life on this family: its value of 97 is the score that is left
        // when nothing else counts.
        const std::vector<ATAAttribute> attributes = {attr(202, 97, 3, 1), attr(197, 100, pending), attr(9, 100, 100)};
        return HealthRules::evaluate(identity("CT1000MX500SSD1", 1), attributes, drive("CT1000MX500SSD1", terabyte, true),
                                     "ATA SMART", {});
    };
    EXPECT_TRUE(judge(1).findings.empty());
    EXPECT_EQ(judge(1).score, 97);
    const auto two = judge(2);
    // The sentence names both sectors. The one that is tolerated as noise is not subtracted from
    // the count.
    EXPECT_EQ(summary(two.findings),
              (std::vector<Expected>{{Verdict::warning, "2 sectors are waiting to be remapped (pending).", Signal::sectors}}));
    EXPECT_EQ(two.score, 50);
}

TEST(ATAJudgement, DuplicateAttributesEachGiveAThresholdFinding)
{
    ScopedLocale english("en_US");
    // Value 5 is under the threshold of 10 with the pre-failure bit set, and the raw count is 40,
    // so one entry sets off both the threshold rule and the sector rule.
    const auto failing = attr(5, 5, 40, 10, 0x0033);
    const auto report = HealthRules::evaluate(std::nullopt, {failing, attr(9, 100, 10), failing}, hddDrive, "ATA", {});
    const Expected threshold{Verdict::failing, "Reallocated Sectors is past the manufacturer's failure threshold (5 ≤ 10).",
                             Signal::drive};
    // The threshold rule goes through the table entry by entry and reports the repeat. The sector
    // count is taken once: 40 and not 80.
    EXPECT_EQ(summary(report.findings),
              (std::vector<Expected>{threshold, threshold,
                                     {Verdict::warning, "40 sectors or blocks have been replaced with spares.",
                                      Signal::sectors}}));
    // The penalty of 20 for 40 sectors leaves 80, and the threshold caps that at 20. A cap that is
    // met twice does not lower the score further.
    EXPECT_EQ(report.score, 20);
}

TEST(ATAJudgement, AbsurdCountersStayDefined)
{
    ScopedLocale english("en_US");
    // The largest number that fits the 48-bit raw field of a SMART attribute.
    constexpr std::uint64_t raw48 = 0xFFFF'FFFF'FFFF;
    const std::vector<ATAAttribute> extreme = {
        attr(5, 100, raw48),   attr(9, 100, raw48),   attr(10, 100, raw48),  attr(187, 100, raw48),
        attr(188, 100, raw48), attr(194, 100, raw48), attr(197, 100, raw48), attr(198, 100, raw48),
        attr(199, 100, raw48), attr(231, 255),        attr(241, 100, raw48),
    };
    // The kind is left unknown so that the spin-up counter is read as well.
    const auto report = HealthRules::evaluate(std::nullopt, extreme, drive("x", terabyte, std::nullopt), "ATA", {});
    // 100 − 30 − 30, capped at 30 for the unreadable sectors, less 10 for the spin-up retries.
    EXPECT_EQ(report.score, 20);
    EXPECT_EQ(report.verdict(), Verdict::failing);
    EXPECT_EQ(report.lifeRemainingPercent, std::nullopt); // a normalized life over 100 is not a life
    // Only the low byte of the raw value is taken as the temperature, so the figure cannot go
    // above 255.
    EXPECT_EQ(report.temperatureC, 255);
    // Only the low 24 bits count as hours. Some drives keep other data in the bytes above them.
    EXPECT_EQ(report.powerOnHours, 0xFF'FFFFu);
    // A counter squeezed into a signed type that is too small would turn negative and put a minus
    // sign in its sentence.
    for (const auto& finding : report.findings) EXPECT_EQ(finding.message.find('-'), std::string::npos) << finding.message;
    // The error counter keeps the low 32 bits, so the largest raw value reads as 4,294,967,295.
    // The search goes by message, so the check does not depend on where the finding stands.
    EXPECT_NE(std::find_if(report.findings.begin(), report.findings.end(),
                           [](const Finding& f) { return f.message == "4,294,967,295 errors the drive couldn't correct."; }),
              report.findings.end());
}
