#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/KnownDrives.h"
#include "Pelloran/rules/model/SharedState.h"
#include "Support/IsoDate.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Support {
class Clock;
}

namespace Pelloran {

struct DriveHealthEntity;

// The drives the scripting actions answer from, built from the files the
// application publishes into its shared folder: the drives of its last look
// (connected, but for those the application lists as away), then every
// remembered drive that is away, hidden drives left out. It only reads: no
// file is written and nothing is kept between loads.
struct DriveCatalog {
    static constexpr double pollSeconds = 0.25;
    static constexpr double waitSeconds = 4;          // without a refresh request
    static constexpr double refreshWaitSeconds = 10;  // after a refresh request

    struct Item {
        DriveSummary drive;  // as published or as remembered
        bool connected = false;
        Support::Date checked{}; // the state's date, or when an away drive was last seen
        bool operator==(const Item&) const = default;
    };

    // Everything a load reads, times and posts, in the order a load uses them.
    struct Sources {
        std::function<std::optional<SharedState>()> sharedState;
        // The remembered drives by key; it may leave out those under the
        // keys it is given, the drives that are connected.
        std::function<std::map<std::string, KnownDrives::Entry>(const std::vector<std::string>& connected)> knownDrives;
        std::function<std::vector<std::string>()> hiddenDrives;
        std::function<Support::Date()> now;
        std::function<void()> postRefresh;
        std::function<void(double seconds)> sleep;

        // The shared folder's files (a missing or undecodable file reads as
        // nothing), the clock's wall time and its suspend-counting sleep, and
        // the application's refresh channel (nothing happens when no
        // application serves it).
        static Sources standard(Support::Clock& clock);
    };

    std::vector<Item> items;
    bool live = false;    // built from a fresh published state
    Support::Date now{};  // the build time, the reference of every relative time

    // Never fails: what cannot be read is left out. With `refreshFirst` the
    // application is asked to look again and the load waits for a state
    // dated at or after the request; `waitLimit` (seconds) replaces the
    // default limit (4 s, or 10 s after a refresh request).
    static DriveCatalog load(const Sources& sources, bool refreshFirst, std::optional<double> waitLimit = std::nullopt);

    // The catalog of a chosen state (or none), remembered drives and hidden
    // keys. Without a state the remembered computer's own disk (seen last)
    // comes first and counts as connected: it never leaves the computer.
    static DriveCatalog build(std::optional<SharedState> state,
                              const std::map<std::string, KnownDrives::Entry>& known,
                              const std::vector<std::string>& hiddenKeys, Support::Date now);

    // The published state when it is fresh at the sources' `now`.
    static std::optional<SharedState> freshState(const Sources& sources);

    // The first item whose drive answers to `id` (SameDrive::answersTo:
    // its known key, its id or its place).
    std::optional<Item> item(std::string_view id) const;
    // Every item whose drive answers to `id`: drives in enclosures of one
    // kind and size share a known key, so one id may name several.
    std::vector<Item> named(std::string_view id) const;
    // The id that names the item alone: its drive's known key, else its id,
    // else its place, where other items share the first ones.
    std::string namingKey(const Item& item) const;
    // The item as the scripting actions show it, under its naming key.
    DriveHealthEntity entity(const Item& item) const;
    // The items whose name, model, connection word or volume name holds the
    // trimmed text, in any case; all items for an empty text.
    std::vector<Item> matching(std::string_view text) const;
    // The items at Watch or worse that are connected; in a catalog that is
    // not live, every item at those tiers.
    std::vector<Item> needingAttention() const;
    // Every item as the scripting actions show a drive, in order.
    std::vector<DriveHealthEntity> entities() const;

    bool operator==(const DriveCatalog&) const = default;
};

} // namespace Pelloran
