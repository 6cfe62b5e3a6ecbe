#pragma once

#include "PoFile.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The audit of translated catalogs: whether a language's catalogs hold every
// text of the English ones, keep their placeholders, have the plural forms
// the language needs, and choose among them as CLDR does. Faults are lines
// naming the bundle, language, file, line and key, so a report says what to
// mend where.
namespace TestSupport {

// The .po sources of one bundle (`<folder>/<language>/<area>.po` and
// `<folder>/<language>/host/<area>.po`), read from the source tree.
struct BundleSources {
    struct Language {
        std::vector<PoFile> files;
        std::vector<PoFile> hostFiles;
    };

    std::string name; // "Pelloran", "DriveKit"
    std::filesystem::path folder;
    std::map<std::string, Language> languages; // by folder name: "en", "de", "zh_Hans"

    static BundleSources read(std::string name, const std::filesystem::path& folder);
    // The languages other than English.
    std::vector<std::string> translations() const;
};

// The placeholders of a text, each as its argument position and conversion
// ("1 @", "2 d", "3 .1f"), sorted: two texts agree when their lists do, in
// whatever order their words put them ("%@ of %@" and "%2$@ … %1$@").
// A text that mixes numbered and unnumbered placeholders gives "mixed".
std::vector<std::string> placeholderSlots(std::string_view text);

// What is wrong with the translations a language has: a key English lacks, a
// text whose placeholders differ from the English text's, a plain entry where
// English has a plural one or the reverse, a plural entry without the number of
// forms its file's rule has, a host rendering that differs in placeholders
// from the English one. Entries the language lacks are not faults here.
std::vector<std::string> translationFaults(const BundleSources& bundle, const std::string& language);

// What the language lacks of English: an entry that is missing or empty, a
// host rendering English has that the language lacks (marks of texts never
// reached on the host are not renderings and need none).
std::vector<std::string> completenessFaults(const BundleSources& bundle, const std::string& language);

// What would be drawn in the wrong order in a language written right to
// left (its texts run in a right-to-left paragraph): a text holding
// right-to-left letters whose first strong letter, outside placeholders and
// isolates, is a left-to-right one (a leading "NVMe" or "Linux", which would
// turn the whole sentence left to right wherever its direction is taken from
// its first letter), and a dotted Latin abbreviation ("S.M.A.R.T.") outside
// an isolate, whose last dot would be drawn at its other end. Texts printed
// to a terminal (the command-line messages and the scripting actions'
// answers) are not audited.
std::vector<std::string> directionFaults(const BundleSources& bundle, const std::string& language);

// Where a catalog's Plural-Forms rule chooses another form than this
// machine's ICU plural rules for the language (CLDR categories in the order
// zero, one, two, few, many, other, keeping those the language has), or has
// another number of forms; one line per file, naming the first few numbers.
std::vector<std::string> pluralRuleFaults(const PoFile& file, const std::string& language,
                                          std::span<const std::uint64_t> numbers);

// 0 to 10 000, the millions CLDR gives their own category in some languages,
// and large values.
std::vector<std::uint64_t> pluralTestNumbers();

} // namespace TestSupport
