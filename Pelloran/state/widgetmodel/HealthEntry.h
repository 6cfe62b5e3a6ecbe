#pragma once

#include "Pelloran/rules/catalog/NamedSentence.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/KnownDrives.h"
#include "Pelloran/rules/model/RAIDGroup.h"
#include "Pelloran/state/widgetmodel/WidgetChoice.h"
#include "Pelloran/state/widgetmodel/WidgetFamily.h"
#include "Support/IsoDate.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Pelloran {

// One moment of a desktop widget: the drives to show, the person's choice
// for the widget, the remembered record of a chosen drive that is away, and
// the low-space threshold. Every widget view draws from one entry, and the
// entry answers what the views ask: which drive the widget shows, whether
// the chosen drive is missing, which drive is worst, the headline and the
// lines built from relative times. Pure: every answer is computed afresh.
struct HealthEntry {
    // Who built the entry.
    enum class Source { app, widget, preview };

    Support::Date date{}; // the moment described, and the "now" of every relative text
    std::vector<DriveSummary> drives;
    WidgetChoice choice;
    std::optional<KnownDrives::Entry> lastSeen; // the chosen drive as last seen, when it is away
    // The chosen drive is away because the person hid it in the application,
    // not because it is unplugged: the widget says so instead of "Not connected".
    bool chosenDriveHidden = false;
    Source source = Source::preview;
    std::map<ListKey, Support::Date> asOf; // by row: when a drive's shown figures were read
    std::int64_t lowSpacePercent = 10;
    // The time zone days are counted in for relative times and the time of
    // day is told in (an ICU zone identifier); this computer's when absent.
    std::optional<std::string> timeZone;

    // The computer's own drive: the first that `DriveSummary::isSystemDisk`
    // (a Mac's internal SSD, or on Linux the disk holding "/").
    std::optional<DriveSummary> macDrive() const;
    // The drive the widget features: without a chosen key the computer's own
    // drive; else the first drive the key names, else the remembered copy.
    std::optional<DriveSummary> shownDrive() const;
    // A drive was chosen and none of the drives is it.
    bool chosenDriveMissing() const;
    // The drives besides the shown one (all of them when none is shown or the
    // chosen one is missing), in order. The shown drive is told apart by its
    // row: identical drives may report one serial, their id.
    std::vector<DriveSummary> otherDrives() const;
    // The text a link names a drive of the entry by, so the application
    // opens that drive and no other of its known key or id: for the shown
    // drive the key it was chosen under where that names it, else the text
    // that names it alone among the entry's drives (SameDrive::nameAmong).
    std::string linkKey(const DriveSummary& drive) const;
    // The most severe drive that has health data; the first of equals.
    std::optional<DriveSummary> worstDrive() const;

    // The large widget's headline over all drives (a RAID set counts once);
    // the worst drive's name in it gives way where the line is short of room.
    NamedSentence headline() const;
    // The medium widget's last line, about the drives besides the shown one,
    // likewise.
    NamedSentence mediumFooter() const;
    // The tier that tints the widget's backdrop in a family.
    Tier backdropTier(WidgetFamily family) const;

    // How long ago a date was, against the entry's date, as it stands inside
    // a sentence ("3 hours ago", "yesterday"); a later date reads as the
    // entry's own moment.
    std::string relativeText(Support::Date earlier) const;
    // The relative time of a drive's figures; nothing without an as-of date.
    std::optional<std::string> asOfText(const DriveSummary& drive) const;
    // "As of 3 hours ago" under a drive's name; nothing without an as-of date.
    std::optional<std::string> asOfLine(const DriveSummary& drive) const;
    // "Last seen 2 days ago" for the remembered chosen drive; nothing without one.
    std::optional<std::string> lastSeenLine() const;
    // The line under a chosen drive that is away: "Hidden in Pelloran" for a
    // drive the person hid, else `lastSeenLine`, else "Not connected".
    std::string awayLine() const;

    bool operator==(const HealthEntry&) const = default;
};

std::string_view rawValue(HealthEntry::Source source);
std::optional<HealthEntry::Source> healthEntrySourceFromRawValue(std::string_view text);

// "%@ needs attention" for a failing or failed drive, else "%@ needs a look".
NamedSentence attentionHeadline(const DriveSummary& drive);

// The drives that belong to no RAID set, in order, and the RAID sets.
std::pair<std::vector<DriveSummary>, std::vector<RAIDGroup>> splitRAIDSets(const std::vector<DriveSummary>& drives);
// The member that stands for a set: the first most severe member with health
// data, else the first member. A set always has a member.
const DriveSummary& representative(const RAIDGroup& group);
// The loose drives followed by one representative per RAID set.
std::vector<DriveSummary> collapsingRAIDSets(const std::vector<DriveSummary>& drives);

} // namespace Pelloran
