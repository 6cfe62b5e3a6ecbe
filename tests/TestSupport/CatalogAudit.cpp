/*
 * Reads the .po files of a bundle and compares each language with English, returning every fault
 * as a line of text. BundleSources::read gathers the files first; the audits then look entries up
 * by context and key and compare placeholders, plural forms and text direction. The lookups point
 * into the bundle's own files, so the bundle must stay alive and unchanged while an audit runs.
 * The plural check stands apart: it takes a single file and measures its rule against ICU.
 */
#include "CatalogAudit.h"

#include "Support/PluralRule.h"
#include "Support/TextBundle.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>
#include <unicode/plurrule.h>
#include <unicode/strenum.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <regex>
#include <set>

namespace TestSupport {

namespace {

// Reads the .po files directly inside the folder and does not descend, which is why the host
// subfolder takes a call of its own. A folder that does not exist gives an empty list, not an
// error.
std::vector<PoFile> readFolder(const std::filesystem::path& folder)
{
    std::vector<PoFile> files;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return files;
    std::vector<std::filesystem::path> paths;
    for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
        if (item.path().extension() == ".po") paths.push_back(item.path());
    }
    // Directory iteration has no fixed order. Sorting keeps the report stable and settles which
    // file wins in index() when two hold the same key.
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) files.push_back(PoFile::read(path));
    return files;
}

// Joins context and key with the EOT byte, as gettext does, so the same key under two contexts
// stays two entries.
std::string lookupKey(const PoEntry& entry)
{
    return entry.context ? *entry.context + '\x04' + entry.key : entry.key;
}

// Quotes a text for a report and keeps it on one line: a line break is written as \n and the
// context separator as a bar, so context "menu" with key "Open" reads "menu|Open".
std::string shown(std::string_view text)
{
    std::string result = "\"";
    for (const char c : text) {
        if (c == '\n') result += "\\n";
        else if (c == '\x04') result += "|";
        else result.push_back(c);
    }
    return result + "\"";
}

// Where an entry stands, as a reader finds it: "Pelloran ja/wording.po:120".
std::string place(const BundleSources& bundle, const PoFile& file, int line)
{
    // Worked out from the two paths alone, without touching the disk. A line of 0 stands for the
    // file as a whole and adds no number.
    const auto relative = file.path.lexically_relative(bundle.folder).string();
    return bundle.name + " " + relative + (line > 0 ? ":" + std::to_string(line) : "");
}

// Borrowed pointers into a vector of PoFile; they dangle once that vector is changed or destroyed.
struct Located {
    const PoFile* file = nullptr;
    const PoEntry* entry = nullptr;
};

// Maps each lookup key to its entry across all the files given. emplace keeps the first entry of a
// repeated key, so with sorted files the one earliest by path is used.
std::map<std::string, Located> index(const std::vector<PoFile>& files)
{
    std::map<std::string, Located> entries;
    for (const auto& file : files) {
        for (const auto& entry : file.entries) entries.emplace(lookupKey(entry), Located{&file, &entry});
    }
    return entries;
}

// Tells a mark from a rendering by its context alone. The audits skip marks, since they carry no
// text to compare.
bool isMark(const PoEntry& entry) { return entry.context && *entry.context == Support::TextBundle::neverOnHostContext; }

// The English text a translation renders: its value, or the key itself.
std::string englishText(const PoEntry& entry)
{
    // The last form is the reference for a plural entry, because under the usual English rule it
    // serves every number but one and so writes the count. An empty value falls back to the key.
    if (!entry.forms.empty() && !entry.forms.back().empty()) return entry.forms.back();
    return entry.key;
}

// Gives nothing when the header does not parse; translationFaults then reports the header and
// leaves out the comparison of form counts.
std::optional<unsigned long> formCount(const PoFile& file)
{
    auto rule = Support::PluralRule::parse(file.pluralForms());
    if (!rule.ok()) return std::nullopt;
    return rule.value().count();
}

// The forms of a file's rule that stand for one number only (Arabic's zero,
// one and two; German's one): such a form may say its number in words
// ("سنتين", "ein Laufwerk") instead of writing the count.
std::set<unsigned long> formsOfOneNumber(const PoFile& file)
{
    auto rule = Support::PluralRule::parse(file.pluralForms());
    if (!rule.ok()) return {};
    std::map<unsigned long, int> numbers;
    // Counts how many test numbers land on each form. With the rule n != 1, form 0 is reached by 1
    // alone and qualifies; with n > 1 it is reached by 0 and 1 and does not. A number listed twice
    // in pluralTestNumbers would count twice and hide such a form.
    for (const auto n : pluralTestNumbers()) ++numbers[rule.value().index(n)];
    std::set<unsigned long> single;
    for (const auto& [form, count] : numbers) {
        if (count == 1) single.insert(form);
    }
    return single;
}

// Whether `slots` are `wanted` less one slot (the count, whole or already
// written out as text), every other slot keeping its position (a
// placeholder after the dropped count must then say its number).
bool lacksOnlyTheCount(const std::vector<std::string>& slots, const std::vector<std::string>& wanted)
{
    if (slots.size() + 1 != wanted.size()) return false;
    // Drops each wanted slot in turn and looks for an exact match. With "1 d" and "2 @" wanted, "2
    // @" alone passes, but "1 @" fails: an unnumbered %@ would take the count as its argument. The
    // kind of the dropped slot is not tested, as a count may also come as text.
    for (std::size_t dropped = 0; dropped < wanted.size(); ++dropped) {
        auto rest = wanted;
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(dropped));
        if (rest == slots) return true;
    }
    return false;
}

} // namespace

BundleSources BundleSources::read(std::string name, const std::filesystem::path& folder)
{
    BundleSources bundle;
    bundle.name = std::move(name);
    bundle.folder = folder;
    // With an error code, a folder that cannot be opened yields no items instead of throwing. The
    // bundle then has no languages, which completenessFaults reports as having no English
    // catalogs.
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
        if (!item.is_directory()) continue;
        Language language;
        language.files = readFolder(item.path());
        language.hostFiles = readFolder(item.path() / "host");
        // A folder without a .po file of either sort is not a language, so unrelated folders never
        // show up in translations().
        if (language.files.empty() && language.hostFiles.empty()) continue;
        bundle.languages.emplace(item.path().filename().string(), std::move(language));
    }
    return bundle;
}

std::vector<std::string> BundleSources::translations() const
{
    // Follows the map's order, so the languages come out sorted by folder name.
    std::vector<std::string> result;
    for (const auto& [language, files] : languages) {
        if (language != "en") result.push_back(language);
    }
    return result;
}

std::vector<std::string> placeholderSlots(std::string_view text)
{
    // Group 1 is the argument number, group 2 the precision and group 3 the conversion. "%%" is
    // matched as well so that its second sign cannot start a placeholder: in "100%%d" the d is
    // plain text.
    static const std::regex pattern(R"(%(?:(\d+)\$)?(\.\d+)?(@|ll[diu]|l[diu]|[diu]|f|%))");
    std::vector<std::string> slots;
    bool numbered = false;
    bool sequential = false;
    int next = 0;
    const std::string copy(text);
    for (auto it = std::sregex_iterator(copy.begin(), copy.end(), pattern); it != std::sregex_iterator(); ++it) {
        const auto& match = *it;
        const std::string conversion = match[3].str();
        // An escaped percent sign takes no argument, so it must not advance the position.
        if (conversion == "%") continue;
        int position = 0;
        if (match[1].matched) {
            numbered = true;
            position = std::stoi(match[1].str());
        } else {
            sequential = true;
            position = ++next;
        }
        // Length and signedness are reduced to what matters for agreement: %d, %i, %ld and %lld
        // all give "d", and the unsigned ones "u". Precision is kept for f only, so %.1f and %.2f
        // differ.
        std::string kind = conversion == "@" ? "@" : conversion.back() == 'f' ? match[2].str() + "f"
                                                  : conversion.back() == 'u' ? "u"
                                                                             : "d";
        slots.push_back(std::to_string(position) + " " + kind);
    }
    // Numbered and unnumbered placeholders together leave the positions ambiguous, so the whole
    // list is replaced by one slot that matches no ordinary list.
    if (numbered && sequential) return {"mixed"};
    // The order is that of strings, with "10 d" before "2 d"; that is enough, as the lists are
    // only compared for equality.
    std::sort(slots.begin(), slots.end());
    return slots;
}

// Walks the language's own entries and looks each one up in English, the reverse of
// completenessFaults. Ordinary files are checked for key, plurality, number of forms and
// placeholders; host files for key and placeholders only.
std::vector<std::string> translationFaults(const BundleSources& bundle, const std::string& language)
{
    std::vector<std::string> faults;
    const auto englishFound = bundle.languages.find("en");
    const auto found = bundle.languages.find(language);
    // A language without catalogs has nothing to be wrong here; completenessFaults reports its
    // absence.
    if (englishFound == bundle.languages.end() || found == bundle.languages.end()) return faults;
    const auto english = index(englishFound->second.files);
    const auto englishHost = index(englishFound->second.hostFiles);

    for (const auto& file : found->second.files) {
        // A file with a problem gets that one fault, and its entries are not compared.
        if (file.problem) {
            faults.push_back(place(bundle, file, 0) + ": " + *file.problem);
            continue;
        }
        const auto forms = formCount(file);
        // No continue here: placeholders can still be compared without a readable rule. The set of
        // single-number forms is then empty, so every form must hold all the slots.
        if (!forms) faults.push_back(place(bundle, file, 0) + ": its Plural-Forms header does not read");
        const auto singleNumberForms = formsOfOneNumber(file);
        for (const auto& entry : file.entries) {
            const std::string where = place(bundle, file, entry.line) + " " + shown(lookupKey(entry));
            const auto source = english.find(lookupKey(entry));
            if (source == english.end()) {
                faults.push_back(where + ": no English catalog has this key");
                continue;
            }
            const PoEntry& original = *source->second.entry;
            if (original.isPlural != entry.isPlural) {
                faults.push_back(where + (original.isPlural ? ": English has plural forms here, this entry has none"
                                                            : ": a plural entry where English has a plain one"));
                // With different plurality the forms do not correspond, so comparing them further
                // would only add noise.
                continue;
            }
            if (entry.isPlural && forms && entry.forms.size() != *forms) {
                faults.push_back(where + ": " + std::to_string(entry.forms.size()) + " plural forms where the file's rule has " +
                                 std::to_string(*forms));
            }
            // Every form of the translation is held against this one English text, singular forms
            // included.
            const auto wanted = placeholderSlots(englishText(original));
            for (std::size_t form = 0; form < entry.forms.size(); ++form) {
                if (entry.forms[form].empty()) continue; // a completeness fault
                const auto slots = placeholderSlots(entry.forms[form]);
                // Lets a form for one number leave out the count. For "%lld drives", German form 0
                // may read "ein Laufwerk", with no slots against the wanted "1 d", while form 1
                // must keep the placeholder.
                if (entry.isPlural && singleNumberForms.contains(form) && lacksOnlyTheCount(slots, wanted)) continue;
                if (slots != wanted) {
                    faults.push_back(where + (entry.isPlural ? " form " + std::to_string(form) : std::string()) +
                                     ": placeholders differ from English " + shown(englishText(original)) + ": " +
                                     shown(entry.forms[form]));
                }
            }
        }
    }

    for (const auto& file : found->second.hostFiles) {
        if (file.problem) {
            faults.push_back(place(bundle, file, 0) + ": " + *file.problem);
            continue;
        }
        for (const auto& entry : file.entries) {
            if (isMark(entry)) continue;
            const std::string where = place(bundle, file, entry.line) + " " + shown(lookupKey(entry));
            const auto rendering = englishHost.find(lookupKey(entry));
            const auto source = english.find(lookupKey(entry));
            // A host rendering may translate either an English host rendering or an ordinary
            // English text, so the key is at fault only when both lack it.
            if (rendering == englishHost.end() && source == english.end()) {
                faults.push_back(where + ": a host rendering of a key no English catalog has");
                continue;
            }
            // The English host rendering comes first, since its wording and placeholders may
            // differ from those of the ordinary text under the same key.
            const std::string reference =
                rendering != englishHost.end() ? englishText(*rendering->second.entry) : englishText(*source->second.entry);
            for (const auto& form : entry.forms) {
                // Stricter than for ordinary files: a form for a single number gets no leave to
                // drop its count.
                if (!form.empty() && placeholderSlots(form) != placeholderSlots(reference)) {
                    faults.push_back(where + ": placeholders differ from the English host rendering " + shown(reference) +
                                     ": " + shown(form));
                }
            }
        }
    }
    return faults;
}

// Walks the English entries and looks each one up in the language. Missing English catalogs or a
// missing language folder give one line in place of a fault for every key.
std::vector<std::string> completenessFaults(const BundleSources& bundle, const std::string& language)
{
    std::vector<std::string> faults;
    const auto englishFound = bundle.languages.find("en");
    if (englishFound == bundle.languages.end()) return {bundle.name + ": no English catalogs"};
    const auto found = bundle.languages.find(language);
    if (found == bundle.languages.end()) {
        return {bundle.name + " " + language + "/: no catalogs in this language (" +
                std::to_string(englishFound->second.files.size()) + " English files to translate)"};
    }
    const auto own = index(found->second.files);
    const auto host = index(found->second.hostFiles);
    // Matches by key over all the language's files, so an entry may sit in a file of another name
    // than in English. The path in a "missing" fault is the English file's name under the
    // language's folder, the natural place to add it.
    const auto check = [&](const std::vector<PoFile>& englishFiles, const std::map<std::string, Located>& translated,
                           const std::string& folder) {
        for (const auto& file : englishFiles) {
            for (const auto& entry : file.entries) {
                if (isMark(entry)) continue;
                const std::string key = lookupKey(entry);
                const std::string where = bundle.name + " " + language + folder + file.path.filename().string() + " " + shown(key);
                const auto match = translated.find(key);
                if (match == translated.end()) {
                    faults.push_back(where + ": missing (English " + place(bundle, file, entry.line) + ")");
                    continue;
                }
                const auto& forms = match->second.entry->forms;
                // One empty form is enough for a fault. The test for no forms at all is needed
                // because any_of is false on an empty list. The place reported is that of the
                // translated entry, not the English one.
                if (forms.empty() || std::any_of(forms.begin(), forms.end(), [](const auto& form) { return form.empty(); })) {
                    faults.push_back(place(bundle, *match->second.file, match->second.entry->line) + " " + shown(key) +
                                     ": empty");
                }
            }
        }
    };
    // Ordinary and host entries are checked apart: a host rendering does not make up for a missing
    // ordinary text, nor the reverse.
    check(englishFound->second.files, own, "/");
    check(englishFound->second.hostFiles, host, "/host/");
    return faults;
}

namespace {

// A text with its placeholders and isolated runs (FIRST STRONG, LEFT-TO-RIGHT
// or RIGHT-TO-LEFT ISOLATE … POP DIRECTIONAL ISOLATE) left out: what the
// paragraph itself reads.
icu::UnicodeString outsideIsolates(const std::string& text)
{
    // Placeholders go first, because the letters of their conversions, such as the d in %d, would
    // otherwise count as left-to-right text.
    static const std::regex placeholder(R"(%(\d+\$)?(\.\d+)?(ll|l)?[@dfiu])");
    const icu::UnicodeString whole = icu::UnicodeString::fromUTF8(std::regex_replace(text, placeholder, ""));
    icu::UnicodeString kept;
    int depth = 0;
    // Steps by code point, as a character outside the basic plane takes two UTF-16 units.
    for (int32_t index = 0; index < whole.length(); index = whole.moveIndex32(index, 1)) {
        const UChar32 c = whole.char32At(index);
        if (c == 0x2066 || c == 0x2067 || c == 0x2068) ++depth;
        else if (c == 0x2069) depth = std::max(0, depth - 1);
        else if (depth == 0) kept.append(c);
    }
    return kept;
}

// Covers both strong right-to-left classes, that of Hebrew letters and that of Arabic ones. Arabic
// digits belong to neither, so a leading figure does not settle a text's direction.
bool isRightToLeft(UChar32 c)
{
    const auto direction = u_charDirection(c);
    return direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC;
}

// The file names whose texts go to a terminal, not a window.
bool printedToATerminal(const std::filesystem::path& path)
{
    // Only the file name counts, so these files are left out in ordinary and host folders alike.
    const std::string name = path.filename().string();
    return name == "launch.po" || name == "snapshots.po" || name == "intents.po";
}

} // namespace

std::vector<std::string> directionFaults(const BundleSources& bundle, const std::string& language)
{
    std::vector<std::string> faults;
    const auto found = bundle.languages.find(language);
    // Languages written left to right return here, so a caller may pass any language.
    if (found == bundle.languages.end() || !uloc_isRightToLeft(language.c_str())) return faults;
    // Two or more pairs of a Latin letter and a dot, so "S.M.A.R.T." matches and the end of
    // "disk." does not. The character before may be neither a Latin letter nor a dot, which keeps
    // the tail of a longer word out; group 2 leaves that character out of the report.
    static const std::regex abbreviation(R"((^|[^A-Za-z.])((?:[A-Za-z]\.){2,}))");
    const auto check = [&](const std::vector<PoFile>& files) {
        for (const auto& file : files) {
            if (printedToATerminal(file.path)) continue;
            for (const auto& entry : file.entries) {
                if (isMark(entry)) continue;
                for (const auto& form : entry.forms) {
                    const icu::UnicodeString read = outsideIsolates(form);
                    bool holdsRightToLeft = false;
                    // Stays empty until a strong character is met, so a text of digits and signs
                    // alone has no first direction.
                    std::optional<bool> firstIsRightToLeft;
                    for (int32_t index = 0; index < read.length(); index = read.moveIndex32(index, 1)) {
                        const UChar32 c = read.char32At(index);
                        const auto direction = u_charDirection(c);
                        const bool strong = direction == U_LEFT_TO_RIGHT || isRightToLeft(c);
                        if (strong && !firstIsRightToLeft) firstIsRightToLeft = isRightToLeft(c);
                        holdsRightToLeft = holdsRightToLeft || isRightToLeft(c);
                    }
                    const std::string where = place(bundle, file, entry.line) + " " + shown(entry.key);
                    // An empty optional does not equal false, so only a strong left-to-right start
                    // counts. A text wholly in Latin letters passes, as it has no right-to-left
                    // words to be put out of order.
                    if (holdsRightToLeft && firstIsRightToLeft == false) {
                        faults.push_back(where + ": starts with a left-to-right word outside an isolate: " + shown(form));
                    }
                    // toUTF8String appends, so the string starts empty for each form. It must also
                    // outlive the match, which holds iterators into it.
                    std::string outside;
                    read.toUTF8String(outside);
                    std::smatch match;
                    if (holdsRightToLeft && std::regex_search(outside, match, abbreviation)) {
                        faults.push_back(where + ": " + shown(match[2].str()) + " stands outside an isolate: " + shown(form));
                    }
                }
            }
        }
    };
    check(found->second.files);
    check(found->second.hostFiles);
    return faults;
}

// Compares form numbers, not names: a category's index among those ICU lists for the language is
// the form the catalog should choose. Each failure on the way returns a single line, since the
// later steps need the earlier ones.
std::vector<std::string> pluralRuleFaults(const PoFile& file, const std::string& language,
                                          std::span<const std::uint64_t> numbers)
{
    const std::string where = file.path.parent_path().filename().string() + "/" + file.path.filename().string();
    const auto rule = Support::PluralRule::parse(file.pluralForms());
    if (!rule.ok()) return {where + ": the Plural-Forms header does not read: " + rule.error()};

    UErrorCode status = U_ZERO_ERROR;
    // forLocale and getKeywords hand over ownership of what they return, hence the unique_ptr for
    // both.
    const std::unique_ptr<icu::PluralRules> icuRules(icu::PluralRules::forLocale(icu::Locale(language.c_str()), status));
    if (U_FAILURE(status) || !icuRules) return {where + ": ICU has no plural rules for " + language};
    const std::unique_ptr<icu::StringEnumeration> keywords(icuRules->getKeywords(status));
    std::set<std::string> has;
    while (keywords && U_SUCCESS(status)) {
        const char* keyword = keywords->next(nullptr, status);
        if (!keyword) break;
        has.insert(keyword);
    }
    std::vector<std::string> categories;
    // The keywords come in no order to rely on, so the list is rebuilt in this fixed one. For a
    // language with "one" and "other", "one" becomes form 0 and "other" form 1.
    for (const char* category : {"zero", "one", "two", "few", "many", "other"}) {
        if (has.contains(category)) categories.push_back(category);
    }
    std::string names;
    for (const auto& category : categories) names += (names.empty() ? "" : ", ") + category;
    // With unequal counts the indexes no longer line up, and nearly every number could be
    // reported; the counts alone say what is wrong.
    if (rule.value().count() != categories.size()) {
        return {where + ": " + std::to_string(rule.value().count()) + " plural forms; ICU gives " + language + " " +
                std::to_string(categories.size()) + " (" + names + ")"};
    }
    std::vector<std::string> wrong;
    std::size_t differing = 0;
    for (const std::uint64_t n : numbers) {
        // Declared inside the loop because toUTF8String appends to it.
        std::string category;
        // select takes a double here, which holds whole numbers exactly up to 2^53; the values of
        // pluralTestNumbers stay below that.
        icuRules->select(static_cast<double>(n)).toUTF8String(category);
        const auto wanted = static_cast<unsigned long>(
            std::find(categories.begin(), categories.end(), category) - categories.begin());
        const auto given = rule.value().index(n);
        if (given == wanted) continue;
        // Every difference is counted but only the first five are spelled out, so the line gives
        // the full total and stays readable.
        if (++differing <= 5) {
            wrong.push_back(std::to_string(n) + " gets form " + std::to_string(given) + ", ICU says " + category + " (form " +
                            std::to_string(wanted) + ")");
        }
    }
    if (wrong.empty()) return {};
    std::string line = where + ": the rule differs from ICU's for " + language + " at " + std::to_string(differing) +
                       " numbers: ";
    for (std::size_t i = 0; i < wrong.size(); ++i) line += (i ? "; " : "") + wrong[i];
    return {line};
}

// Each number must appear once, because formsOfOneNumber takes a form reached a single time as one
// that stands for one number.
std::vector<std::uint64_t> pluralTestNumbers()
{
    std::vector<std::uint64_t> numbers;
    // The unbroken run covers rules that look at the last one or two digits many times over.
    for (std::uint64_t n = 0; n <= 10'000; ++n) numbers.push_back(n);
    // Beside the millions, these include both sides of the signed 32-bit limit and the first value
    // past the unsigned one, where a rule evaluated in too narrow a type would go wrong.
    for (const std::uint64_t n :
         {100'000ull, 999'999ull, 1'000'000ull, 1'000'001ull, 1'000'002ull, 1'000'011ull, 1'000'100ull, 2'000'000ull, 3'000'000ull,
          10'000'000ull, 100'000'000ull, 1'000'000'000ull, 1'000'000'001ull, 2'147'483'647ull, 2'147'483'648ull,
          4'294'967'296ull, 1'000'000'000'000ull, 1'000'000'000'003ull, 999'999'999'999'999ull}) {
        numbers.push_back(n);
    }
    return numbers;
}

} // namespace TestSupport
