/*
 * Checks the health texts twice over: as `.po` files on disk and as messages produced by the
 * running rules. A small line reader turns each file into `PoEntry` records, and the first two
 * tests compare those records, with English as the reference for comments, keys and plural flags.
 * The last test skips the reader: it switches to German, feeds `HealthRules` varied input,
 * collects the messages and searches them for English words. The fixed totals in the tests have to
 * move together with the catalogs.
 */
#include "DriveKit/health/HealthRules.h"
#include "DriveKit/text/DriveKitText.h"

#include "HealthFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

using namespace DriveKit;
using TestSupport::ScopedLocale;

namespace {

// One entry of a .po source as the catalog's reader sees it.
struct PoEntry {
    std::string comment; // the translator comment ("#." lines)
    std::string key;
    bool isPlural = false;
    // Kept in file order; the index in a form such as `msgstr[1]` is not read, so the order of the
    // lines decides which form is first and which is last.
    std::vector<std::string> values;
};

// Takes what lies between the first and the last quote, so escaped quotes inside the text survive.
// A backslash followed by `n` becomes a line break; before any other character the backslash is
// simply dropped.
std::string unquote(const std::string& line)
{
    const auto first = line.find('"');
    const auto last = line.rfind('"');
    std::string text = line.substr(first + 1, last - first - 1);
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            ++i;
            result.push_back(text[i] == 'n' ? '\n' : text[i]);
        } else {
            result.push_back(text[i]);
        }
    }
    return result;
}

// A file that cannot be opened records a failure and yields an empty list. Each string must stand
// on its keyword's line, because a continuation line matches none of the prefixes.
std::vector<PoEntry> readCatalog(const std::string& language)
{
    std::ifstream file(TestSupport::fixturePath("../DriveKit/catalog/" + language + "/health.po"));
    EXPECT_TRUE(file) << language;
    std::vector<PoEntry> entries;
    PoEntry current;
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind("#. ", 0) == 0) {
            // Several comment lines are joined with nothing between them. The comparison between
            // languages still works because all catalogs are read the same way.
            current.comment += line.substr(3);
        } else if (line.rfind("msgid_plural ", 0) == 0) {
            // Only the flag is kept; the plural text itself is dropped.
            current.isPlural = true;
        } else if (line.rfind("msgid ", 0) == 0) {
            current.key = unquote(line);
        } else if (line.rfind("msgstr", 0) == 0) {
            // The prefix has no trailing space, so it matches both `msgstr "..."` and `msgstr[0]
            // "..."`.
            current.values.push_back(unquote(line));
        } else if (line.empty() && !current.values.empty()) {
            // A blank line ends an entry only once it has a value. The catalog header has an empty
            // `msgid`, so it is dropped here.
            if (!current.key.empty()) entries.push_back(current);
            current = PoEntry{};
        }
    }
    // Picks up a last entry with no blank line after it. If there was one, `current` has already
    // been reset and nothing is added twice.
    if (!current.key.empty()) entries.push_back(current);
    return entries;
}

// Only the prefix counts: an English sentence that ends in a full stop is not dotted.
bool isDotted(const std::string& key) { return key.rfind("tier.", 0) == 0; }

} // namespace

TEST(HealthCatalog, EnglishTextsAreTheirKeysWithTranslatorComments)
{
    const auto english = readCatalog("en");
    ASSERT_EQ(english.size(), 74u);
    int dotted = 0;
    for (const auto& entry : english) {
        EXPECT_FALSE(entry.comment.empty()) << entry.key;
        EXPECT_TRUE(texts().hasKey(entry.key, "en")) << entry.key;
        EXPECT_EQ(entry.values.size(), entry.isPlural ? 2u : 1u) << entry.key;
        // A dotted key is an identifier, not English wording, so comparing it with its value would
        // fail.
        if (isDotted(entry.key)) {
            ++dotted;
            continue;
        }
        // The key is the English text; a plural entry's key is its plural form,
        // its first form the singular (tested with the other catalogs' singulars).
        EXPECT_EQ(entry.values.back(), entry.key);
        if (!entry.isPlural) {
            EXPECT_EQ(entry.values.front(), entry.key);
        }
    }
    EXPECT_EQ(dotted, 6);
}

TEST(HealthCatalog, TranslationsCarryTheEnglishCommentsAndEveryPluralForm)
{
    std::map<std::string, PoEntry> english;
    for (auto& entry : readCatalog("en")) english[entry.key] = entry;
    // The number beside each language is how many `msgstr` lines a plural entry needs there;
    // entries without a plural need one everywhere.
    const std::pair<std::string, std::size_t> languages[] = {{"de", 2}, {"ar", 6}};
    for (const auto& [language, forms] : languages) {
        const auto entries = readCatalog(language);
        EXPECT_FALSE(entries.empty()) << language;
        for (const auto& entry : entries) {
            const auto found = english.find(entry.key);
            // Has to be an `ASSERT`, since the lines below dereference `found`.
            ASSERT_NE(found, english.end()) << language << ": " << entry.key;
            EXPECT_EQ(entry.comment, found->second.comment) << language << ": " << entry.key;
            EXPECT_EQ(entry.isPlural, found->second.isPlural) << language << ": " << entry.key;
            EXPECT_EQ(entry.values.size(), entry.isPlural ? forms : 1u) << language << ": " << entry.key;
            for (const auto& value : entry.values) EXPECT_FALSE(value.empty()) << language << ": " << entry.key;
        }
    }
    // Arabic holds every worded form of the forecast.
    const auto arabic = readCatalog("ar");
    std::size_t forecastForms = 0;
    // Adds one per entry, not per plural form, and an entry whose comment holds both phrases still
    // counts once.
    for (const auto& entry : arabic) forecastForms += entry.comment.find("forecast") != std::string::npos ||
                                                      entry.comment.find("rated life") != std::string::npos;
    EXPECT_EQ(forecastForms, 32u);
}

TEST(HealthCatalog, EveryFindingIsLookedUpInTheCatalog)
{
    // German translates every health text, so an English message here means a
    // key that the catalog does not hold.
    ScopedLocale german("de_DE");
    std::vector<std::string> messages;
    NVMeHealth nvme;
    // Sets the six lowest bits together, so one evaluation covers several warnings.
    nvme.criticalWarning = 0x3F;
    nvme.availableSpare = 100;
    nvme.mediaErrors = 3;
    // Runs from ordinary wear past 100 up to 255, the largest value the cast to `std::uint8_t` can
    // keep.
    for (const int used : {50, 95, 100, 150, 255}) {
        nvme.percentageUsed = static_cast<std::uint8_t>(used);
        for (const auto& finding : HealthRules::evaluate(nvme, HealthFixtures::drive("m", 1)).findings) {
            messages.push_back(finding.message);
        }
    }
    // In the last row the third and fourth numbers, 9, lie below the fifth, 21; in all other rows
    // they lie above it.
    const std::vector<ATAAttribute> attributes = {
        {5, 0x33, 100, 100, 10, 11}, {10, 0x32, 100, 100, 0, 1},  {187, 0x32, 100, 100, 0, 2}, {188, 0x32, 100, 100, 0, 4},
        {194, 0x22, 40, 40, 0, 80},  {197, 0x32, 100, 100, 0, 6}, {198, 0x32, 100, 100, 0, 7}, {199, 0x32, 100, 100, 0, 9},
        {231, 0x32, 20, 20, 0, 0},   {3, 0x27, 9, 9, 21, 0},
    };
    SelfTest::Entry failed;
    failed.outcome = SelfTest::Outcome::readFailure;
    failed.failingLBA = 77;
    ATAIdentity smartOff;
    smartOff.smartEnabled = false;
    // The empty list sends the same identity and failed self-test through the rules without any
    // attributes.
    for (const auto& list : {attributes, std::vector<ATAAttribute>{}}) {
        for (const auto& finding :
             HealthRules::evaluate(smartOff, list, HealthFixtures::drive("m", 1), "ATA", {failed}).findings) {
            messages.push_back(finding.message);
        }
    }
    // Three values lie below the 10 passed as second argument and three above. With and without
    // that 10, and with both alarm states, this makes 24 calls, of which only those returning a
    // message add to the list.
    for (const std::int64_t spare : {0, 5, 9, 14, 30, 60}) {
        for (const bool alarm : {false, true}) {
            if (auto message = HealthRules::spareMessage(spare, 10, alarm)) messages.push_back(*message);
            if (auto message = HealthRules::spareMessage(spare, std::nullopt, alarm)) messages.push_back(*message);
        }
    }
    // Keeps the search below from passing on a nearly empty list. The spare calls give at most 24
    // messages, so at least six must come from findings.
    EXPECT_GE(messages.size(), 30u);

    for (const auto& message : messages) {
        // The self-test sentence inside the first-bad-sector message belongs to another area's catalog.
        if (message.find("Erster defekter Sektor") != std::string::npos) continue;
        // The search is case-sensitive and also matches inside longer words.
        for (const auto& word : {"drive", "sectors", "Spare", "errors", "endurance", "SMART attributes", "Running hot"}) {
            EXPECT_EQ(message.find(word), std::string::npos) << message;
        }
    }
}
