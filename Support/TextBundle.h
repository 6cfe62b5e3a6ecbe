#pragma once

#include "Support/CatalogData.h"
#include "Support/MoCatalog.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Support {

// The texts of one bundle ("PelloranKit_DriveKit", "Pelloran") in every
// language it has catalogs for. A key is looked up in the chosen language, then
// its base language ("pt_BR" → "pt"), then English; a key that no catalog holds
// comes back as itself. Keys are either the English text or a dotted key whose
// English value the English catalog holds, so English comes out in any
// process locale, "C" included.
//
// Host renderings. The texts were written for a Mac. A bundle's host catalogs
// (<language>/host/<area>.po) hold, under the same keys, what is true on this
// Linux computer for each text that names the Mac, its operating system, its
// apps or its places. When the process's wording is `host`
// (Support::Localization::wording()), `text` and `plural` give a key's host
// rendering first: the language's, its base language's, then the English
// one (so a language that lacks one shows the true English words rather than
// its translation of the Mac's), and otherwise the key's usual text. `fixed`
// does the same for a fixed English text, which is its own key. With the
// wording `mac` nothing changes. A key without host renderings costs a hash
// probe more per language of the chain; one with them, a probe in its catalog.
//
// A host catalog entry with the context "never reached on the host" is a mark
// instead of a rendering: its text says why the host never shows that key (the
// key belongs to a path only a Mac takes). Marks are for the audit of
// host renderings (docs/conventions.md); lookups ignore them.
class TextBundle {
public:
    static constexpr std::string_view neverOnHostContext = "never reached on the host";

    // The catalog images are read where they lie (see MoCatalog::parseInPlace)
    // and must outlive the bundle, as images compiled into the program do.
    TextBundle(std::string name, std::span<const CatalogData> catalogs);

    const std::string& name() const { return name_; }

    // In the process's current language (Localization::language()).
    std::string text(std::string_view key) const;
    std::string text(std::string_view key, std::string_view language) const;
    // The plural form for n; catalogs without plural forms for the key give its single text.
    std::string plural(std::string_view key, std::uint64_t n) const;
    std::string plural(std::string_view key, std::uint64_t n, std::string_view language) const;
    // A fixed English text (a document's words, a failure's description): its
    // English host rendering when the wording is `host`, else the text itself.
    std::string fixed(std::string_view english) const;

    bool hasKey(std::string_view key, std::string_view language) const;
    std::vector<std::string> languages() const;
    std::vector<std::string> keys(std::string_view language) const;
    // Keys that stand in more than one catalog file of the same language (host
    // catalogs are counted apart from the language's own, as "<language>/host").
    std::vector<std::string> duplicateKeys() const;
    // Catalog images that could not be read, with the reason.
    std::vector<std::string> damagedCatalogs() const;

    // The host renderings, for audits and tests.
    std::vector<std::string> hostLanguages() const;
    std::vector<std::string> hostKeys(std::string_view language) const;
    // The rendering that language's own host catalogs hold for the key (no fallback).
    std::optional<std::string> hostRendering(std::string_view key, std::string_view language) const;
    // Every marked key with the reason its mark gives.
    const std::map<std::string, std::string, std::less<>>& neverOnHost() const;

    // The audit of the host road: while a watcher is set, every lookup made
    // with the host's wording of a key this bundle marks "never reached on
    // the host" is told to it (the bundle's name and the key), on the
    // looking-up thread. An empty function stops the watch. No program sets
    // one; when none is set a lookup costs nothing more.
    using MarkedTextReached = std::function<void(std::string_view bundle, std::string_view key)>;
    static void watchMarkedTexts(MarkedTextReached watcher);

private:
    struct Language {
        std::vector<MoCatalog> catalogs;
    };
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    // One language's host catalogs, with an index of the keys they render
    // (marks left out) pointing at the catalogs that hold them.
    struct HostLanguage {
        std::vector<MoCatalog> catalogs;
        std::unordered_map<std::string_view, std::vector<const MoCatalog*>, KeyHash, std::equal_to<>> index;
    };

    // A language's catalogs, and its host catalogs, are read the first time a
    // text of it is asked for: a program that speaks one language reads only
    // its catalogs (and English). Audits read them all.
    const Language* language(std::string_view identifier) const;
    const HostLanguage* hostLanguage(std::string_view identifier) const;
    void loadAll() const;
    void loadHost() const;
    // The languages a text is looked for in, in order (made once per language).
    const std::vector<const Language*>& chain(std::string_view language) const;
    const std::vector<const HostLanguage*>& hostChain(std::string_view language) const;
    // The first host catalog, in the order language, base language, English,
    // for which `find` gives a text.
    template <typename Find>
    std::optional<std::string> hostLookup(std::string_view key, std::string_view language, const Find& find) const;
    // Tells the watcher, if any, when the key is marked (host lookups only).
    void noteMarkedLookup(std::string_view key) const;

    std::string name_;
    std::span<const CatalogData> data_;
    mutable std::mutex mutex_;
    mutable std::once_flag hostLoaded_;
    // Read languages; an entry, once made, is never changed or moved.
    mutable std::map<std::string, Language, std::less<>> languages_;
    // A language without host catalogs has an empty entry, so it is looked for once.
    mutable std::map<std::string, HostLanguage, std::less<>> hostLanguages_;
    mutable std::map<std::string, std::vector<const Language*>, std::less<>> chains_;
    mutable std::map<std::string, std::vector<const HostLanguage*>, std::less<>> hostChains_;
    mutable std::map<std::string, std::string, std::less<>> neverOnHost_;
};

} // namespace Support
