/*
 * Finds the text for a key in the message catalogs handed to the constructor, parsing a language
 * when it is first needed. text() and plural() walk a chain of languages from the exact identifier
 * to English and end with the key itself; under host wording they first try a second set of
 * catalogs, the host renderings. Parsed languages and chains are cached under mutex_ and only
 * added to, because lookups keep pointers to them after the lock is gone. When a host lookup
 * misses, a key marked as never on host is reported to a watcher.
 */
#include "Support/TextBundle.h"

#include "Support/Locale.h"
#include "Support/Wording.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <set>

namespace Support {

namespace {

// The one watcher of marked lookups; `markWatchSet` lets a lookup skip the
// lock while none is set.
std::atomic<bool> markWatchSet{false};
std::mutex markWatchMutex;
// A static inside a function exists by its first use, even during static initialisation elsewhere.
// Callers hold markWatchMutex while they use the reference.
TextBundle::MarkedTextReached& markWatcher()
{
    static TextBundle::MarkedTextReached watcher;
    return watcher;
}

} // namespace

void TextBundle::watchMarkedTexts(MarkedTextReached watcher)
{
    std::lock_guard lock(markWatchMutex);
    // An empty watcher clears the flag. Relaxed order is enough because the flag is only a hint:
    // noteMarkedLookup() reads the watcher under the lock and tests it again.
    markWatchSet.store(static_cast<bool>(watcher), std::memory_order_relaxed);
    markWatcher() = std::move(watcher);
}

void TextBundle::noteMarkedLookup(std::string_view key) const
{
    if (!markWatchSet.load(std::memory_order_relaxed)) return;
    loadHost();
    if (!neverOnHost_.contains(key)) return;
    // Copied under the lock and called after it, so the watcher may look up texts or replace
    // itself without deadlock. It can therefore still run once after another thread has replaced
    // it.
    MarkedTextReached watcher;
    {
        std::lock_guard lock(markWatchMutex);
        watcher = markWatcher();
    }
    if (watcher) watcher(name_, key);
}

// Only the span is stored, and catalogs are read in place, so the array and its bytes have to
// outlive the bundle.
TextBundle::TextBundle(std::string name, std::span<const CatalogData> catalogs)
    : name_(std::move(name)), data_(catalogs)
{
}

// Parses the plain catalogs of exactly this identifier, holding the lock so that it happens once.
// Null means no catalog names the language; one whose catalogs are all damaged still gets an
// entry, an empty one. Callers use the pointer without the lock, so entries must neither move nor
// be erased.
const TextBundle::Language* TextBundle::language(std::string_view identifier) const
{
    std::lock_guard lock(mutex_);
    if (const auto found = languages_.find(identifier); found != languages_.end()) return &found->second;
    Language read;
    bool known = false;
    for (const auto& data : data_) {
        if (data.hostRenderings || identifier != data.language) continue;
        known = true;
        auto parsed = MoCatalog::parseInPlace(std::span<const std::uint8_t>(data.bytes, data.size));
        if (!parsed.ok()) continue; // damagedCatalogs() names it
        read.catalogs.push_back(std::move(parsed).value());
    }
    if (!known) return nullptr;
    return &languages_.emplace(std::string(identifier), std::move(read)).first->second;
}

void TextBundle::loadAll() const
{
    for (const auto& data : data_) {
        if (!data.hostRenderings) language(data.language);
    }
    loadHost();
}

// Unlike language(), this stores an entry even for an identifier without host catalogs, so the
// next miss is answered from the map. Callers see null for it.
const TextBundle::HostLanguage* TextBundle::hostLanguage(std::string_view identifier) const
{
    std::lock_guard lock(mutex_);
    if (const auto found = hostLanguages_.find(identifier); found != hostLanguages_.end()) {
        return found->second.catalogs.empty() ? nullptr : &found->second;
    }
    // Read in place: the index points into the catalogs, which no longer move
    // once the entry stands, and its keys into the images compiled into the program.
    auto& read = hostLanguages_.emplace(std::string(identifier), HostLanguage{}).first->second;
    for (const auto& data : data_) {
        if (!data.hostRenderings || identifier != data.language) continue;
        auto parsed = MoCatalog::parseInPlace(std::span<const std::uint8_t>(data.bytes, data.size));
        if (!parsed.ok()) continue; // damagedCatalogs() names it
        read.catalogs.push_back(std::move(parsed).value());
    }
    // A mark is a key with a gettext context: neverOnHostContext, the separator \x04, then the
    // marked key. Marks stay out of the index so that hostKeys() does not list them; loadHost()
    // gathers them.
    const std::string markPrefix = std::string(neverOnHostContext) + '\x04';
    for (const auto& catalog : read.catalogs) {
        for (const auto key : catalog.keyViews()) {
            if (!key.starts_with(markPrefix)) read.index[key].push_back(&catalog);
        }
    }
    return read.catalogs.empty() ? nullptr : &read;
}

void TextBundle::loadHost() const
{
    std::call_once(hostLoaded_, [this] {
        for (const auto& data : data_) {
            if (data.hostRenderings) hostLanguage(data.language);
        }
        // Every language's host catalogs are read now, and their entries stand.
        const std::string markPrefix = std::string(neverOnHostContext) + '\x04';
        // Taken only now because hostLanguage() above locks mutex_ itself. If several languages
        // mark the same key, the last one visited supplies the text.
        std::lock_guard lock(mutex_);
        for (const auto& [identifier, language] : hostLanguages_) {
            for (const auto& catalog : language.catalogs) {
                for (const auto key : catalog.keyViews()) {
                    if (!key.starts_with(markPrefix)) continue;
                    neverOnHost_[std::string(key.substr(markPrefix.size()))] = catalog.find(key).value_or("");
                }
            }
        }
    });
}

const std::vector<const TextBundle::Language*>& TextBundle::chain(std::string_view identifier) const
{
    {
        std::lock_guard lock(mutex_);
        if (const auto found = chains_.find(identifier); found != chains_.end()) return found->second;
    }
    // Built without the lock, since language() takes it. Two threads may build the same chain;
    // emplace then keeps the first.
    std::vector<const Language*> result;
    auto add = [&](std::string_view candidate) {
        const auto* found = language(candidate);
        if (!found) return;
        for (const auto* existing : result) {
            if (existing == found) return;
        }
        result.push_back(found);
    };
    // "pt_BR" tries pt_BR, pt and en. For "en" the same entry comes up three times and add() keeps
    // one; without a '_' find() returns npos and the identifier is used whole.
    add(identifier);
    add(identifier.substr(0, identifier.find('_')));
    add("en");
    // A chain, once made, is never changed or moved.
    std::lock_guard lock(mutex_);
    return chains_.emplace(std::string(identifier), std::move(result)).first->second;
}

const std::vector<const TextBundle::HostLanguage*>& TextBundle::hostChain(std::string_view identifier) const
{
    {
        std::lock_guard lock(mutex_);
        if (const auto found = hostChains_.find(identifier); found != hostChains_.end()) return found->second;
    }
    std::vector<const HostLanguage*> result;
    for (const auto candidate : {identifier, identifier.substr(0, identifier.find('_')), std::string_view("en")}) {
        const auto* found = hostLanguage(candidate);
        if (found && std::find(result.begin(), result.end(), found) == result.end()) result.push_back(found);
    }
    std::lock_guard lock(mutex_);
    return hostChains_.emplace(std::string(identifier), std::move(result)).first->second;
}

// Asks only catalogs whose index holds the key, nearest language first and in data order within a
// language. When find comes back empty for one of them, the next is tried.
template <typename Find>
std::optional<std::string> TextBundle::hostLookup(std::string_view key, std::string_view language, const Find& find) const
{
    for (const auto* host : hostChain(language)) {
        const auto found = host->index.find(key);
        if (found == host->index.end()) continue;
        for (const auto* catalog : found->second) {
            if (auto text = find(*catalog)) return text;
        }
    }
    return std::nullopt;
}

std::string TextBundle::text(std::string_view key) const { return text(key, Localization::language()); }

std::string TextBundle::text(std::string_view key, std::string_view language) const
{
    const MoCatalog::Key wanted(key);
    // The entire host chain, English included, comes before the plain catalogs of the requested
    // language. A marked key is noted only once that chain has found nothing.
    if (Localization::wording() == Wording::host) {
        if (auto rendering = hostLookup(key, language, [&](const MoCatalog& catalog) { return catalog.find(wanted); })) {
            return *rendering;
        }
        noteMarkedLookup(key);
    }
    for (const auto* entry : chain(language)) {
        for (const auto& catalog : entry->catalogs) {
            if (auto found = catalog.find(wanted)) return *found;
        }
    }
    return std::string(key);
}

std::string TextBundle::plural(std::string_view key, std::uint64_t n) const
{
    return plural(key, n, Localization::language());
}

std::string TextBundle::plural(std::string_view key, std::uint64_t n, std::string_view language) const
{
    const MoCatalog::Key wanted(key);
    if (Localization::wording() == Wording::host) {
        if (auto rendering =
                hostLookup(key, language, [&](const MoCatalog& catalog) { return catalog.findPlural(wanted, n); })) {
            return *rendering;
        }
        noteMarkedLookup(key);
    }
    for (const auto* entry : chain(language)) {
        for (const auto& catalog : entry->catalogs) {
            if (auto found = catalog.findPlural(wanted, n)) return *found;
        }
    }
    return std::string(key);
}

std::string TextBundle::fixed(std::string_view english) const
{
    if (Localization::wording() == Wording::host) {
        // The chain is that of "en" whatever language is set, and the plain catalogs are not
        // asked: outside host wording the argument itself is the answer.
        if (auto rendering = hostLookup(english, "en", [&](const MoCatalog& catalog) { return catalog.find(english); })) {
            return *rendering;
        }
        noteMarkedLookup(english);
    }
    return std::string(english);
}

bool TextBundle::hasKey(std::string_view key, std::string_view identifier) const
{
    // No chain here: a key that only "de" has gives false for "de_AT", though text() would find
    // it.
    const auto* found = language(identifier);
    if (!found) return false;
    for (const auto& catalog : found->catalogs) {
        if (catalog.find(key)) return true;
    }
    return false;
}

std::vector<std::string> TextBundle::languages() const
{
    std::set<std::string> result;
    for (const auto& data : data_) {
        if (!data.hostRenderings) result.insert(data.language);
    }
    return {result.begin(), result.end()};
}

std::vector<std::string> TextBundle::keys(std::string_view identifier) const
{
    std::set<std::string> result;
    if (const auto* found = language(identifier)) {
        for (const auto& catalog : found->catalogs) {
            for (auto& key : catalog.keys()) result.insert(std::move(key));
        }
    }
    return {result.begin(), result.end()};
}

std::vector<std::string> TextBundle::duplicateKeys() const
{
    // Loading comes before the lock: another thread inside loadHost()'s call_once may need mutex_,
    // and waiting for that thread with mutex_ held would deadlock.
    loadAll();
    std::lock_guard lock(mutex_);
    std::vector<std::string> duplicates;
    const auto check = [&](const auto& languages, std::string_view suffix) {
        for (const auto& [identifier, language] : languages) {
            // Starts anew for each language, so equal keys in "de" and "fr" are no duplicates. A
            // key held once by each of three catalogs of one language is listed twice.
            std::set<std::string> seen;
            for (const auto& catalog : language.catalogs) {
                for (const auto& key : catalog.keys()) {
                    if (!seen.insert(key).second) duplicates.push_back(identifier + std::string(suffix) + ": " + key);
                }
            }
        }
    };
    check(languages_, "");
    check(hostLanguages_, "/host");
    return duplicates;
}

std::vector<std::string> TextBundle::damagedCatalogs() const
{
    // Read whole, every row checked: lookups read the images where they lie
    // and check only the rows they reach.
    std::vector<std::string> damaged;
    for (const auto& data : data_) {
        const auto read = MoCatalog::parse(std::span<const std::uint8_t>(data.bytes, data.size));
        if (read.ok()) continue;
        damaged.push_back(std::string(data.language) + (data.hostRenderings ? "/host/" : "/") + data.area + ": " +
                          read.error());
    }
    return damaged;
}

std::vector<std::string> TextBundle::hostLanguages() const
{
    loadHost();
    std::vector<std::string> result;
    std::lock_guard lock(mutex_);
    for (const auto& [identifier, language] : hostLanguages_) {
        // Identifiers that were merely asked for have entries without catalogs; these are left
        // out.
        if (!language.catalogs.empty()) result.push_back(identifier);
    }
    return result;
}

std::vector<std::string> TextBundle::hostKeys(std::string_view language) const
{
    std::set<std::string> result;
    if (const auto* host = hostLanguage(language)) {
        for (const auto& [key, catalogs] : host->index) result.insert(std::string(key));
    }
    return {result.begin(), result.end()};
}

// Asks this one language whatever the current wording is, without hostLookup()'s fallback to the
// base language and English.
std::optional<std::string> TextBundle::hostRendering(std::string_view key, std::string_view language) const
{
    const auto* host = hostLanguage(language);
    if (!host) return std::nullopt;
    const auto found = host->index.find(key);
    if (found == host->index.end()) return std::nullopt;
    for (const auto* catalog : found->second) {
        if (auto text = catalog->find(key)) return text;
    }
    return std::nullopt;
}

const std::map<std::string, std::string, std::less<>>& TextBundle::neverOnHost() const
{
    // The reference can be read without a lock because loadHost() fills the map once, before it
    // returns, and later calls leave it alone.
    loadHost();
    return neverOnHost_;
}

} // namespace Support
