#include "Pelloran/rules/catalog/NamedSentence.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace Pelloran;

// A line that names a drive reads, whole or with its name shortened, as the
// catalog text filled with that name reads, in every language: the words
// around the name are the language's own, in its order, and a Latin name in
// an Arabic line is a run of its own direction however much of it is shown.
TEST(NamedSentence, ReadsAsItsTextFilledWithTheNameWholeOrShortened)
{
    const std::string name = "WDC WD40EFRX-68N32N0";
    const std::string shortened = "WDC WD40\u2026";
    for (const char* locale : {"en_US", "de_DE", "es_ES", "fr_FR", "ja_JP", "ko_KR", "zh_Hans_CN", "hi_IN", "th_TH", "ar_EG"}) {
        const TestSupport::ScopedLocale scoped(locale);
        for (const char* key : {"%@ needs attention", "%@ needs a look", "%@ needs attention now", "%@ is healthy"}) {
            const NamedSentence sentence = namedSentence(key, name);
            EXPECT_EQ(sentence.name, name) << locale << " " << key;
            EXPECT_EQ(sentence.text(), formatted(key, {name})) << locale << " " << key;
            EXPECT_EQ(sentence.with(shortened), formatted(key, {shortened})) << locale << " " << key;
            EXPECT_EQ(sentence.before.find("WDC"), std::string::npos) << locale << " " << key;
            EXPECT_EQ(sentence.after.find("WDC"), std::string::npos) << locale << " " << key;
        }
        // A plural line with the name and a count.
        const auto plural = [](const std::string& shown) {
            return formattedPlural("%@ is healthy \u00B7 %lld with limited info", 2, {shown, std::int64_t{2}});
        };
        const NamedSentence counted = namedSentence(plural, name);
        EXPECT_EQ(counted.text(), plural(name)) << locale;
        EXPECT_EQ(counted.with(shortened), plural(shortened)) << locale;
    }
    // A line of words alone has no name to give way.
    const NamedSentence words = NamedSentence::words("All drives healthy");
    EXPECT_TRUE(words.name.empty());
    EXPECT_EQ(words.text(), "All drives healthy");
}
