/*
 * Checks how a bundle picks a text from several compiled catalogs, some holding the ordinary
 * wording of a language and some its host renderings. The Catalogs helper builds the images in
 * memory and owns them, and the bundle reads them through the descriptions it hands out, so each
 * test declares the helper before the bundle. Which set is searched first depends on a
 * process-wide wording that the tests switch for a scope. The last two tests cover the listings
 * used for auditing: languages, keys, marks, duplicates and damage.
 */
#include "Support/TextBundle.h"

#include "Support/Wording.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

using Support::TextBundle;
using Support::Wording;
using TestSupport::ScopedWording;
using namespace std::string_literals;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Plural lookups need this rule: 1 gives form 0 and every other count form 1.
const std::string germanicHeader =
    "Content-Type: text/plain; charset=UTF-8\nPlural-Forms: nplurals=2; plural=(n != 1);\n";

// Catalog images made in the test, kept alive (and in place) for the bundle that reads them.
class Catalogs {
public:
    // Has to be spelled out, because declaring the copy constructor suppresses the implicit
    // default one.
    Catalogs() = default;
    // A copy would take over pointers into the original's names and images, which dangle once the
    // original is gone. With copying deleted, no move is generated either.
    Catalogs(const Catalogs&) = delete;
    Catalogs& operator=(const Catalogs&) = delete;

    Catalogs& add(std::string language, std::string area, bool host, Entries entries)
    {
        // The entry with the empty key is the catalog's header in the gettext format. Callers pass
        // only texts, and the header goes in front here.
        entries.insert(entries.begin(), {"", germanicHeader});
        names_.push_back(std::move(language));
        names_.push_back(std::move(area));
        images_.push_back(TestSupport::moImage(entries));
        // Holds bare pointers into the containers below. The language was pushed second to last
        // and the area last, hence the two positions.
        data_.push_back({names_[names_.size() - 2].c_str(), names_.back().c_str(), images_.back().data(),
                         images_.back().size(), host});
        return *this;
    }
    // Takes the bytes as they are, without adding a header, so that a damaged image can be given
    // to the bundle.
    Catalogs& addImage(std::string language, std::string area, bool host, std::vector<std::uint8_t> image)
    {
        names_.push_back(std::move(language));
        names_.push_back(std::move(area));
        images_.push_back(std::move(image));
        data_.push_back({names_[names_.size() - 2].c_str(), names_.back().c_str(), images_.back().data(),
                         images_.back().size(), host});
        return *this;
    }
    // A view into the vector, which a later add may reallocate, so take it after the last catalog
    // has been added.
    std::span<const Support::CatalogData> data() const { return data_; }

private:
    // A deque keeps its elements in place when it grows at the end. In a vector, growth would move
    // short strings, whose characters lie inside the string object, and leave the stored pointers
    // dangling.
    std::deque<std::string> names_;
    std::deque<std::vector<std::uint8_t>> images_;
    std::vector<Support::CatalogData> data_;
};

const std::string readIt = "macOS can't read this drive.";
// In gettext catalogs the byte 4 separates a context from its key. An entry with this context
// gives, in place of a rendering, the reason why the text does not appear on the host.
const std::string mark = std::string(TextBundle::neverOnHostContext) + "\x04" + "Open Time Machine settings";

// The gaps are deliberate test data: French has no host catalog, Portuguese has nothing else, and
// German has no host text for "transport.usb".
void addSample(Catalogs& catalogs)
{
    // Singular and plural are joined by a zero byte, in the key as in the translation. The s
    // suffix keeps what follows that byte, which a plain C string would lose.
    catalogs.add("en", "main", false,
                 {{readIt, readIt},
                  {"transport.usb", "USB"},
                  {"Open Time Machine settings", "Open Time Machine settings"},
                  {"%lld volumes macOS mounted\0%lld volumes macOS mounted"s,
                   "%lld volume macOS mounted\0%lld volumes macOS mounted"s}});
    catalogs.add("en", "main", true,
                 {{readIt, "Linux can't read this drive."},
                  {"%lld volumes macOS mounted\0%lld volumes macOS mounted"s,
                   "%lld volume the system mounted\0%lld volumes the system mounted"s},
                  {mark, "Time Machine exists only on a Mac."}});
    catalogs.add("de", "main", false, {{readIt, "macOS kann dieses Laufwerk nicht lesen."}, {"transport.usb", "USB"}});
    catalogs.add("de", "main", true, {{readIt, "Linux kann dieses Laufwerk nicht lesen."}});
    catalogs.add("fr", "main", false, {{readIt, "macOS ne peut pas lire ce disque."}});
    catalogs.add("pt", "main", true, {{readIt, "O Linux não consegue ler este disco."}});
}

} // namespace

TEST(TextBundle, HostRenderingsComeFirstOnlyWithTheHostWording)
{
    Catalogs catalogs;
    addSample(catalogs);
    const TextBundle bundle("Sample", catalogs.data());
    struct Case {
        Wording wording;
        const char* language;
        std::string key;
        std::string expected;
    };
    // With the host wording the order is the language's own rendering, then the English rendering,
    // then the ordinary catalogs, and at last the key itself. That is why "fr" gets the English
    // rendering although a French text exists. A region falls back to its language: "de_AT" finds
    // "de", and "pt_BR" finds "pt".
    const Case cases[] = {
        {Wording::mac, "en", readIt, readIt},
        {Wording::mac, "de", readIt, "macOS kann dieses Laufwerk nicht lesen."},
        {Wording::host, "en", readIt, "Linux can't read this drive."},
        {Wording::host, "de", readIt, "Linux kann dieses Laufwerk nicht lesen."},
        {Wording::host, "de_AT", readIt, "Linux kann dieses Laufwerk nicht lesen."},
        {Wording::host, "pt_BR", readIt, "O Linux não consegue ler este disco."},
        // French translates the Mac's words but has no rendering: the true English words win.
        {Wording::host, "fr", readIt, "Linux can't read this drive."},
        {Wording::host, "ja", readIt, "Linux can't read this drive."},
        // A text without a rendering is the same on both.
        {Wording::host, "en", "transport.usb", "USB"},
        {Wording::host, "de", "transport.usb", "USB"},
        // A marked text has no rendering: the mark is no lookup's answer.
        {Wording::host, "en", "Open Time Machine settings", "Open Time Machine settings"},
        {Wording::host, "en", "a key no catalog holds", "a key no catalog holds"},
    };
    for (const auto& c : cases) {
        // The bundle was built once, before any wording was set here, so the choice has to be made
        // at each lookup and not at construction.
        const ScopedWording wording(c.wording);
        EXPECT_EQ(bundle.text(c.key, c.language), c.expected)
            << c.language << (c.wording == Wording::host ? " host: " : " mac: ") << c.key;
    }
}

TEST(TextBundle, HostPluralsAndFixedTexts)
{
    Catalogs catalogs;
    addSample(catalogs);
    const TextBundle bundle("Sample", catalogs.data());
    const std::string volumes = "%lld volumes macOS mounted";
    {
        // The inner block ends this wording before the host one is installed, so the two do not
        // overlap.
        const ScopedWording mac(Wording::mac);
        EXPECT_EQ(bundle.plural(volumes, 1, "en"), "%lld volume macOS mounted");
        EXPECT_EQ(bundle.fixed(readIt), readIt);
    }
    const ScopedWording host(Wording::host);
    EXPECT_EQ(bundle.plural(volumes, 1, "en"), "%lld volume the system mounted");
    EXPECT_EQ(bundle.plural(volumes, 3, "en"), "%lld volumes the system mounted");
    // A fixed text is English whatever the language: the English rendering.
    TestSupport::ScopedLocale german("de_DE");
    // German has a rendering of this very text, so a lookup that followed the current locale would
    // fail here. The next line shows that a text in no catalog comes back unchanged.
    EXPECT_EQ(bundle.fixed(readIt), "Linux can't read this drive.");
    EXPECT_EQ(bundle.fixed("Timed out waiting for the drive."), "Timed out waiting for the drive.");
}

TEST(TextBundle, HostCatalogsStandApart)
{
    Catalogs catalogs;
    addSample(catalogs);
    const TextBundle bundle("Sample", catalogs.data());
    // Portuguese is missing here and French from the next list, since each names only the
    // languages that have a catalog of its own kind.
    EXPECT_EQ(bundle.languages(), (std::vector<std::string>{"de", "en", "fr"}));
    EXPECT_EQ(bundle.hostLanguages(), (std::vector<std::string>{"de", "en", "pt"}));
    EXPECT_EQ(bundle.keys("pt"), std::vector<std::string>{});
    // Two keys from three host entries: the marked one is left out and turns up in neverOnHost()
    // instead, under its key without the context.
    EXPECT_EQ(bundle.hostKeys("en"), (std::vector<std::string>{"%lld volumes macOS mounted", readIt}));
    EXPECT_EQ(bundle.hostRendering(readIt, "de"), "Linux kann dieses Laufwerk nicht lesen.");
    EXPECT_FALSE(bundle.hostRendering(readIt, "fr").has_value()) << "no fallback: an audit asks of one language";
    EXPECT_FALSE(bundle.hasKey(mark, "en"));
    ASSERT_EQ(bundle.neverOnHost().size(), 1u);
    EXPECT_EQ(bundle.neverOnHost().at("Open Time Machine settings"), "Time Machine exists only on a Mac.");
    EXPECT_TRUE(bundle.duplicateKeys().empty());
    EXPECT_TRUE(bundle.damagedCatalogs().empty());
}

TEST(TextBundle, DuplicateAndDamagedHostCatalogsAreReported)
{
    Catalogs catalogs;
    catalogs.add("en", "main", false, {{readIt, readIt}});
    catalogs.add("en", "scan", true, {{readIt, "Linux can't read this drive."}});
    // Repeats the key of the "scan" catalog, with the same language and the same kind but another
    // area, which is what makes it a duplicate.
    catalogs.add("en", "writes", true, {{readIt, "The system can't read this drive."}});
    // The same key in the language's own catalog and in its host catalog is no duplicate.
    catalogs.addImage("en", "broken", true, {0x95, 0x04, 0x12});
    const TextBundle bundle("Sample", catalogs.data());
    // The key is reported once although two catalogs hold it, and the prefix names the language
    // and the kind of catalog but not the areas.
    EXPECT_EQ(bundle.duplicateKeys(), std::vector<std::string>{"en/host: " + readIt});
    ASSERT_EQ(bundle.damagedCatalogs().size(), 1u);
    // Three bytes are too few even for a catalog's magic number. Only the start of the report is
    // compared, so the reason that follows it may be reworded freely.
    EXPECT_TRUE(bundle.damagedCatalogs()[0].starts_with("en/host/broken: ")) << bundle.damagedCatalogs()[0];
}
