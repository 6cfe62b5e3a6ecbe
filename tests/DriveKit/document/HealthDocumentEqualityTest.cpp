/*
 * Checks when two HealthDocument values count as equal. Texts compare by Unicode canonical
 * equivalence rather than by bytes, floating values compare as C++ doubles do, and a change to one
 * member is enough to make two documents differ. The tests build their documents from the full()
 * fixture and alter only what they are about, so they rely on full() giving an equal value on each
 * call.
 */
#include "DriveKit/document/HealthDocument.h"
#include "DriveKit/document/UnicodeText.h"

#include "DocumentFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>

using namespace DriveKit;
using namespace DocumentFixtures;

TEST(HealthDocumentEquality, TextsCompareByCanonicalEquivalence)
{
    const std::string composed = "Caf\u00E9";    // é as one code point
    const std::string decomposed = "Cafe\u0301"; // e and a combining acute accent
    // Guards the rest of the test: were the two strings the same bytes, the comparisons below
    // would pass without showing anything.
    ASSERT_NE(composed, decomposed);
    EXPECT_TRUE(UnicodeText::canonicallyEqual(composed, decomposed));
    EXPECT_FALSE(UnicodeText::canonicallyEqual("Cafe", composed));
    // Compatibility forms are different characters: the ligature ﬁ is not "fi".
    EXPECT_FALSE(UnicodeText::canonicallyEqual("\uFB01", "fi"));
    // Bytes that are not UTF-8 equal only themselves.
    EXPECT_TRUE(UnicodeText::canonicallyEqual("\xFF", "\xFF"));
    // Neither byte can occur in UTF-8. Replacing both with U+FFFD before comparing would wrongly
    // make them equal.
    EXPECT_FALSE(UnicodeText::canonicallyEqual("\xFF", "\xFE"));

    HealthDocument a = full();
    HealthDocument b = full();
    a.drive.volumes[1] = composed;
    b.drive.volumes[1] = decomposed;
    a.health.findings[0] = "The drive's " + composed;
    b.health.findings[0] = "The drive's " + decomposed;
    EXPECT_EQ(a, b);

    // And after a trip through JSON text, which keeps each form as it was.
    const auto back = HealthDocument::read(b.json().valueOr(""));
    // A failed write becomes empty text through valueOr, which read refuses, so either failure
    // stops here before back is used.
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->drive.volumes[1], decomposed);
    EXPECT_EQ(back.value(), a);
}

TEST(HealthDocumentEquality, EveryMemberTakesPart)
{
    // Each change must give a value full() does not already hold, and those using -> need that
    // optional to be set in full(). A new member needs its own row.
    const std::vector<std::pair<const char*, std::function<void(HealthDocument&)>>> changes{
        {"schemaVersion", [](HealthDocument& d) { d.schemaVersion = 2; }},
        {"generator", [](HealthDocument& d) { d.generator.version = "1.1"; }},
        {"generatedAt by a millisecond", [](HealthDocument& d) { d.generatedAt += std::chrono::milliseconds(1); }},
        {"checkedAt absent", [](HealthDocument& d) { d.checkedAt.reset(); }},
        {"connection", [](HealthDocument& d) { d.drive.connection = "External"; }},
        {"transfer mode", [](HealthDocument& d) { d.drive.transferMode->appleSilicon = true; }},
        {"serial masked", [](HealthDocument& d) { d.drive.serialMasked = false; }},
        {"volume order", [](HealthDocument& d) { std::swap(d.drive.volumes[0], d.drive.volumes[1]); }},
        {"forecast text", [](HealthDocument& d) { d.health.forecast->text = "1\u20134 years"; }},
        {"figure", [](HealthDocument& d) { d.figures.unsafeShutdowns = 18; }},
        {"indicator percent", [](HealthDocument& d) { d.indicators[0].percent.reset(); }},
        {"smart status", [](HealthDocument& d) { d.smartStatus = SMARTStatus::failing; }},
        {"self-test outcome", [](HealthDocument& d) { d.selfTests[1].outcome = "abortedByHost"; }},
        {"benchmark spread", [](HealthDocument& d) { d.benchmark->spreadPercent = 5; }},
        {"scan blocks", [](HealthDocument& d) { d.surfaceScan->unreadableBlocks.pop_back(); }},
        {"reading", [](HealthDocument& d) { d.reading.method = HealthDocument::Reading::Method::none; }},
    };
    for (const auto& [name, change] : changes) {
        HealthDocument changed = full();
        change(changed);
        EXPECT_NE(changed, full()) << name;
        // EXPECT_NE uses != and this line uses ==, so both operators are checked.
        EXPECT_FALSE(changed == full()) << name;
    }
    EXPECT_EQ(full(), full());
}

TEST(HealthDocumentEquality, FloatingValuesCompareByValue)
{
    HealthDocument a = full();
    HealthDocument b = full();
    // The two zeros differ in their sign bit, so a bytewise comparison would fail here.
    a.surfaceScan->averageMBps = 0.0;
    b.surfaceScan->averageMBps = -0.0;
    EXPECT_EQ(a, b);

    a.health.forecast->lowYears = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(a, a); // not a number equals nothing, itself included
}
