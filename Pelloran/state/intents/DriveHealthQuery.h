#pragma once

#include "Pelloran/state/intents/DriveCatalog.h"
#include "Pelloran/state/intents/DriveHealthEntity.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Pelloran {

// How a drive named by a script is found: by stored identifiers, by typed
// text, or among the drives to pick from. Each call loads its own catalog
// without asking for a refresh. Names from the command line are only ever
// compared with the catalog's drives, never used to reach a file or device.
struct DriveHealthQuery {
    // One entity per identifier, in the order given; an identifier no drive
    // answers to gives the placeholder.
    static std::vector<DriveHealthEntity> entities(const std::vector<std::string>& ids,
                                                   const DriveCatalog::Sources& sources);
    // The entities of the drives the text matches.
    static std::vector<DriveHealthEntity> entities(std::string_view text, const DriveCatalog::Sources& sources);
    // Every drive of the catalog.
    static std::vector<DriveHealthEntity> suggestedEntities(const DriveCatalog::Sources& sources);

    // What a name given on the command line comes to in a catalog.
    struct NoDrive {};
    struct Ambiguous {
        std::vector<DriveCatalog::Item> candidates;
    };
    using Resolution = std::variant<DriveCatalog::Item, NoDrive, Ambiguous>;

    // The one drive `name` stands for: the drive whose known key or id it is;
    // else the one drive of that exact name; else the one drive the text
    // matches. Several drives of that key or id (identical drives in
    // identical enclosures share a known key), of that name, or several
    // matches, are ambiguous.
    static Resolution resolve(std::string_view name, const DriveCatalog& catalog);
};

} // namespace Pelloran
