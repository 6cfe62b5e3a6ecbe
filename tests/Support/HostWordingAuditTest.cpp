/*
 * Tests the audit that keeps texts naming the Mac from reaching users of another host. It checks
 * three parts in turn: the word matcher namesTheMac, the audit hostWordingFaults over small
 * bundles built in memory, and the reader that collects string literals from source files. In a
 * bundle, a text that names the Mac needs either a host rendering in its language or a mark, with
 * a reason, that it is never shown on the host.
 */
#include "TestSupport/MacWording.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using Support::TextBundle;
using TestSupport::hostWordingFaults;
using TestSupport::namesTheMac;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// One small bundle: the language's own catalogs and its host catalogs,
// made into images when it is audited.
class Bundle {
public:
    // Puts the header entry first, under the empty key, where gettext catalogs keep their
    // character set and plural rule. Returns the bundle itself so that calls can be chained.
    Bundle& add(std::string language, bool host, Entries entries)
    {
        entries.insert(entries.begin(),
                       {"", "Content-Type: text/plain; charset=UTF-8\nPlural-Forms: nplurals=2; plural=(n != 1);\n"});
        catalogs_.push_back({std::move(language), host, std::move(entries)});
        return *this;
    }
    // Builds the catalog images, makes a TextBundle over them and audits it. The catalog data
    // holds plain pointers into the images and the language names, so the images are all made
    // first and both stay alive until the audit has returned.
    std::vector<std::string> faults(const std::vector<std::string_view>& fixedTexts) const
    {
        std::vector<std::vector<std::uint8_t>> images;
        for (const auto& catalog : catalogs_) images.push_back(TestSupport::moImage(catalog.entries));
        std::vector<Support::CatalogData> data;
        for (std::size_t i = 0; i < catalogs_.size(); ++i) {
            data.push_back({catalogs_[i].language.c_str(), "area", images[i].data(), images[i].size(), catalogs_[i].host});
        }
        const TextBundle bundle("Sample", data);
        return hostWordingFaults(bundle, fixedTexts);
    }

private:
    struct Catalog {
        std::string language;
        // True for a catalog of host renderings and marks, false for the language's ordinary
        // texts.
        bool host = false;
        Entries entries;
    };
    std::vector<Catalog> catalogs_;
};

// Builds the key of a mark: the context, the byte 04h that gettext puts between context and key,
// then the key itself.
std::string marked(const std::string& key) { return std::string(TextBundle::neverOnHostContext) + "\x04" + key; }

// Names the Mac and also holds a placeholder, so the same key serves the cases on naming and those
// on placeholders.
const std::string unmount = "macOS couldn't unmount %@.";

} // namespace

TEST(HostWordingAudit, KnowsWhatNamesTheMac)
{
    // The texts expected to be false include near misses: "Macro lens" and "MacProgramLocations"
    // start with the same three letters, "Docking station" contains "Dock", and "shortcuts" in
    // lower case is an ordinary word.
    const std::pair<const char*, bool> cases[] = {
        {"macOS doesn't report this drive's health.", true},
        {"The card in the Mac's built-in SD reader.", true},
        {"the Mac\u2019s SSD", true},
        {"Macintosh HD", true},
        {"Eject the set in Finder.", true},
        {"Start a Time Machine backup now.", true},
        {"Turn it on in System Settings.", true},
        {"Dock icon shown", true},
        {"Click it in the menu bar.", true},
        {"Built into Apple silicon", true},
        {"Shortcuts error", true},
        {"S.M.A.R.T. status, as Disk Utility shows it", true},
        {"contact Apple", true},
        {"Linux doesn't report this drive's health.", false},
        {"this computer's SD reader", false},
        {"Macro lens", false},
        {"MacProgramLocations", false},
        {"Docking station", false},
        {"shortcuts you made", false},
        {"", false},
    };
    for (const auto& [text, names] : cases) EXPECT_EQ(namesTheMac(text), names) << text;

    // A language's own words for the Mac's things, where Linux desktops say others.
    const struct {
        // The same text can count in one language and not in another: the first entry names the
        // Mac in zh_Hans, yet the same characters under ja do not. The last entry shows that
        // English names are still found when a language is given.
        const char* text;
        const char* language;
        bool names;
    } inLanguages[] = {
        {"\u63A8\u51FA", "zh_Hans", true},                         // the Mac's "Eject"
        {"\u5F39\u51FA", "zh_Hans", false},                        // Linux's
        {"\u672A\u88C5\u8F7D\u4EFB\u4F55\u5B97\u5377", "zh_Hans", true}, // "no volume mounted", the Mac's words
        {"\u672A\u6302\u8F7D\u4EFB\u4F55\u5377", "zh_Hans", false},
        {"\u518D\u6B21\u70B9\u6309\u4EE5\u5220\u9664", "zh_Hans", true}, // "click again to delete"
        {"\u597D", "zh_Hans", true},                               // the Mac's OK button
        {"\u826F\u597D", "zh_Hans", false},                        // "good": the word, not the button
        {"\u5B58\u50A8 PDF\u2026", "zh_Hans", true},                // the Mac's "Save PDF…"
        {"\u5B58\u50A8\u56FE\u50CF\u2026", "zh_Hans", true},           // "Save Image…"
        {"\u65E0\u6CD5\u5C06\u5176\u5B58\u50A8\u5230\u8BE5\u4F4D\u7F6E", "zh_Hans", true}, // "couldn't save it there"
        {"\u4FDD\u5B58 PDF\u2026", "zh_Hans", false},                // Linux's
        {"\u5185\u6838\u7684\u5B58\u50A8\u9A71\u52A8\u7A0B\u5E8F\u2026", "zh_Hans", false}, // the kernel's storage driver…
        {"\u5B58\u50A8\u7A7A\u95F4", "zh_Hans", false},             // storage space
        {"\u5DF2\u62F7\u8D1D", "zh_Hans", true},                     // the Mac's "Copied"
        {"\u5DF2\u590D\u5236", "zh_Hans", false},                    // Linux's
        {"\u63A8\u51FA", "ja", false},                             // only where the table says so
        {"Eject it in Finder.", "zh_Hans", true},
    };
    for (const auto& c : inLanguages) EXPECT_EQ(namesTheMac(c.text, c.language), c.names) << c.text << " " << c.language;
}

TEST(HostWordingAudit, FindsEachFault)
{
    struct Case {
        const char* name;
        Bundle bundle;
        // Texts the audit is given directly, besides the catalogs. They are views, so the strings
        // behind them have to outlive the cases.
        std::vector<std::string_view> fixedTexts;
        std::vector<std::string> expected; // a part of each fault, in order
    };
    const std::string fixedText = "The card in the Mac's built-in SD reader.";
    std::vector<Case> cases;
    // The case without faults. The unmount text has a rendering in both languages, "Open Finder"
    // is marked with a reason, the fixed text has a rendering, and "USB" and "Timed out." do not
    // name the Mac, so they need nothing.
    cases.push_back({"rendered, marked and plain texts", Bundle()
                         .add("en", false, {{unmount, unmount}, {"Open Finder", "Open Finder"}, {"USB", "USB"}})
                         .add("de", false, {{unmount, "macOS konnte %@ nicht auswerfen."}, {"USB", "USB"}})
                         .add("en", true, {{unmount, "The system couldn't unmount %@."},
                                           {fixedText, "The card in this computer's SD reader."},
                                           {marked("Open Finder"), "Finder runs only on a Mac."}})
                         .add("de", true, {{unmount, "Das System konnte %@ nicht auswerfen."}}),
                     {fixedText, "Timed out."}, {}});
    cases.push_back({"a new Mac text without a rendering",
                     Bundle().add("en", false, {{"Open System Settings", "Open System Settings"}}),
                     {},
                     {"en: \"Open System Settings\" names the Mac and has neither"}});
    // The German text does not name the Mac itself, but its key does, and that is enough to
    // require a rendering. The English rendering does not stand in for the missing German one.
    cases.push_back({"a translation without its language's rendering",
                     Bundle()
                         .add("en", false, {{unmount, unmount}})
                         .add("de", false, {{unmount, "Das Betriebssystem konnte %@ nicht auswerfen."}})
                         .add("en", true, {{unmount, "The system couldn't unmount %@."}}),
                     {},
                     {"de: \"macOS couldn't unmount %@.\" names the Mac and has neither a host rendering in de"}});
    cases.push_back({"a fixed text without a rendering", Bundle().add("en", false, {{"USB", "USB"}}), {fixedText},
                     {"fixed text \"The card in the Mac's built-in SD reader.\" names the Mac"}});
    // Having a rendering is not enough: its own words go through the same check.
    cases.push_back({"a rendering that still names the Mac",
                     Bundle()
                         .add("en", false, {{unmount, unmount}})
                         .add("en", true, {{unmount, "Your Mac couldn't unmount %@."}}),
                     {},
                     {"still names the Mac"}});
    // The key has %@ and the rendering does not, so the name of the drive would be lost from the
    // message.
    cases.push_back({"a rendering that drops a placeholder",
                     Bundle()
                         .add("en", false, {{unmount, unmount}})
                         .add("en", true, {{unmount, "The system couldn't unmount the drive."}}),
                     {},
                     {"does not fill the placeholders"}});
    // The key lacks the apostrophe of "couldn't", so it matches no text and the rendering could
    // never be used. "USB" needs no rendering, which leaves this as the one fault.
    cases.push_back({"a rendering of a key nothing has",
                     Bundle()
                         .add("en", false, {{"USB", "USB"}})
                         .add("en", true, {{"macOS couldnt unmount %@.", "The system couldn't unmount %@."}}),
                     {},
                     {"is no key of the bundle and no fixed text"}});
    // A rendering says the text is shown on the host and a mark says it never is, so having both
    // is a contradiction.
    cases.push_back({"rendered and marked",
                     Bundle()
                         .add("en", false, {{unmount, unmount}})
                         .add("en", true, {{unmount, "The system couldn't unmount %@."},
                                           {marked(unmount), "Only a Mac unmounts this way."}}),
                     {},
                     {"is both rendered and marked"}});
    // A mark's translation is its reason, so one that merely repeats the key counts as giving
    // none.
    cases.push_back({"a mark without a reason",
                     Bundle()
                         .add("en", false, {{"Open Finder", "Open Finder"}})
                         .add("en", true, {{marked("Open Finder"), "Open Finder"}}),
                     {},
                     {"the mark of \"Open Finder\" gives no reason"}});
    for (const auto& c : cases) {
        const auto faults = c.bundle.faults(c.fixedTexts);
        // Stops the test when the counts differ, which also keeps the loop below from indexing
        // past the expected parts.
        ASSERT_EQ(faults.size(), c.expected.size()) << c.name << ": " << ::testing::PrintToString(faults);
        for (std::size_t i = 0; i < faults.size(); ++i) {
            EXPECT_NE(faults[i].find(c.expected[i]), std::string::npos) << c.name << ": " << faults[i];
        }
    }
}

TEST(HostWordingAudit, ReadsTheLiteralsOfSourceFiles)
{
    TestSupport::TemporaryFolder folder;
    TestSupport::writeFile(folder / "Sample.cpp", R"source(#include "Platform/MacProgramLocations.h"
#define QUOTE "macOS in a directive" \
    "still the directive"
// "macOS in a comment"
/* "the Mac in a block
   comment" */
constexpr auto big = 0x0002'0104'0000'0000;
const char quote = '"';
const char* joined = "macOS couldn't unmount the drive: "
                     "%@." /* between */ "";
const char* curly = "doesn\u2019t \"quoted\" \\ \x41\101";
const char* raw = R"x(a "raw" text)x";
const char* wide = u8"wide";
)source");
    const auto literals = TestSupport::stringLiterals(folder.path() / "Sample.cpp");
    std::vector<std::pair<int, std::string>> found;
    for (const auto& literal : literals) found.emplace_back(literal.line, literal.text);
    EXPECT_EQ(found, (std::vector<std::pair<int, std::string>>{
                         {9, "macOS couldn't unmount the drive: %@."},
                         {11, "doesn\u2019t \"quoted\" \\ AA"},
                         {12, "a \"raw\" text"},
                         {13, "wide"},
                     }));
}
