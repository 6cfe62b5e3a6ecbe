/*
 * Picks the status texts for the widget's captions, headings and list rows. The functions that
 * take an entry first test for a missing chosen drive, then for an as-of date, and only then use
 * the drive's current details. The list rows are built from rowStatus(), for a single drive
 * directly and for a RAID set through its representative member. Lines of several parts pass
 * through joined(), which drops the absent ones.
 */
#include "Pelloran/state/widgetmodel/WidgetLines.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/model/TierName.h"
#include "Pelloran/state/widgetmodel/WidgetPhrases.h"
#include "Support/PieceLine.h"

#include <algorithm>

namespace Pelloran::WidgetLines {

namespace {

// Changes only A to Z and leaves other bytes alone, so the result does not depend on the locale
// and UTF-8 text stays intact.
std::string lowerASCII(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

std::string missingLine(const HealthEntry& entry)
{
    return entry.awayLine();
}

} // namespace

std::string joined(const std::vector<std::optional<std::string>>& parts)
{
    std::vector<std::string> given;
    for (const auto& part : parts) {
        if (part) given.push_back(*part);
    }
    return Support::PieceLine::joined(given);
}

std::string captionStatus(const HealthEntry& entry, const DriveSummary& drive)
{
    if (entry.chosenDriveMissing()) return missingLine(entry);
    if (const auto asOf = entry.asOfLine(drive)) return *asOf;
    // Life left is skipped when it is already the small widget's stat, so the caption does not
    // repeat the figure.
    if (entry.choice.stat != WidgetStat::lifeLeft && drive.lifeLeft) return WidgetPhrases::lifeLeft(*drive.lifeLeft);
    return drive.connectionLine();
}

std::string mediumStatus(const HealthEntry& entry, const DriveSummary& drive)
{
    // Tells a hidden drive from a disconnected one, and gives no last-seen time.
    if (entry.chosenDriveMissing()) return entry.chosenDriveHidden ? text("Hidden in Pelloran") : text("Not connected");
    if (const auto asOf = entry.asOfLine(drive)) return *asOf;
    if (!drive.lifeLeft) return tierName(drive.tier);
    return WidgetPhrases::lifeLeft(*drive.lifeLeft);
}

std::vector<std::string> largeDetailParts(const HealthEntry& entry, const DriveSummary& drive)
{
    if (entry.chosenDriveMissing()) return {missingLine(entry)};
    std::vector<std::string> parts;
    if (drive.lifeLeft) parts.push_back(WidgetPhrases::lifeLeft(*drive.lifeLeft));
    // An as-of date takes the forecast's place, so the two never appear together, while life left
    // may stand before either.
    if (const auto asOf = entry.asOfText(drive)) {
        parts.push_back(formatted("as of %@", {*asOf}));
    } else if (drive.forecast) {
        parts.push_back(drive.forecast->leftPhrase());
    }
    return parts;
}

std::string largeDetail(const HealthEntry& entry, const DriveSummary& drive)
{
    // The parts are wrapped as optionals only to suit joined(); none of them is absent here.
    std::vector<std::optional<std::string>> parts;
    for (auto& part : largeDetailParts(entry, drive)) parts.emplace_back(std::move(part));
    return joined(parts);
}

std::string rowStatus(const DriveSummary& drive, bool statusOnly)
{
    if (drive.lifeLeft && !statusOnly) return WidgetPhrases::lifeLeft(*drive.lifeLeft);
    return drive.tier == Tier::limited ? text("limited info") : tierName(drive.tier);
}

std::string driveRow(const DriveSummary& drive, const std::optional<std::string>& asOf, bool statusOnly)
{
    return joined({drive.connectionWord(), rowStatus(drive, statusOnly), asOf});
}

std::string raidRow(const RAIDGroup& group, bool statusOnly)
{
    // The group must have at least one drive, since front() on an empty list is undefined. The
    // first member speaks for the set's labels, but the health shown comes from the
    // representative.
    const DriveSummary& first = group.drives.front();
    std::string level = group.level;
    std::string status = group.status;
    auto count = static_cast<std::int64_t>(group.drives.size());
    if (first.raid) {
        level = first.raid->levelLabel();
        status = first.raid->statusLabel();
        // A set that does not say how many members it has is counted by the members here.
        if (first.raid->memberCount > 0) count = first.raid->memberCount;
    }
    std::optional<std::string> statusPart;
    // The test reads the group's own status in any ASCII case, not the label that may be
    // displayed, so "Online" and "online" both leave the part out.
    if (lowerASCII(group.status) != "online") statusPart = status;
    return joined({formatted("widget.raid.size", {level, count}), statusPart, rowStatus(representative(group), statusOnly)});
}

} // namespace Pelloran::WidgetLines
