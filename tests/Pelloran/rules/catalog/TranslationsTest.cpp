#include "Pelloran/state/shell/AppLanguage.h"

#include "TestSupport/CatalogAudit.h"
#include "TestSupport/RelativeTimeFrames.h"
#include "TestSupport/TestSupport.h"
#include "Support/PieceLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>

using namespace TestSupport;

namespace {

// The application's and the drive library's catalogs, as written.
std::vector<BundleSources> bundles()
{
    return {BundleSources::read("Pelloran", sourcePath("Pelloran/rules/catalog")),
            BundleSources::read("DriveKit", sourcePath("DriveKit/catalog"))};
}

// The folder a language's catalogs live in: "zh-Hans" → "zh_Hans".
std::string folderOf(std::string code)
{
    std::replace(code.begin(), code.end(), '-', '_');
    return code;
}

std::string lines(const std::vector<std::string>& faults)
{
    std::string text;
    for (const auto& fault : faults) text += "\n  " + fault;
    return text;
}

void write(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

std::string header(const std::string& pluralForms)
{
    return "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\"Plural-Forms: " + pluralForms +
           "\\n\"\n\n";
}

} // namespace

// Every translation a catalog holds keeps its English text's placeholders
// (numbered ones may change places), is plural exactly where English is, and
// has as many forms as its file's rule.
TEST(Translations, KeepTheirPlaceholdersAndPluralForms)
{
    for (const auto& bundle : bundles()) {
        ASSERT_TRUE(bundle.languages.contains("en")) << bundle.name;
        for (const auto& language : bundle.translations()) {
            const auto faults = translationFaults(bundle, language);
            EXPECT_TRUE(faults.empty()) << bundle.name << " " << language << ":" << lines(faults);
        }
    }
}

// A language written right to left reads each of its texts in a
// right-to-left paragraph: a Latin word that opens a sentence, or a dotted
// abbreviation inside one, is set apart as its own direction run.
TEST(Translations, RightToLeftTextsIsolateTheirLatinTerms)
{
    for (const auto& bundle : bundles()) {
        for (const auto& language : bundle.translations()) {
            const auto faults = directionFaults(bundle, language);
            EXPECT_TRUE(faults.empty()) << bundle.name << " " << language << ":" << lines(faults);
        }
    }
}

// Each catalog's Plural-Forms picks, for every number of a wide table, the
// form of the CLDR category that this machine's ICU picks for its language.
TEST(Translations, PluralRulesChooseAsICUDoes)
{
    const auto numbers = pluralTestNumbers();
    for (const auto& bundle : bundles()) {
        for (const auto& [language, files] : bundle.languages) {
            for (const auto* folder : {&files.files, &files.hostFiles}) {
                for (const auto& file : *folder) {
                    const auto faults = pluralRuleFaults(file, language, numbers);
                    EXPECT_TRUE(faults.empty()) << bundle.name << lines(faults);
                }
            }
        }
    }
}

// English writes its singulars: a plural entry whose two forms are the same
// text is one English does not inflect, and is listed here.
TEST(Translations, EnglishPluralEntriesWriteTheirSingular)
{
    const std::set<std::string> uninflected{
        "%lld percent",
        "%lld couldn't be read.",
        "%lld+ years",
        "%@–%lld+ years",
        "%@–%lld+ years left",
        "%@–%lld+ years left at your current usage.",
        "All drives healthy · %lld with limited info",
        "Your SSD is healthy · %lld with limited info",
        "%@ is healthy · %lld with limited info",
        // A range chooses its form by its upper bound, always two or more in English.
        "About %@ months of rated life left at the pace Pelloran recorded.",
        "About %@ months of rated life left at your pace.",
        "About %@ years of rated life left at the pace Pelloran recorded.",
        "About %@ years of rated life left at your pace.",
    };
    for (const auto& bundle : bundles()) {
        for (const auto& file : bundle.languages.at("en").files) {
            for (const auto& entry : file.entries) {
                if (!entry.isPlural) continue;
                ASSERT_EQ(entry.forms.size(), 2u) << file.path << ":" << entry.line;
                EXPECT_EQ(entry.forms[0] == entry.forms[1], uninflected.contains(entry.key))
                    << file.path.filename() << ":" << entry.line << " " << entry.key << " → " << entry.forms[0];
            }
        }
    }
}

// The audit names each kind of fault with its bundle, file, line and key.
TEST(Translations, TheAuditNamesEachFaultWhereItStands)
{
    TemporaryFolder folder;
    const auto root = folder.path() / "catalog";
    write(root / "en/area.po", header("nplurals=2; plural=(n != 1);") +
                                   "#. c\nmsgid \"%lld drives\"\nmsgid_plural \"%lld drives\"\nmsgstr[0] \"%lld drive\"\n"
                                   "msgstr[1] \"%lld drives\"\n\n"
                                   "msgid \"%@ of %@\"\nmsgstr \"%@ of %@\"\n\n"
                                   "msgid \"dotted.key\"\nmsgstr \"%lld min\"\n\n"
                                   "msgid \"Plain\"\nmsgstr \"Plain\"\n\n"
                                   "msgid \"Untranslated\"\nmsgstr \"Untranslated\"\n\n"
                                   "msgid \"%lld drives in %@\"\nmsgid_plural \"%lld drives in %@\"\n"
                                   "msgstr[0] \"%lld drive in %@\"\nmsgstr[1] \"%lld drives in %@\"\n");
    write(root / "en/host/area.po", header("nplurals=2; plural=(n != 1);") +
                                        "msgid \"Plain\"\nmsgstr \"Plain on Linux\"\n\n"
                                        "msgctxt \"never reached on the host\"\nmsgid \"%@ of %@\"\nmsgstr \"A reason.\"\n");
    write(root / "xx/area.po", header("nplurals=3; plural=(n==1 ? 0 : n==2 ? 1 : 2);") +
                                   "msgid \"%lld drives\"\nmsgid_plural \"%lld drives\"\nmsgstr[0] \"one %lld\"\n"
                                   "msgstr[1] \"two %lld\"\n\n"
                                   "msgid \"%@ of %@\"\nmsgstr \"%2$@ de %1$@\"\n\n"
                                   "msgid \"dotted.key\"\nmsgstr \"%@ min\"\n\n"
                                   "msgid \"Plain\"\nmsgstr \"\"\n\n"
                                   "msgid \"Stray\"\nmsgstr \"Stray\"\n\n"
                                   // Forms of one number may say it in words; a later
                                   // placeholder then keeps its place by its number.
                                   "msgid \"%lld drives in %@\"\nmsgid_plural \"%lld drives in %@\"\n"
                                   "msgstr[0] \"one drive in %@\"\nmsgstr[1] \"two drives in %2$@\"\n"
                                   "msgstr[2] \"%lld drives in %@\"\n");
    const auto bundle = BundleSources::read("Test", root);
    ASSERT_EQ(bundle.translations(), std::vector<std::string>{"xx"});

    const auto faults = translationFaults(bundle, "xx");
    const std::vector<std::string> expected{
        "Test xx/area.po:6 \"%lld drives\": 2 plural forms where the file's rule has 3",
        "Test xx/area.po:14 \"dotted.key\": placeholders differ from English \"%lld min\": \"%@ min\"",
        "Test xx/area.po:20 \"Stray\": no English catalog has this key",
        "Test xx/area.po:23 \"%lld drives in %@\" form 0: placeholders differ from English \"%lld drives in %@\": "
        "\"one drive in %@\"",
    };
    EXPECT_EQ(faults, expected) << lines(faults);

    const auto missing = completenessFaults(bundle, "xx");
    const std::vector<std::string> expectedMissing{
        "Test xx/area.po:17 \"Plain\": empty",
        "Test xx/area.po \"Untranslated\": missing (English Test en/area.po:21)",
        "Test xx/host/area.po \"Plain\": missing (English Test en/host/area.po:6)",
    };
    EXPECT_EQ(missing, expectedMissing) << lines(missing);
    EXPECT_EQ(completenessFaults(bundle, "yy"),
              std::vector<std::string>{"Test yy/: no catalogs in this language (1 English files to translate)"});

    // French counts 0 as one; a rule written for German does not.
    const auto french = PoFile::read(root / "xx/area.po");
    write(root / "fr/area.po", header("nplurals=3; plural=(n != 1);"));
    write(root / "de/area.po", header("nplurals=2; plural=(n > 1);"));
    const std::vector<std::uint64_t> numbers{0, 1, 2, 1'000'000};
    EXPECT_EQ(pluralRuleFaults(PoFile::read(root / "fr/area.po"), "fr", numbers),
              std::vector<std::string>{"fr/area.po: the rule differs from ICU's for fr at 2 numbers: 0 gets form 1, ICU says "
                                       "one (form 0); 2 gets form 1, ICU says other (form 2)"});
    const auto german = pluralRuleFaults(PoFile::read(root / "de/area.po"), "de", numbers);
    ASSERT_EQ(german.size(), 1u);
    EXPECT_NE(german.front().find("0 gets form 0, ICU says other (form 1)"), std::string::npos) << german.front();
    const auto arabic = pluralRuleFaults(french, "ar", numbers);
    ASSERT_EQ(arabic.size(), 1u);
    EXPECT_EQ(arabic.front(), "xx/area.po: 3 plural forms; ICU gives ar 6 (zero, one, two, few, many, other)");
}

namespace {

// A C++ string literal's text: \" \\ \n and \uXXXX undone.
std::string unescaped(const std::string& literal)
{
    std::string text;
    for (std::size_t i = 0; i < literal.size(); ++i) {
        if (literal[i] != '\\' || i + 1 == literal.size()) {
            text.push_back(literal[i]);
            continue;
        }
        const char next = literal[++i];
        if (next == 'n') {
            text.push_back('\n');
        } else if (next == 'u' && i + 4 < literal.size()) {
            const auto code = static_cast<char32_t>(std::stoul(literal.substr(i + 1, 4), nullptr, 16));
            i += 4;
            if (code < 0x80) {
                text.push_back(static_cast<char>(code));
            } else if (code < 0x800) {
                text.push_back(static_cast<char>(0xC0 | (code >> 6)));
                text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
            } else {
                text.push_back(static_cast<char>(0xE0 | (code >> 12)));
                text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
                text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
            }
        } else {
            text.push_back(next);
        }
    }
    return text;
}

} // namespace

// A key the code looks up by its text must stand in an English catalog: one
// that does not is shown as written, untranslated, in every language, and no
// translator ever sees it. A count's text is looked up with its count exactly
// when its entry has plural forms: a plain lookup of a plural entry would
// always give its first form, the singular.
TEST(Translations, EveryKeyTheCodeLooksUpHasAnEnglishEntry)
{
    std::map<std::string, bool> english; // key → has plural forms
    for (const auto& bundle : bundles()) {
        for (const auto& file : bundle.languages.at("en").files) {
            for (const auto& entry : file.entries) english.emplace(entry.key, entry.isPlural);
        }
    }
    // text("…"), formatted("…", …), formattedPlural("…", …): the key is a
    // literal, or adjacent literals, ending at the argument's end.
    static const std::regex call(R"re(\b(text|formatted|formattedPlural)\(\s*((?:"(?:[^"\\\n]|\\.)*"\s*)+)[,)])re");
    static const std::regex literal(R"re("((?:[^"\\\n]|\\.)*)")re");
    std::size_t lookups = 0;
    for (const char* folder : {"Pelloran", "PelloranWidget", "Shortcuts", "DriveKit", "tools"}) {
        for (const auto& item : std::filesystem::recursive_directory_iterator(sourcePath(folder))) {
            if (item.path().extension() != ".cpp" && item.path().extension() != ".h") continue;
            const std::string source = readFile(item.path());
            for (auto it = std::sregex_iterator(source.begin(), source.end(), call); it != std::sregex_iterator(); ++it) {
                std::string key;
                const std::string literals = (*it)[2].str();
                for (auto part = std::sregex_iterator(literals.begin(), literals.end(), literal); part != std::sregex_iterator();
                     ++part) {
                    key += unescaped((*part)[1].str());
                }
                ++lookups;
                const auto line = std::count(source.begin(), source.begin() + it->position(), '\n') + 1;
                const std::string where = item.path().lexically_relative(sourcePath("")).string() + ":" + std::to_string(line);
                const auto found = english.find(key);
                if (found == english.end()) {
                    ADD_FAILURE() << where << " looks up \"" << key << "\", which no English catalog holds";
                    continue;
                }
                const bool countLookup = (*it)[1].str() == "formattedPlural";
                EXPECT_EQ(found->second, countLookup)
                    << where << (countLookup ? " looks up a count's text without plural forms: \""
                                             : " looks up plural forms without a count: \"")
                    << key << "\"";
            }
        }
    }
    EXPECT_GT(lookups, 1000u) << "the code's lookups were found";
}

// Needs every language's catalogs: the ten languages the language menu offers
// each hold every English entry, non-empty, and a host rendering wherever
// English has one.
TEST(Translations, TheTenLanguagesAreComplete)
{
    for (const auto& bundle : bundles()) {
        for (const auto& [code, name] : Pelloran::AppLanguage::supported()) {
            if (code == "en") continue;
            const auto faults = completenessFaults(bundle, folderOf(code));
            EXPECT_TRUE(faults.empty()) << bundle.name << " " << name << " (" << code << "), " << faults.size()
                                        << " faults:" << lines(faults);
        }
        // A language's catalogs outside the ten would never be chosen.
        for (const auto& language : bundle.translations()) {
            const auto& table = Pelloran::AppLanguage::supported();
            EXPECT_TRUE(std::any_of(table.begin(), table.end(), [&](const auto& each) { return folderOf(each.first) == language; }))
                << bundle.name << " " << language;
        }
    }
}

namespace {

// A word a translation settled against: where it stands in any translated
// text, the catalog has drifted back to it. A quotation mark at either end
// of the wrong text stands for that end of a whole text or for a quotation
// mark inside one («…», “…”, „…“, 「…」), so a tier's name that a sentence
// quotes is held to the settled name as the name alone is.
struct SettledTerm {
    const char* language; // catalog folder
    const char* wrong;    // the text that must not appear
    const char* settled;  // what the catalog says instead, a text it holds; nullptr: no catalog text writes it
    const char* reason;   // why, naming the settled text
    int rightInForm = -1; // the plural form (its index) in which the text is right after all; -1: none
};

// The text with each quotation mark as a plain " (the space French sets
// inside guillemets dropped), and a " at each end, so that a wrong text
// quoted on one side or both matches a whole text and a quoted name alike.
std::string quotesMarked(const std::string& form)
{
    static const std::regex opening("(«|“|„|「|『|‹)(\u202F|\u00A0| )?");
    static const std::regex closing("(\u202F|\u00A0| )?(»|”|」|』|›)");
    return "\"" + std::regex_replace(std::regex_replace(form, opening, "\""), closing, "\"") + "\"";
}

// Every translated form of a language, with where it stands.
template <typename Visit>
void eachTranslatedForm(const BundleSources& bundle, const std::string& language, Visit visit)
{
    const auto found = bundle.languages.find(language);
    if (found == bundle.languages.end()) return;
    for (const auto* files : {&found->second.files, &found->second.hostFiles}) {
        for (const auto& file : *files) {
            for (const auto& entry : file.entries) {
                for (const auto& form : entry.forms) visit(file, entry, form);
            }
        }
    }
}

// Whether any translated text of the language, in either bundle, holds the text.
bool holds(const std::vector<BundleSources>& all, const std::string& language, const std::string& text)
{
    bool found = false;
    for (const auto& bundle : all) {
        eachTranslatedForm(bundle, language, [&](const PoFile&, const PoEntry&, const std::string& form) {
            found = found || form.find(text) != std::string::npos;
        });
    }
    return found;
}

} // namespace

// The settled-term rows find a wrong name that a sentence quotes, not only a
// text that is the name alone, and leave a quoted name that merely ends alike.
TEST(Translations, SettledTermsFindQuotedNamesInsideSentences)
{
    const struct {
        const char* form;
        const char* wrong;
        bool found;
    } cases[] = {
        {"تحت المراقبة", "\"تحت المراقبة\"", true},
        {"من «سليم» إلى «تحت المراقبة»، وهكذا.", "\"تحت المراقبة\"", true},
        {"Passé de « À surveiller » à « Alerte »", "\"Alerte\"", true},
        {"Von „Gesund“ auf „Auffällig“", "\"Auffällig\"", true},
        {"状態が「限定」になりました", "\"限定", true},
        {"من «سليم» إلى «مراقبة»، وهكذا.", "\"تحت المراقبة\"", false},
        {"„Datenschutz & Sicherheit“", "e Sicherheit\"", false},
        {"Geringe Sicherheit", "e Sicherheit\"", true},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(quotesMarked(each.form).find(each.wrong) != std::string::npos, each.found) << each.form << " / " << each.wrong;
    }
}

// Each catalog keeps the words its language settled on for one idea, so one
// thing is never called two names (or a wrong one) across the application;
// the settled word each row names is the one the catalog holds. A row is
// also looked for in every sentence a relative time completes, each frame
// filled with each relative time its language says ("yesterday" and "last
// week" as well as "3 days ago"), as a reader meets it: a wrong wording a
// reader meets in one such sentence is a row that finds it in all.
TEST(Translations, KeepTheTermsEachLanguageSettledOn)
{
    const SettledTerm terms[] = {
        {"de", "Suchfehler", "Positionierfehler", "a seek is head positioning: Positionierfehler"},
        {"de", "oder Suche", "Positionierung", "a seek is head positioning: Positionierung"},
        {"de", "e Sicherheit\"", "Zuverlässigkeit", "forecast confidence is Zuverlässigkeit, not security"},
        {"de", "Pelloran Laufwerkszustand", "Pelloran-Laufwerkszustand", "compound with a hyphen: Pelloran-Laufwerkszustand"},
        {"de", "Pelloran Zustandsbericht", "Pelloran-Zustandsbericht", "compound with a hyphen: Pelloran-Zustandsbericht"},
        {"de", "“ zu „", "“ auf „", "a change of state reads von „…“ auf „…“"},
        {"de", "Schreibtisch", "Desktop", "the desktop is Desktop"},
        {"de", "\"Tempo\"", "Geschwindigkeit", "speed is Geschwindigkeit"},
        {"de", "Höchsttempo", "Geschwindigkeit", "speed is Geschwindigkeit"},
        {"de", "Strom verloren", "Stromverlust", "power lost is Stromverlust"},
        {"de", "Wie Mac", "Systemsprache", "the language menu's first entry is Systemsprache"},
        {"de", "Prüfen alle", "Prüfintervall", "how often Pelloran checks is the Prüfintervall"},
        {"de", "\"Art\"", "Typ", "the folder chooser's kind column is Typ"},
        {"de", "Gemessen um %@", "Gemessen: %@", "when a benchmark ran may be a date: Gemessen: %@"},
        {"fr", "MB/s", "Mo/s", "French writes Mo/s"},
        {"fr", "\u00a0GB", nullptr, "French writes Go, as the byte-count style does"},
        {"fr", "\u00a0KB", nullptr, "French writes Ko, as the byte-count style does"},
        {"fr", "Incorrigibles", "Non corrigibles", "Non corrigibles (…)"},
        {"fr", "incorrigible", "non corrigible", "non corrigible(s)"},
        {"fr", "Cette semaine, ", "la semaine passée", "this past week is la semaine passée"},
        {"fr", "aux infos limitées", "avec infos limitées", "avec infos limitées"},
        {"fr", "dommages de manipulation", "dommage physique", "dommage physique (choc)"},
        {"fr", "disques à surveiller", "demandent de l’attention",
         "À surveiller is the Watch tier; attention is demandent de l’attention"},
        {"fr", "Pas revenu", "Non reconnecté", "a drive that did not come back is Non reconnecté"},
        {"fr", "\"Date de modification\"", "Modifié le", "the folder chooser's date column is Modifié le, which fits it"},
        {"fr", "effectué à %@", "effectué : %@", "when a benchmark ran may be a date: effectué : %@"},
        {"fr", "à %@\u00a0h\"", "à %@\u00a0h de fonctionnement",
         "a test's place in the drive's power-on hours is no time of day: à %@\u00a0h de fonctionnement"},
        {"es", "Vigilancia", "En observación", "the Watch tier is En observación"},
        {"es", "\"Fallando\"", "Con fallos", "the Failing tier and status is Con fallos"},
        {"es", "Incorregible", "No corregibles", "No corregibles"},
        {"es", "incorregible", "no corregible", "no corregible(s)"},
        {"es", "dejó de responder", "ha dejado de responder", "what stopped answering just now ha dejado de responder"},
        {"es", "No se pudo montar", "No se ha podido montar", "what failed just now No se ha podido montar"},
        {"es", "de horas de encendido", "horas de encendido", "Con %lld horas de encendido; the many form (millions) says de", 1},
        {"es", "búsqueda", "posicionamiento", "a seek is posicionamiento"},
        {"es", "falló por un fallo", nullptr, "no failing by a failure"},
        {"es", "ítem", "icono", "the menu-bar item is an icono"},
        {"es", "prueba de rendimiento", "test de velocidad", "the benchmark is the test de velocidad; prueba is a self-test"},
        {"es", "Prueba de rendimiento", "test de velocidad", "the benchmark is the test de velocidad; prueba is a self-test"},
        {"es", "archivo de prueba", "archivo de medición", "the benchmark's file is the archivo de medición"},
        {"es", "propio de la unidad", "del propio disco", "the drive's own verdict is del propio disco"},
        {"es", "\"Clase\"", "Tipo", "the folder chooser's kind column is Tipo"},
        {"es", "\"Fecha de modificación\"", "Modificado", "the folder chooser's date column is Modificado, which fits it"},
        {"es", "a las %@", nullptr, "a las reads a time of day, wrong for 1:00–1:59 (a la) and before a date"},
        {"es", "la %lld lectura", "%lld lectura", "one reading is %lld lectura; la before a count reads as an hour"},
        {"ja", "情報限定", "情報不足", "limited info is 情報不足"},
        {"ja", "\"限定", "情報不足", "limited reads as a limited edition: 情報不足"},
        {"ja", "早期に停止", "途中で停止", "stopped early is 途中で停止"},
        {"ja", "自己診断", "セルフテスト", "the self-test is セルフテスト"},
        {"ja", "シーケンシャル", "順次", "sequential is 順次, short enough for the dial"},
        {"ja", "読取", "読み取り", "read is 読み取り"},
        {"ja", "書込", "書き込み", "write is 書き込み"},
        {"ja", "昨日に", "最終チェック：%@", "a named day takes no に (昨日に), so a relative time follows a colon: 最終チェック：%@"},
        {"ja", "All rights reserved", nullptr, "the copyright line is translated"},
        {"ja", "最低 %", "最低%2$@", "no space between a word and its figure inside Japanese brackets: 最低%2$@"},
        {"ja", "スキャンのフィルム", "スキャン動画のフレーム", "the scan film is written as スキャン動画のフレーム"},
        {"ja", "独自の行", "個別の行には表示されません", "a command gets no line of its own: 個別の行には表示されません"},
        {"ko", "건강 검사", "확인", "a check is 확인; 검사 is a scan"},
        {"ko", "\"다시 검사\"", "확인", "a check is 확인; 검사 is a scan"},
        {"ko", "가리기", "숨기기", "hide is 숨기기"},
        {"ko", "\"연결 안 됨\"", "연결되지 않음", "not connected is 연결되지 않음"},
        {"ko", "데스크탑", "데스크톱", "the desktop is 데스크톱"},
        {"ko", "\"제한됨", "정보 제한됨", "the Limited tier is 정보 제한됨"},
        {"ko", "고장 나고", "고장이 임박", "a failing drive is 고장이 임박"},
        {"ko", "실시간으로\"", "실시간 읽기", "an About value ends in a noun: 실시간 읽기"},
        {"ko", "에 마지막으로 연결", "마지막 연결 %@", "when a drive was last seen reads 마지막 연결 %@, whatever phrase of time follows"},
        {"ko", "어제에", "마지막 연결 %@", "a relative time takes no 에 (어제에): 마지막 연결 %@"},
        {"zh_Hans", "正在失效", "濒临故障", "the Failing tier is 濒临故障"},
        {"zh_Hans", "\"已失效\"", "已故障", "the Failed tier is 已故障"},
        {"zh_Hans", "\"忽略", "关闭", "dismiss is 关闭"},
        {"zh_Hans", "预留", "备用空间", "the reserve is 备用空间"},
        {"zh_Hans", "结论", "判定结果", "the verdict is 判定结果, S.M.A.R.T.'s 判定"},
        {"zh_Hans", "个受限", "信息有限", "limited is 信息有限"},
        {"zh_Hans", "驱动器", "磁盘", "a drive is 磁盘"},
        {"zh_Hans", "\"种类\"", "类型", "the folder chooser's kind column is 类型"},
        {"hi", "सेटिंग्ज़", "सेटिंग्स", "settings are सेटिंग्स"},
        {"hi", "अधूरा", "डिग्रेडेड", "a degraded set is डिग्रेडेड"},
        {"hi", "पिछला सप्ताह ", "अंतिम बार देखी गई: %@",
         "the relative date comes in the nominative (पिछला सप्ताह), so it follows a colon: अंतिम बार देखी गई: %@"},
        {"th", "(offline uncorrectable)", nullptr, "translated"},
        {"th", "(pending)", nullptr, "translated"},
        {"th", "ตรวจดู", "ตรวจสอบ", "a check is ตรวจสอบ"},
        {"th", "เมื่อ เมื่อวาน", "เห็นล่าสุด: %@", "เมื่อวาน begins with เมื่อ, so a relative time follows a colon: เห็นล่าสุด: %@"},
        {"th", "เมื่อเมื่อวาน", "เห็นล่าสุด: %@", "เมื่อวาน begins with เมื่อ, so a relative time follows a colon: เห็นล่าสุด: %@"},
        {"ar", "الأداة…", "ودجت", "a widget is a ودجت, not a tool"},
        {"ar", "إضافة أداة", "ودجت", "a widget is a ودجت, not a tool"},
        {"ar", "أدوات لسطح", "ودجات", "widgets are ودجات, not tools"},
        {"ar", "عرض التبديل", "ذاكرة التبديل", "swap is ذاكرة التبديل"},
        {"ar", "\"يتعطّل\"", "متدهور", "the Failing tier is an adjective: متدهور"},
        {"ar", "%lld يومان", "%lld يوم", "a figure is followed by يوم: %lld يوم"},
        {"ar", "\"التبديل\"", "ذاكرة التبديل", "swap is ذاكرة التبديل"},
        {"ar", "\"تحت المراقبة\"", "«مراقبة»", "the Watch tier is مراقبة, also where a sentence quotes it: «مراقبة»"},
        {"ar", "\"النقر على", "يُرجى النقر على", "an instruction asks politely: يُرجى النقر على"},
        {"ar", "\"متصلة\"", "تعمل", "an online RAID set is تعمل, not connected"},
        {"ar", "\"الحاسوب\"", "الكمبيوتر", "the computer is الكمبيوتر"},
        {"ar", "القياس الساعة %@", "القياس: %@", "when a benchmark ran may be a date: القياس: %@"},
        {"ar", "من %lld اختبارات", "من %lld اختبارًا", "tests done of a count reads من %lld اختبارًا"},
    };
    const auto all = bundles();
    std::map<std::pair<const BundleSources*, std::string>, std::vector<FilledFrame>> sentences;
    for (const auto& bundle : all) {
        for (const auto& language : bundle.translations()) sentences[{&bundle, language}] = filledRelativeTimeFrames(bundle, language);
    }
    for (const auto& term : terms) {
        if (term.settled) {
            EXPECT_NE(std::string(term.reason).find(term.settled), std::string::npos)
                << term.language << " " << term.wrong << ": the reason “" << term.reason << "” names no “" << term.settled << "”";
            EXPECT_TRUE(holds(all, term.language, term.settled))
                << term.language << ": no text says “" << term.settled << "”, the settled form of “" << term.wrong << "”";
        }
        for (const auto& bundle : all) {
            eachTranslatedForm(bundle, term.language, [&](const PoFile& file, const PoEntry& entry, const std::string& form) {
                if (entry.isPlural && &form - entry.forms.data() == term.rightInForm) return;
                EXPECT_EQ(quotesMarked(form).find(term.wrong), std::string::npos)
                    << file.path.string() << ":" << entry.line << " " << entry.key << ": “" << form << "” — " << term.reason;
            });
            // A relative time as the reader meets it: each frame it fills, with each form the language says.
            for (const auto& filled : sentences[{&bundle, term.language}]) {
                const auto& entry = *filled.entry;
                if (entry.isPlural && term.rightInForm >= 0 && filled.frame == entry.forms[static_cast<std::size_t>(term.rightInForm)]) continue;
                EXPECT_EQ(quotesMarked(filled.sentence).find(term.wrong), std::string::npos)
                    << filled.file->path.string() << ":" << entry.line << " " << entry.key << ": “" << filled.frame
                    << "” with “" << filled.time << "” reads “" << filled.sentence << "” — " << term.reason;
            }
        }
    }
}

// French sets its high punctuation and guillemets off with a narrow no-break
// space, never an ordinary one that lets the mark wrap to a line of its own.
TEST(Translations, FrenchKeepsItsNarrowSpaces)
{
    const std::regex ordinarySpace(R"(\S (:|;|!|\?|»)|« )");
    for (const auto& bundle : bundles()) {
        eachTranslatedForm(bundle, "fr", [&](const PoFile& file, const PoEntry& entry, const std::string& form) {
            EXPECT_FALSE(std::regex_search(form, ordinarySpace)) << file.path.string() << ":" << entry.line << " “" << form << "”";
        });
    }
}

// A language's texts part their pieces with the mark that language's lines
// of pieces use: in Arabic, whose zero is a dot, no middle dot stands beside
// a figure ("اختبار ذاتي · ٧٠٪" reads as 700 %).
TEST(Translations, PiecesArePartedByTheLanguagesOwnMark)
{
    const std::string dot = "\u00B7";
    for (const auto& bundle : bundles()) {
        for (const auto& language : bundle.translations()) {
            if (Support::PieceLine::mark(language) == " " + dot + " ") continue;
            eachTranslatedForm(bundle, language, [&](const PoFile& file, const PoEntry& entry, const std::string& form) {
                EXPECT_EQ(form.find(dot), std::string::npos)
                    << file.path.string() << ":" << entry.line << " “" << form << "” parts its pieces with “"
                    << Support::PieceLine::mark(language) << "”";
            });
        }
    }
}

// Where a language's first plural form also serves one (Hindi's covers 0 and 1,
// Thai has one form for every number), it never says "all N drives": "all 1 drive".
TEST(Translations, TheFormForOneNeverSaysAll)
{
    const std::pair<const char*, const char*> allWords[] = {
        {"hi", "सभी %lld"}, {"th", "ทั้ง %lld"}, {"th", "ดีทั้งหมด"}, {"th", "จำกัดทั้งหมด"}};
    for (const auto& bundle : bundles()) {
        for (const auto& languageAndAll : allWords) {
            const std::string all = languageAndAll.second;
            eachTranslatedForm(bundle, languageAndAll.first, [&](const PoFile& file, const PoEntry& entry, const std::string& form) {
                if (!entry.isPlural || &form != &entry.forms.front()) return;
                EXPECT_EQ(form.find(all), std::string::npos) << file.path.string() << ":" << entry.line << " “" << form << "”";
            });
        }
    }
}
