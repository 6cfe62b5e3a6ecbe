#include "TestSupport/CatalogAudit.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace TestSupport;

namespace {

// What each label reads in a language: every translation its key has in the
// application's catalogs (a key may stand in more than one file).
std::map<std::string, std::set<std::string>> wordsOf(const BundleSources& bundle, const std::string& language,
                                                     const std::vector<const char*>& labels)
{
    std::map<std::string, std::set<std::string>> words;
    const auto found = bundle.languages.find(language);
    if (found == bundle.languages.end()) return words;
    for (const auto& file : found->second.files) {
        for (const auto& entry : file.entries) {
            if (entry.context || entry.isPlural) continue;
            for (const char* label : labels) {
                if (entry.key == label) words[label].insert(entry.forms.front());
            }
        }
    }
    return words;
}

} // namespace

// Labels a view shows side by side name different things, so no language
// gives two of them one word: a reader could not tell the figures apart
// ("Verbindung" over the connection and again over the negotiated link).
TEST(Translations, FiguresShownTogetherReadApart)
{
    const struct {
        const char* where;
        std::vector<const char*> labels;
    } groups[] = {
        {"the report card's and page 1's key figures of a drive with little to report",
         {"Capacity", "Connection", "Link"}},
        {"the report card's and page 1's key figures",
         {"Life left", "Data written", "Power-on time", "Data errors", "Spare capacity", "Max temperature",
          "Unsafe shutdowns", "Power cycles"}},
    };
    const auto bundle = BundleSources::read("Pelloran", sourcePath("Pelloran/rules/catalog"));
    std::vector<std::string> languages = bundle.translations();
    languages.push_back("en");
    for (const auto& language : languages) {
        for (const auto& group : groups) {
            const auto words = wordsOf(bundle, language, group.labels);
            for (const char* label : group.labels) {
                ASSERT_EQ(words.count(label), 1u) << language << ": no text for “" << label << "”";
            }
            for (std::size_t first = 0; first < group.labels.size(); ++first) {
                for (std::size_t second = first + 1; second < group.labels.size(); ++second) {
                    for (const auto& word : words.at(group.labels[first])) {
                        EXPECT_EQ(words.at(group.labels[second]).count(word), 0u)
                            << language << ": “" << group.labels[first] << "” and “" << group.labels[second]
                            << "” both read “" << word << "” in " << group.where;
                    }
                }
            }
        }
    }
}
