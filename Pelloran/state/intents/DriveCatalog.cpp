#include "Pelloran/state/intents/DriveCatalog.h"

#include "Pelloran/rules/model/HiddenDrives.h"
#include "Pelloran/rules/model/SameDrive.h"
#include "Pelloran/state/intents/DriveHealthEntity.h"
#include "Pelloran/state/shell/RefreshRequests.h"
#include "Pelloran/state/widgetmodel/WidgetTimeline.h"
#include "Support/Clock.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>

namespace Pelloran {

namespace {

bool isHidden(const DriveSummary& drive, const std::vector<std::string>& hiddenKeys)
{
    return HiddenDrives::listHides(hiddenKeys, drive);
}

bool needsAttention(Tier tier)
{
    return tier == Tier::watch || tier == Tier::warning || tier == Tier::failing || tier == Tier::failed;
}

// Text as a search compares it: canonically composed and case-folded, so
// "É" typed as one character or two, and "STRASSE" against "straße", meet.
icu::UnicodeString searchForm(std::string_view text)
{
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    const auto* normalizer = icu::Normalizer2::getNFKCCasefoldInstance(status);
    if (U_SUCCESS(status)) {
        auto folded = normalizer->normalize(unicode, status);
        if (U_SUCCESS(status)) return folded;
    }
    unicode.foldCase();
    return unicode;
}

bool isTrimmed(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isTrimmed(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && isTrimmed(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

} // namespace

DriveCatalog::Sources DriveCatalog::Sources::standard(Support::Clock& clock)
{
    // The widget reads the same files the same way: never changing or moving
    // them. No action shows a drive's health log or insight, and a
    // remembered drive that is connected is shown as connected: its entry is
    // not read at all.
    constexpr auto keep = SharedFileScan::Keep::listing;
    auto files = WidgetTimeline::Sources::appGroup({}, clock, keep);
    Sources sources;
    sources.sharedState = std::move(files.sharedState);
    sources.knownDrives = [](const std::vector<std::string>& connected) {
        return WidgetTimeline::appGroupKnownDrives(keep, connected);
    };
    sources.hiddenDrives = std::move(files.hiddenKeys);
    sources.now = [&clock] { return clock.now(); };
    // No application listening is no failure: the wait simply ends at its limit.
    sources.postRefresh = [] { (void)RefreshRequests::post(RefreshRequests::socketPath()); };
    sources.sleep = [&clock](double seconds) {
        clock.sleepFor(std::chrono::duration_cast<Support::Duration>(std::chrono::duration<double>(seconds)));
    };
    return sources;
}

std::optional<SharedState> DriveCatalog::freshState(const Sources& sources)
{
    auto state = sources.sharedState();
    if (!state || !state->isFreshAt(sources.now())) return std::nullopt;
    return state;
}

DriveCatalog DriveCatalog::load(const Sources& sources, bool refreshFirst, std::optional<double> waitLimit)
{
    const auto requested = std::chrono::floor<std::chrono::seconds>(sources.now());
    std::optional<SharedState> chosen;
    double defaultLimit = waitSeconds;
    bool waits = true;
    if (refreshFirst) {
        sources.postRefresh();
        chosen = freshState(sources);
        defaultLimit = refreshWaitSeconds;
    } else {
        chosen = freshState(sources);
        waits = !chosen.has_value();
    }
    if (waits) {
        const double limit = waitLimit.value_or(defaultLimit);
        double elapsed = 0;
        while (true) {
            if (auto state = freshState(sources)) {
                if (!refreshFirst || state->date >= requested) {
                    chosen = std::move(state);
                    break;
                }
            }
            if (!(elapsed < limit)) break;
            sources.sleep(pollSeconds);
            elapsed += pollSeconds;
        }
        if (!chosen) chosen = freshState(sources);
    }
    std::vector<std::string> connected;
    if (chosen) {
        connected.reserve(chosen->drives.size());
        for (const auto& drive : chosen->drives) {
            if (!chosen->isAway(drive)) connected.push_back(drive.knownKey());
        }
    }
    const auto known = sources.knownDrives(connected);
    const auto hidden = sources.hiddenDrives();
    return build(std::move(chosen), known, hidden, sources.now());
}

DriveCatalog DriveCatalog::build(std::optional<SharedState> state,
                                 const std::map<std::string, KnownDrives::Entry>& known,
                                 const std::vector<std::string>& hiddenKeys, Support::Date now)
{
    DriveCatalog catalog;
    catalog.live = state.has_value();
    catalog.now = now;
    auto& items = catalog.items;
    // Filled in place, in its final order: a drive summary is a large record,
    // and every list of them made on the way is memory a short answer pays for.
    items.reserve((state ? state->drives.size() : 0) + known.size());
    // Drives the app lists that are away (SharedState::isAway, the window's
    // own rule) are not connected: each was last seen when its own record
    // (SameDrive) was, else when the state was written.
    std::vector<Item> awayListed;
    // Made of the state's list before its drives move into the items: it
    // keeps what it asks of them (their rows and serials).
    std::optional<SameDrive> same;
    if (state) {
        same.emplace(state->drives);
        for (const auto& drive : state->drives) {
            if (!state->isAway(drive) || isHidden(drive, hiddenKeys)) continue;
            awayListed.push_back(Item{drive, false, KnownDrives::lastSeenOf(known, drive, *same, state->date)});
        }
        // The internal SSD first, then the others, each in the order published.
        for (const bool internal : {true, false}) {
            for (auto& drive : state->drives) {
                if ((drive.kind == DriveSummary::Kind::internalSSD) != internal || isHidden(drive, hiddenKeys)) continue;
                if (!state->isAway(drive)) items.push_back(Item{std::move(drive), true, state->date});
            }
        }
    }
    std::vector<std::string> connectedKeys;
    connectedKeys.reserve(items.size());
    for (const auto& item : items) connectedKeys.push_back(item.drive.knownKey());
    const auto isConnected = [&connectedKeys](const std::string& key) {
        return std::find(connectedKeys.begin(), connectedKeys.end(), key) != connectedKeys.end();
    };
    const auto firstAway = static_cast<std::ptrdiff_t>(items.size());
    for (auto& item : awayListed) items.push_back(std::move(item));
    const auto listed = static_cast<std::ptrdiff_t>(items.size());
    for (const auto& record : known) {
        const std::string& key = record.first;
        const auto& entry = record.second;
        // An entry under a connected key stands for that drive: a source may
        // leave those out without changing the answer. Any other is listed
        // already when it is the record of a drive of the state (the same
        // drive, in its place); else it is another drive, away, whatever
        // key or place it shares with the listed ones.
        if (isConnected(key)) continue;
        const auto ofListed = std::any_of(items.begin(), items.begin() + listed, [&](const Item& item) {
            return KnownDrives::isRecordOf(entry.drive, item.drive, *same);
        });
        if (ofListed) continue;
        if (isHidden(entry.drive, hiddenKeys)) continue;
        items.push_back(Item{entry.drive, false, entry.lastSeen});
    }
    std::stable_sort(items.begin() + firstAway, items.end(), [](const Item& a, const Item& b) {
        if (a.checked != b.checked) return a.checked > b.checked;
        return a.drive.name < b.drive.name;
    });
    if (!state) {
        // Without a look at the drives (Pelloran closed), the computer's own
        // disk is still where it always is, so it is never "not connected":
        // the one seen last stands first, connected, as last checked.
        const auto own = std::find_if(items.begin(), items.end(), [](const Item& item) { return item.drive.isSystemDisk(); });
        if (own != items.end()) {
            own->connected = true;
            std::rotate(items.begin(), own, own + 1);
        }
    }
    return catalog;
}

std::optional<DriveCatalog::Item> DriveCatalog::item(std::string_view id) const
{
    for (const auto& item : items) {
        if (SameDrive::answersTo(item.drive, id)) return item;
    }
    return std::nullopt;
}

std::vector<DriveCatalog::Item> DriveCatalog::named(std::string_view id) const
{
    std::vector<Item> found;
    for (const auto& item : items) {
        if (SameDrive::answersTo(item.drive, id)) found.push_back(item);
    }
    return found;
}

std::string DriveCatalog::namingKey(const Item& item) const
{
    return SameDrive::nameAmong(item.drive, items, [](const Item& other) -> const DriveSummary& { return other.drive; });
}

DriveHealthEntity DriveCatalog::entity(const Item& item) const
{
    DriveHealthEntity made(item, live, now);
    made.id = namingKey(item);
    return made;
}

std::vector<DriveCatalog::Item> DriveCatalog::matching(std::string_view text) const
{
    const auto wanted = trimmed(text);
    if (wanted.empty()) return items;
    const auto needle = searchForm(wanted);
    const auto holds = [&](std::string_view haystack) { return searchForm(haystack).indexOf(needle) >= 0; };
    std::vector<Item> found;
    for (const auto& item : items) {
        const auto& drive = item.drive;
        if (holds(drive.name) || holds(drive.model) || holds(drive.connectionWord()) ||
            holds(drive.volumeName.value_or(std::string()))) {
            found.push_back(item);
        }
    }
    return found;
}

std::vector<DriveCatalog::Item> DriveCatalog::needingAttention() const
{
    std::vector<Item> found;
    for (const auto& item : items) {
        if (needsAttention(item.drive.tier) && (item.connected || !live)) found.push_back(item);
    }
    return found;
}

std::vector<DriveHealthEntity> DriveCatalog::entities() const
{
    std::vector<DriveHealthEntity> made;
    made.reserve(items.size());
    for (const auto& item : items) made.push_back(entity(item));
    return made;
}

} // namespace Pelloran
