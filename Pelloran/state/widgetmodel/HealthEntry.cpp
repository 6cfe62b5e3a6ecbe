/*
 * Works out a widget's drives, sentences and tint from the entry's drives, choice and remembered
 * drive. The choice comes first: shownDrive and chosenDriveMissing test the chosen key, and
 * otherDrives, linkKey, mediumFooter and backdropTier build on their answers. The headline and
 * footer collapse RAID sets to one representative before counting, while severity comes from
 * worstOf, which passes over drives of limited tier. Relative times are measured against the
 * entry's own date.
 */
#include "Pelloran/state/widgetmodel/HealthEntry.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/state/widgetmodel/WidgetPhrases.h"
#include "Support/Locale.h"
#include "Support/RelativeDateText.h"

#include <algorithm>
#include <cassert>

namespace Pelloran {

namespace {

bool isAttention(Tier tier) { return tier == Tier::watch || tier == Tier::warning || tier == Tier::failing || tier == Tier::failed; }

// The first drive of highest severity among those with health data.
const DriveSummary* worstOf(const std::vector<DriveSummary>& drives)
{
    // Points into the given vector, so it is valid no longer than that; null when the vector is
    // empty or holds limited drives alone.
    const DriveSummary* worst = nullptr;
    for (const auto& drive : drives) {
        if (drive.tier == Tier::limited) continue;
        // Strictly greater, so a later drive of equal severity does not displace the first.
        if (!worst || severityRank(drive.tier) > severityRank(worst->tier)) worst = &drive;
    }
    return worst;
}

std::int64_t countLimited(const std::vector<DriveSummary>& drives)
{
    return std::count_if(drives.begin(), drives.end(), [](const DriveSummary& drive) { return drive.tier == Tier::limited; });
}

} // namespace

std::string_view rawValue(HealthEntry::Source source)
{
    switch (source) {
    case HealthEntry::Source::app: return "app";
    case HealthEntry::Source::widget: return "widget";
    case HealthEntry::Source::preview: return "preview";
    }
    return "preview";
}

std::optional<HealthEntry::Source> healthEntrySourceFromRawValue(std::string_view text)
{
    // Compares against rawValue, so both directions share one spelling; a new source has to be
    // added to this list too, or its text reads as unknown.
    for (const auto source : {HealthEntry::Source::app, HealthEntry::Source::widget, HealthEntry::Source::preview}) {
        if (rawValue(source) == text) return source;
    }
    return std::nullopt;
}

NamedSentence attentionHeadline(const DriveSummary& drive)
{
    const bool urgent = drive.tier == Tier::failing || drive.tier == Tier::failed;
    return namedSentence(urgent ? "%@ needs attention" : "%@ needs a look", drive.name);
}

std::pair<std::vector<DriveSummary>, std::vector<RAIDGroup>> splitRAIDSets(const std::vector<DriveSummary>& drives)
{
    std::vector<DriveSummary> loose;
    for (const auto& drive : drives) {
        if (!drive.raid) loose.push_back(drive);
    }
    return {std::move(loose), RAIDGroup::groups(drives)};
}

const DriveSummary& representative(const RAIDGroup& group)
{
    // The check is gone in builds with NDEBUG, where front() on an empty set is undefined, so
    // callers must rule that out first, as collapsingRAIDSets does. The returned reference lives
    // as long as the group.
    assert(!group.drives.empty());
    if (const DriveSummary* worst = worstOf(group.drives)) return *worst;
    return group.drives.front();
}

std::vector<DriveSummary> collapsingRAIDSets(const std::vector<DriveSummary>& drives)
{
    auto [list, sets] = splitRAIDSets(drives);
    for (const auto& set : sets) {
        if (!set.drives.empty()) list.push_back(representative(set));
    }
    return list;
}

std::optional<DriveSummary> HealthEntry::macDrive() const
{
    for (const auto& drive : drives) {
        if (drive.isSystemDisk()) return drive;
    }
    return std::nullopt;
}

std::optional<DriveSummary> HealthEntry::shownDrive() const
{
    if (!choice.driveKey) return macDrive();
    for (const auto& drive : drives) {
        if (SameDrive::answersTo(drive, *choice.driveKey)) return drive;
    }
    // The remembered copy is returned without comparing it to the key, so whoever fills lastSeen
    // must keep it to the chosen drive.
    if (lastSeen) return lastSeen->drive;
    return std::nullopt;
}

bool HealthEntry::chosenDriveMissing() const
{
    if (!choice.driveKey) return false;
    return std::none_of(drives.begin(), drives.end(),
                        [&](const DriveSummary& drive) { return SameDrive::answersTo(drive, *choice.driveKey); });
}

std::vector<DriveSummary> HealthEntry::otherDrives() const
{
    const auto shown = shownDrive();
    // With the chosen drive missing, shownDrive may be the remembered copy; comparing row keys
    // with that could drop a connected drive from the list.
    if (!shown || chosenDriveMissing()) return drives;
    std::vector<DriveSummary> others;
    for (const auto& drive : drives) {
        if (drive.listKey() != shown->listKey()) others.push_back(drive);
    }
    return others;
}

std::string HealthEntry::linkKey(const DriveSummary& drive) const
{
    const auto shown = shownDrive();
    // The chosen key is reused for the shown row alone: another drive answering to the same key
    // gets its own name from nameAmong. The last test matters when the shown drive is the
    // remembered copy and a connected drive shares its row key without answering to the chosen
    // one.
    if (shown && choice.driveKey && shown->listKey() == drive.listKey() && SameDrive::answersTo(drive, *choice.driveKey)) {
        return *choice.driveKey;
    }
    return SameDrive::nameAmong(drive, drives, [](const DriveSummary& other) -> const DriveSummary& { return other; });
}

std::optional<DriveSummary> HealthEntry::worstDrive() const
{
    if (const DriveSummary* worst = worstOf(drives)) return *worst;
    return std::nullopt;
}

NamedSentence HealthEntry::headline() const
{
    // Looks at single drives before sets are collapsed, so the sentence names the troubled member
    // itself.
    if (const auto worst = worstDrive(); worst && isAttention(worst->tier)) return attentionHeadline(*worst);
    const auto items = collapsingRAIDSets(drives);
    const auto total = static_cast<std::int64_t>(items.size());
    // A set counts as limited when all its members are, because representative prefers a member
    // with health data.
    const auto limited = countLimited(items);
    // With nothing connected there is nothing to call healthy.
    if (total == 0) return NamedSentence::words(text("No drives connected"));
    if (limited == 0) return NamedSentence::words(text(total < 2 ? "widget.headline.healthy" : "All drives healthy"));
    // Nothing needs attention by now, so whatever is not limited is counted as healthy: 5 items
    // with 2 limited give 3 healthy and 2 limited.
    if (limited < total) {
        return NamedSentence::words(formatted(
            "widget.headline.mixed", {WidgetPhrases::healthyCount(total - limited), WidgetPhrases::limitedInfoCount(limited)}));
    }
    // From here on every item is limited, so limited equals the total.
    if (limited == 1) return NamedSentence::words(text("Limited info"));
    return NamedSentence::words(formattedPlural("%lld drives · limited info", static_cast<std::uint64_t>(limited), {limited}));
}

NamedSentence HealthEntry::mediumFooter() const
{
    // The shown drive is removed before collapsing, so a set it belongs to is grouped without it.
    const auto items = collapsingRAIDSets(otherDrives());
    const auto total = static_cast<std::int64_t>(items.size());
    if (total == 0) {
        const auto shown = shownDrive();
        // A remembered system disk that is away does not count as the computer's own drive here,
        // hence the check for a missing choice.
        const bool ownDrive = shown && shown->isSystemDisk() && !chosenDriveMissing();
        return NamedSentence::words(text(ownDrive ? "No external drives connected" : "No other drives connected"));
    }
    const auto limited = countLimited(items);
    const auto count = static_cast<std::uint64_t>(total);
    // Past this line at least one item has health data, so worstOf finds a drive.
    if (limited == total) return NamedSentence::words(formattedPlural("%lld other drives · all limited info", count, {total}));
    if (const DriveSummary* worst = worstOf(items); worst && isAttention(worst->tier)) return attentionHeadline(*worst);
    if (limited == 0) return NamedSentence::words(formattedPlural("%lld other drives · all healthy", count, {total}));
    return NamedSentence::words(formattedPlural(
        "%lld other drives: %@, %@", count,
        {total, WidgetPhrases::healthyCount(total - limited), WidgetPhrases::limitedCount(limited)}));
}

Tier HealthEntry::backdropTier(WidgetFamily family) const
{
    if (family == WidgetFamily::systemLarge) {
        if (const auto worst = worstDrive()) return worst->tier;
        // Reached when there are no drives or all are limited, so an own drive found here gives
        // the limited tier.
        if (const auto own = macDrive()) return own->tier;
        return Tier::healthy;
    }
    // Must come before shownDrive, or the tier remembered from the last sighting would tint the
    // widget as if it were current.
    if (chosenDriveMissing()) return Tier::limited;
    if (const auto shown = shownDrive()) return shown->tier;
    return Tier::healthy;
}

std::string HealthEntry::relativeText(Support::Date earlier) const
{
    // The earlier of the two dates is used: for an entry at 12:00, a reading stamped 12:05 is told
    // as 12:00, not as a time in the future.
    return Support::RelativeDateText::namedInSentence(std::min(earlier, date), date, Support::Locale::current(),
                                                      timeZone ? std::optional<std::string_view>(*timeZone) : std::nullopt);
}

std::optional<std::string> HealthEntry::asOfText(const DriveSummary& drive) const
{
    const auto found = asOf.find(drive.listKey());
    if (found == asOf.end()) return std::nullopt;
    return relativeText(found->second);
}

std::optional<std::string> HealthEntry::asOfLine(const DriveSummary& drive) const
{
    const auto phrase = asOfText(drive);
    if (!phrase) return std::nullopt;
    return formatted("As of %@", {*phrase});
}

std::optional<std::string> HealthEntry::lastSeenLine() const
{
    if (!lastSeen) return std::nullopt;
    return formatted("Last seen %@", {relativeText(lastSeen->lastSeen)});
}

std::string HealthEntry::awayLine() const
{
    // Tested first because a hidden drive can have a last-seen record too, which would otherwise
    // supply the line.
    if (chosenDriveHidden) return text("Hidden in Pelloran");
    if (const auto seen = lastSeenLine()) return *seen;
    return text("Not connected");
}

} // namespace Pelloran
