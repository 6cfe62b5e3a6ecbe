#pragma once

#include "Support/CatalogData.h"
#include "Support/MoCatalog.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Support {

// The texts of one bundle ("PelloranKit_DriveKit", "Pelloran") in every
// language it has catalogs for. A key is looked up in the chosen language, then
// its base language ("pt_BR" → "pt"), then English; a key that no catalog holds
// comes back as itself. Keys are either the English text or a dotted key whose
// English value the English catalog holds, so English comes out in any
// process locale, "C" included.
class TextBundle {
public:
    TextBundle(std::string name, std::span<const CatalogData> catalogs);

    const std::string& name() const { return name_; }

    // In the process's current language (Localization::language()).
    std::string text(std::string_view key) const;
    std::string text(std::string_view key, std::string_view language) const;
    // The plural form for n; catalogs without plural forms for the key give its single text.
    std::string plural(std::string_view key, std::uint64_t n) const;
    std::string plural(std::string_view key, std::uint64_t n, std::string_view language) const;

    bool hasKey(std::string_view key, std::string_view language) const;
    std::vector<std::string> languages() const;
    std::vector<std::string> keys(std::string_view language) const;
    // Keys that stand in more than one catalog file of the same language.
    std::vector<std::string> duplicateKeys() const;
    // Catalog images that could not be read, with the reason.
    std::vector<std::string> damagedCatalogs() const;

private:
    struct Language {
        std::vector<MoCatalog> catalogs;
    };

    // A language's catalogs are read the first time a text of it is asked
    // for: a program that speaks one language reads only its catalogs (and
    // English).
    const Language* language(std::string_view identifier) const;
    void loadAll() const;
    std::vector<const Language*> chain(std::string_view language) const;

    std::string name_;
    std::span<const CatalogData> data_;
    mutable std::mutex mutex_;
    // Read languages; an entry, once made, is never changed or moved.
    mutable std::map<std::string, Language, std::less<>> languages_;
    mutable std::vector<std::string> damaged_;
};

} // namespace Support
