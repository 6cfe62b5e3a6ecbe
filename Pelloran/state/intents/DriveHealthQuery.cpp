/*
 * Finds the drives a script means by loading one catalog per call and asking it by identifier or
 * by text; the catalog makes each hit into an entity under its naming key. resolve works on a
 * catalog already loaded and goes from the strictest comparison to the loosest, stopping at the
 * first that finds a drive.
 */
#include "Pelloran/state/intents/DriveHealthQuery.h"

namespace Pelloran {

namespace {

std::vector<DriveHealthEntity> entitiesOf(const std::vector<DriveCatalog::Item>& items, const DriveCatalog& catalog)
{
    std::vector<DriveHealthEntity> made;
    made.reserve(items.size());
    for (const auto& item : items) made.push_back(catalog.entity(item));
    return made;
}

} // namespace

std::vector<DriveHealthEntity> DriveHealthQuery::entities(const std::vector<std::string>& ids,
                                                          const DriveCatalog::Sources& sources)
{
    const auto catalog = DriveCatalog::load(sources, false);
    std::vector<DriveHealthEntity> made;
    made.reserve(ids.size());
    for (const auto& id : ids) {
        // An id shared by several drives yields the first in catalog order here, while resolve
        // calls it ambiguous. A repeated id yields a repeated entity, so results line up with ids
        // by position.
        if (const auto item = catalog.item(id)) {
            made.push_back(catalog.entity(*item));
        } else {
            made.push_back(DriveHealthEntity::placeholder(id));
        }
    }
    return made;
}

std::vector<DriveHealthEntity> DriveHealthQuery::entities(std::string_view text, const DriveCatalog::Sources& sources)
{
    const auto catalog = DriveCatalog::load(sources, false);
    return entitiesOf(catalog.matching(text), catalog);
}

std::vector<DriveHealthEntity> DriveHealthQuery::suggestedEntities(const DriveCatalog::Sources& sources)
{
    return DriveCatalog::load(sources, false).entities();
}

DriveHealthQuery::Resolution DriveHealthQuery::resolve(std::string_view name, const DriveCatalog& catalog)
{
    if (name.empty()) return NoDrive{};
    auto byId = catalog.named(name);
    if (byId.size() == 1) return std::move(byId.front());
    if (byId.size() > 1) return Ambiguous{std::move(byId)};
    // The exact name is tried before the text match so that "Backup" picks the drive of that name
    // even when "Backup 2" is also listed; matching would return both.
    std::vector<DriveCatalog::Item> named;
    for (const auto& item : catalog.items) {
        if (item.drive.name == name) named.push_back(item);
    }
    if (named.size() == 1) return std::move(named.front());
    if (named.size() > 1) return Ambiguous{std::move(named)};
    auto found = catalog.matching(name);
    // An empty text matches every drive; a name made only of spaces names none.
    if (found.size() == catalog.items.size() && name.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos) {
        return NoDrive{};
    }
    if (found.size() == 1) return std::move(found.front());
    if (found.empty()) return NoDrive{};
    return Ambiguous{std::move(found)};
}

} // namespace Pelloran
