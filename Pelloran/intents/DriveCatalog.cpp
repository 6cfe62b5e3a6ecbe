/*
 * Builds the list of drives the scripting actions answer from, joining the application's shared
 * state with the record of drives seen before. Loading polls for a fresh state and hands what it
 * finds to build, which drops hidden drives, puts connected ones first and adds the known ones
 * that are away. The lookups read the finished items and keep their order. Without a fresh state
 * the catalog is not live and holds just the known drives as last seen.
 */
#include "Pelloran/intents/DriveCatalog.h"

#include "Pelloran/intents/DriveHealthEntity.h"
#include "Pelloran/shell/RefreshRequests.h"
#include "Pelloran/widgetmodel/WidgetTimeline.h"
#include "Support/Clock.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>

namespace Pelloran {

namespace {

double secondsBetween(Support::Date from, Support::Date to) { return std::chrono::duration<double>(to - from).count(); }

bool isFresh(const SharedState& state, Support::Date now)
{
    // Both directions are checked: a date in the future has a negative age and would pass the
    // first test however far ahead it lay.
    return secondsBetween(state.date, now) < DriveCatalog::freshSeconds &&
           secondsBetween(now, state.date) <= DriveCatalog::aheadSeconds;
}

bool isHidden(const DriveSummary& drive, const std::vector<std::string>& hiddenKeys)
{
    // A drive may have been hidden under its known key or under its id, so either one matches.
    const auto key = drive.knownKey();
    return std::any_of(hiddenKeys.begin(), hiddenKeys.end(),
                       [&](const std::string& hidden) { return hidden == key || hidden == drive.id; });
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
    // Fallback when ICU cannot supply or run the normalizer. It folds case without composing, so
    // "É" typed as one character and as two no longer meet.
    unicode.foldCase();
    return unicode;
}

// Only ASCII blanks count, so trimming byte by byte cannot cut into a multi-byte UTF-8 character.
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
    // The widget reads the same files the same way: never changing or moving them.
    auto files = WidgetTimeline::Sources::appGroup({}, clock);
    Sources sources;
    sources.sharedState = std::move(files.sharedState);
    sources.knownDrives = std::move(files.knownDrives);
    sources.hiddenDrives = std::move(files.hiddenKeys);
    // The clock is held by reference here and in sleep, so it must outlive the sources.
    sources.now = [&clock] { return clock.now(); };
    // No application listening is no failure: the wait simply ends at its limit.
    sources.postRefresh = [] { (void)RefreshRequests::post(RefreshRequests::socketPath()); };
    sources.sleep = [&clock](double seconds) {
        clock.sleepFor(std::chrono::duration_cast<Support::Duration>(std::chrono::duration<double>(seconds)));
    };
    return sources;
}

// A missing state and one too old or too far ahead look the same to the caller: both give nothing.
std::optional<SharedState> DriveCatalog::freshState(const Sources& sources)
{
    auto state = sources.sharedState();
    if (!state) return std::nullopt;
    if (!isFresh(*state, sources.now())) return std::nullopt;
    return state;
}

DriveCatalog DriveCatalog::load(const Sources& sources, bool refreshFirst, std::optional<double> waitLimit)
{
    // Rounded down to the whole second so that a state dated within the same second counts as an
    // answer: a request at 10.7 becomes 10, and a state dated 10.0 passes.
    const auto requested = std::chrono::floor<std::chrono::seconds>(sources.now());
    std::optional<SharedState> chosen;
    double defaultLimit = waitSeconds;
    bool waits = true;
    if (refreshFirst) {
        sources.postRefresh();
        // Kept as a fallback. The wait still runs, and this state is used if no newer one arrives
        // in time.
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
            // Looks before it sleeps, so a limit of 0 still gets one look. With a limit of 1 and a
            // poll step of 0.5 it would look at 0, 0.5 and 1.
            if (auto state = freshState(sources)) {
                if (!refreshFirst || state->date >= requested) {
                    chosen = std::move(state);
                    break;
                }
            }
            if (!(elapsed < limit)) break;
            sources.sleep(pollSeconds);
            // Counts the time asked of sleep, not the time spent reading the state.
            elapsed += pollSeconds;
        }
        // The loop turns down a fresh state dated before the request. With no fallback in hand,
        // such a state is still better than none and is taken here.
        if (!chosen) chosen = freshState(sources);
    }
    const auto known = sources.knownDrives();
    const auto hidden = sources.hiddenDrives();
    // The time is read anew, since the wait may have moved it well past the request.
    return build(std::move(chosen), known, hidden, sources.now());
}

DriveCatalog DriveCatalog::build(std::optional<SharedState> state,
                                 const std::map<std::string, KnownDrives::Entry>& known,
                                 const std::vector<std::string>& hiddenKeys, Support::Date now)
{
    DriveCatalog catalog;
    catalog.live = state.has_value();
    catalog.now = now;
    std::vector<Item> connected;
    if (state) {
        connected.reserve(state->drives.size());
        for (auto& drive : state->drives) {
            if (!isHidden(drive, hiddenKeys)) connected.push_back(Item{std::move(drive), true, state->date});
        }
        // Brings the internal SSD to the front while the other drives keep the order the state
        // gave them.
        std::stable_partition(connected.begin(), connected.end(),
                              [](const Item& item) { return item.drive.kind == DriveSummary::Kind::internalSSD; });
    }
    std::vector<std::string> connectedKeys;
    for (const auto& item : connected) connectedKeys.push_back(item.drive.knownKey());
    std::vector<Item> away;
    for (const auto& [key, entry] : known) {
        const auto entryKey = entry.drive.knownKey();
        if (std::find(connectedKeys.begin(), connectedKeys.end(), entryKey) != connectedKeys.end()) continue;
        // A hidden drive that is connected was left out of the connected keys, so its known entry
        // gets this far and needs its own test.
        if (isHidden(entry.drive, hiddenKeys)) continue;
        away.push_back(Item{entry.drive, false, entry.lastSeen});
    }
    // The drive seen last comes first; names settle equal dates, compared byte by byte, so
    // capitals sort before small letters.
    std::stable_sort(away.begin(), away.end(), [](const Item& a, const Item& b) {
        if (a.checked != b.checked) return a.checked > b.checked;
        return a.drive.name < b.drive.name;
    });
    catalog.items = std::move(connected);
    catalog.items.insert(catalog.items.end(), std::make_move_iterator(away.begin()), std::make_move_iterator(away.end()));
    return catalog;
}

std::optional<DriveCatalog::Item> DriveCatalog::item(std::string_view id) const
{
    for (const auto& item : items) {
        // Accepts either identifier; the first match wins, and connected drives stand first in the
        // list.
        if (item.drive.knownKey() == id || item.drive.id == id) return item;
    }
    return std::nullopt;
}

std::vector<DriveCatalog::Item> DriveCatalog::matching(std::string_view text) const
{
    const auto wanted = trimmed(text);
    // A blank search is no filter and gives the whole list.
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
        // While the catalog is live, a drive that is away is skipped, because its tier is only
        // what was last seen. Without a fresh state that is all there is, so away drives count
        // too.
        if (needsAttention(item.drive.tier) && (item.connected || !live)) found.push_back(item);
    }
    return found;
}

std::vector<DriveHealthEntity> DriveCatalog::entities() const
{
    std::vector<DriveHealthEntity> made;
    made.reserve(items.size());
    for (const auto& item : items) made.emplace_back(item, live, now);
    return made;
}

} // namespace Pelloran
