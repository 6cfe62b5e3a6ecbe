/*
 * Builds the one entry a widget draws. `entry` first asks `freshState` for the application's
 * published state; only when that is missing or stale does it take the widget's own reading and
 * merge it with the remembered records through `widgetDrives` and `widgetDrive`. If the chosen
 * drive is not among the result, `lastSeen` looks for its latest trace and the hidden list is
 * consulted. Every input comes through the functions in `Sources`, and a file that cannot be used
 * becomes an empty answer or a fallback, so `entry` has no error path for it.
 */
#include "Pelloran/state/widgetmodel/WidgetTimeline.h"

#include "Pelloran/rules/model/DriveLine.h"
#include "Pelloran/state/widgetmodel/TextReplace.h"
#include "Pelloran/rules/model/HiddenDrives.h"
#include "Pelloran/rules/model/SharedFileScan.h"
#include "Pelloran/rules/model/SharedFiles.h"
#include "Pelloran/state/shell/WidgetSettings.h"
#include "Support/Clock.h"
#include "Support/JsonFile.h"
#include "Support/MappedFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>

namespace Pelloran::WidgetTimeline {

namespace {

// The shared files are small; anything larger than this is not the app's.
constexpr std::uintmax_t maxFileBytes = 16u * 1024u * 1024u;

std::optional<std::string> fileText(const char* name)
{
    const auto path = appGroupFileURL(name);
    if (!path) return std::nullopt;
    auto bytes = Support::JsonFile::readBytes(*path, maxFileBytes);
    // The read can fail, or succeed with no bytes to hand over; callers treat both as a missing
    // file.
    if (!bytes.ok() || !bytes.value()) return std::nullopt;
    return std::move(*bytes.value());
}

// The two large files are decoded where they lie: the application replaces
// them whole, never rewriting one in place. A file that cannot be read
// decodes as `Decoded{}`, the empty answer.
template <class Decoded, class Decode>
Decoded decodedFile(const char* name, Decode&& decode)
{
    const auto path = appGroupFileURL(name);
    if (!path) return Decoded{};
    // The text is a view into the mapping, which ends when this function returns. `decode` must
    // therefore give back a value that owns its data, never views into the text.
    const auto mapped = Support::MappedFile::open(*path, maxFileBytes);
    if (!mapped.ok() || !mapped.value()) return Decoded{};
    return decode(mapped.value()->text());
}

bool isHidden(const DriveSummary& drive, const std::vector<std::string>& hiddenKeys)
{
    return HiddenDrives::listHides(hiddenKeys, drive);
}

} // namespace

std::optional<SharedState> decodeSharedState(std::string_view text, SharedFileScan::Keep keep)
{
    return SharedFileScan::sharedState(text, keep);
}

std::map<std::string, KnownDrives::Entry> decodeKnownDrives(std::string_view text, SharedFileScan::Keep keep)
{
    auto entries = SharedFileScan::knownDrives(text, keep);
    if (!entries) return {};
    return std::move(*entries);
}

std::map<std::string, KnownDrives::Entry> appGroupKnownDrives(SharedFileScan::Keep keep,
                                                              std::span<const std::string> leaveOut)
{
    // `leaveOut` is a span over the caller's strings. Capturing it is sound because the lambda
    // runs before this call returns and is not stored.
    return decodedFile<std::map<std::string, KnownDrives::Entry>>(
        SharedFiles::knownDrivesName, [keep, leaveOut](std::string_view text) {
            auto entries = SharedFileScan::knownDrives(text, keep, leaveOut);
            return entries ? std::move(*entries) : std::map<std::string, KnownDrives::Entry>{};
        });
}

std::vector<std::string> decodeHiddenKeys(std::string_view text)
{
    // The last argument turns exceptions off: malformed text comes back as a discarded value,
    // which has to be caught before `fromJson` sees it.
    const auto document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) return {};
    auto decoded = HiddenDrives::fromJson(document);
    if (!decoded.ok()) return {};
    return std::move(decoded.value().hidden.keys);
}

std::int64_t decodeLowSpacePercent(std::string_view text)
{
    WidgetSettings settings;
    // The fallback is returned rather than the field of `settings`, so nothing a failed decode may
    // have written there gets through.
    if (!WidgetSettings::decode(text, settings)) return WidgetSettings::fallbackLowSpacePercent;
    return settings.lowSpacePercent;
}

Sources Sources::appGroup(std::function<std::vector<DriveSummary>()> readDrives, const Support::Clock& clock,
                          SharedFileScan::Keep keep)
{
    Sources sources;
    // No file is opened while the sources are being built. Each function reads its file when it is
    // called, so a later entry sees what the application has replaced since.
    sources.sharedState = [keep] {
        return decodedFile<std::optional<SharedState>>(
            SharedFiles::sharedStateName, [keep](std::string_view text) { return decodeSharedState(text, keep); });
    };
    sources.readDrives = std::move(readDrives);
    sources.knownDrives = [keep] { return appGroupKnownDrives(keep); };
    // The clock is held by reference and must outlive the returned `Sources` and any copy of it.
    sources.now = [&clock] { return clock.now(); };
    sources.hiddenKeys = [] {
        const auto text = fileText(SharedFiles::hiddenDrivesName);
        return text ? decodeHiddenKeys(*text) : std::vector<std::string>{};
    };
    sources.lowSpacePercent = [] {
        const auto text = fileText("widget-settings.json");
        return text ? decodeLowSpacePercent(*text) : WidgetSettings::fallbackLowSpacePercent;
    };
    return sources;
}

std::optional<SharedState> freshState(Support::Date now, const Sources& sources)
{
    auto state = sources.sharedState();
    if (!state || !state->isFreshAt(now)) return std::nullopt;
    return state;
}

HealthEntry entry(const WidgetChoice& choice, const Sources& sources)
{
    HealthEntry made;
    // Taken once, so the freshness test below and the entry's own date speak of the same moment.
    made.date = sources.now();
    made.choice = choice;
    auto state = freshState(made.date, sources);
    if (state) {
        // A drive the application lists as away is not attached: the widget
        // shows it as any drive that is not ("Last seen …").
        made.drives.reserve(state->drives.size());
        for (const auto& drive : state->drives) {
            if (!state->isAway(drive)) made.drives.push_back(drive);
        }
        made.source = HealthEntry::Source::app;
    } else {
        // The widget's own road. `widgetDrives` leaves out the hidden drives and tells which rows
        // show a remembered reading; `asOf` is set only here.
        const auto read = sources.readDrives();
        const auto known = sources.knownDrives();
        const auto hidden = sources.hiddenKeys();
        auto [drives, asOf] = widgetDrives(read, known, hidden);
        made.drives = std::move(drives);
        made.asOf = std::move(asOf);
        made.source = HealthEntry::Source::widget;
    }
    // Asked only now because the answer depends on the choice and the drives put into the entry
    // above. The records are read again, as those of the other road are out of scope here, and are
    // not needed at all when the chosen drive is present.
    if (made.chosenDriveMissing() && choice.driveKey) {
        const auto known = sources.knownDrives();
        made.lastSeen = lastSeen(*choice.driveKey, state, known);
        // A hidden drive is left out of both roads, plugged in or not; telling
        // the person it is unplugged would send them looking for a cable.
        const auto hidden = sources.hiddenKeys();
        // The chosen key standing in the hidden list settles it even when no trace of the drive
        // was found. Otherwise the drive that was found is put to the same rule `widgetDrives`
        // filters by.
        made.chosenDriveHidden =
            std::find(hidden.begin(), hidden.end(), *choice.driveKey) != hidden.end() ||
            (made.lastSeen && isHidden(made.lastSeen->drive, hidden));
    }
    made.lowSpacePercent = sources.lowSpacePercent();
    return made;
}

std::optional<KnownDrives::Entry> lastSeen(std::string_view name, const std::optional<SharedState>& state,
                                           const std::map<std::string, KnownDrives::Entry>& known)
{
    if (state) {
        // The application's word on a drive it lists as away is the latest:
        // the verdict of the read it was last seen by, under the serial that
        // read may have found. Its records, which a drive that is away does
        // not renew, tell when it was seen.
        const SameDrive same(state->drives);
        for (const auto& drive : state->drives) {
            // Both must hold: a drive that answers to the name but is attached is passed over. The
            // first match in the state's order wins.
            if (!state->isAway(drive) || !SameDrive::answersTo(drive, name)) continue;
            return KnownDrives::Entry{drive, KnownDrives::lastSeenOf(known, drive, same, state->date)};
        }
    }
    // Reached without a fresh state, or when none of its away drives answers to the name.
    return KnownDrives::named(known, name);
}

std::pair<std::vector<DriveSummary>, std::map<ListKey, Support::Date>>
widgetDrives(const std::vector<DriveSummary>& read, const std::map<std::string, KnownDrives::Entry>& known,
             const std::vector<std::string>& hiddenKeys)
{
    std::vector<DriveSummary> shown;
    std::map<ListKey, Support::Date> asOf;
    // Built from everything that was read, hidden drives included, so records are matched against
    // the full list and not just the part that is shown.
    const SameDrive same(read);
    for (const auto& drive : read) {
        if (isHidden(drive, hiddenKeys)) continue;
        auto [showing, date] = widgetDrive(drive, KnownDrives::recordOf(known, drive, same));
        if (date) asOf[drive.listKey()] = *date;
        shown.push_back(std::move(showing));
    }
    return {std::move(shown), std::move(asOf)};
}

std::pair<DriveSummary, std::optional<Support::Date>> widgetDrive(const DriveSummary& read,
                                                                  const std::optional<KnownDrives::Entry>& known)
{
    if (!known) return {read, std::nullopt};
    const DriveSummary& remembered = known->drive;
    if (read.tier != Tier::limited) {
        // A drive borrows only if it has a low-confidence forecast of its own and the remembered
        // one is better. With 99 percent of life used, or an unknown figure, it may borrow; at 100
        // it keeps its own.
        const bool borrows = read.forecast && read.forecast->confidence == DriveKit::LifeForecast::Confidence::low &&
                             remembered.forecast &&
                             remembered.forecast->confidence != DriveKit::LifeForecast::Confidence::low &&
                             (!read.lifeUsed || *read.lifeUsed <= 99);
        if (!borrows) return {read, std::nullopt};
        DriveSummary drive = read;
        drive.forecast = remembered.forecast;
        // The line quotes the forecast in words, so the old sentence is swapped too; otherwise
        // text and forecast would disagree.
        drive.line = replacedAll(read.line, forecastSentence(*read.forecast), forecastSentence(*remembered.forecast));
        // No date is given, because apart from the forecast and its sentence the figures are those
        // just read.
        return {drive, std::nullopt};
    }
    // The record must be a fuller reading and agree exactly in name and capacity. A drive renamed
    // since, or one of another size, is shown as read instead of with figures that may not be its
    // own.
    if (remembered.tier == Tier::limited || remembered.name != read.name || remembered.capacityBytes != read.capacityBytes) {
        return {read, std::nullopt};
    }
    // The remembered summary is the base and only free space is renewed. If this read has none,
    // the remembered space stays, covered by the `lastSeen` date returned with it.
    DriveSummary drive = remembered;
    if (read.space) drive.space = read.space;
    return {drive, known->lastSeen};
}

} // namespace Pelloran::WidgetTimeline
