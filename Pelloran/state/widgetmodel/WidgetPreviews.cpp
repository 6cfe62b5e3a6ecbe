/*
 * Builds a fixed set of named widget entries from sample drives, covering the states a widget can
 * be in: a present, away, hidden or unknown drive, an empty list, volumes, and RAID sets. Most
 * entries are put together directly by previewEntry(), while the hidden one runs through
 * WidgetTimeline with sources that return prepared data. Variants are made by copying a sample and
 * changing its fields, so the shared sample list stays as it was. Dates are all derived from the
 * date passed in.
 */
#include "Pelloran/state/widgetmodel/WidgetPreviews.h"

#include "Pelloran/rules/model/HiddenDrives.h"
#include "Pelloran/state/widgetmodel/WidgetTimeline.h"

#include <chrono>

namespace Pelloran {

namespace {

using namespace std::chrono_literals;

// Returns a reference into the given list, which must outlive it. An unknown id falls back to the
// first drive, so the list must not be empty.
const DriveSummary& sample(const std::vector<DriveSummary>& drives, const std::string& id)
{
    for (const auto& drive : drives) {
        if (drive.id == id) return drive;
    }
    return drives.front();
}

// Takes the list by value, so erasing here leaves the caller's drives untouched.
std::vector<DriveSummary> without(std::vector<DriveSummary> drives, const std::string& id)
{
    std::erase_if(drives, [&](const DriveSummary& drive) { return drive.id == id; });
    return drives;
}

HealthEntry previewEntry(Support::Date date, std::vector<DriveSummary> drives, WidgetChoice choice)
{
    HealthEntry entry;
    entry.date = date;
    entry.drives = std::move(drives);
    entry.choice = std::move(choice);
    entry.source = HealthEntry::Source::preview;
    return entry;
}

// Stores the same key that the known drives are filed under below, together with the name to show
// when the drive is away.
WidgetChoice chosen(const DriveSummary& drive, WidgetStat stat = WidgetStat::healthScore)
{
    WidgetChoice choice;
    choice.driveKey = drive.knownKey();
    choice.driveName = drive.name;
    choice.stat = stat;
    return choice;
}

DriveSummary::VolumeInfo volume(const std::string& name, std::int64_t free, std::int64_t total, bool timeMachine = false)
{
    DriveSummary::VolumeInfo info;
    info.name = name;
    // The mount point is made from the name and later becomes the bar's id, so volumes of one
    // drive need different names.
    info.mountPoint = "/Volumes/" + name;
    info.fileSystem = "apfs";
    info.isTimeMachine = timeMachine;
    info.space = FreeSpace{free, total};
    return info;
}

struct RAIDSet {
    std::string name;
    std::string level;
    std::string status;
    std::int64_t members;
};

const RAIDSet studioMirror{"Studio Mirror", "Mirror", "Online", 2};

// Turns a copy of any sample into a member of a set. Tier and life left are given per member, so
// the members of one set can differ in health, while name, level and status come from the set.
DriveSummary raidMember(DriveSummary drive, const RAIDSet& set, const std::string& id, Tier tier,
                        std::optional<std::int64_t> lifeLeft)
{
    drive.id = id;
    drive.bsdName = id;
    drive.name = set.name;
    drive.tier = tier;
    drive.lifeLeft = lifeLeft;
    drive.isRAIDMember = true;
    drive.usbSignature.reset(); // a member is known by its own id, not as the drive it was copied from
    drive.usbKey.reset();
    DriveKit::RAIDInfo raid;
    raid.setName = set.name;
    raid.level = set.level;
    raid.status = set.status;
    // The member itself is online even when its set is not, as in the degraded stripe below.
    raid.memberStatus = "Online";
    raid.memberCount = set.members;
    drive.raid = raid;
    return drive;
}

} // namespace

std::vector<WidgetPreview> widgetPreviews(Support::Date date)
{
    // This list must stay unchanged and alive to the end of the function, because `wd` and `qvo`
    // refer into it.
    const auto drives = DriveSummary::previewSamples();
    const DriveSummary& wd = sample(drives, "wd");
    const DriveSummary& qvo = sample(drives, "qvo");
    std::vector<WidgetPreview> previews;

    previews.push_back({"internal", previewEntry(date, drives, WidgetChoice{})});
    WidgetChoice wdChoice = chosen(wd, WidgetStat::speedCeiling);
    wdChoice.stats = {WidgetStat::speedCeiling, WidgetStat::freeSpace, WidgetStat::temperature};
    previews.push_back({"wd", previewEntry(date, drives, wdChoice)});
    previews.push_back({"qvo", previewEntry(date, drives, chosen(qvo, WidgetStat::speedCeiling))});

    // The chosen drive is unplugged; the widget remembers it from two days ago.
    HealthEntry away = previewEntry(date, without(drives, "wd"), chosen(wd));
    // The drive is missing from the entry's list, so this record is what supplies its last known
    // state; 50 hours back is two days and two hours.
    away.lastSeen = KnownDrives::Entry{wd, date - 50h};
    previews.push_back({"away", away});

    // The chosen drive is hidden: the application leaves it out of what it
    // shares, and the widget builds its entry from the shared files as always.
    WidgetTimeline::Sources sources;
    // Only the shared state lacks the hidden drive; the drive reader and the known drives below
    // still return it.
    SharedState state{date - 3min, without(drives, "qvo")};
    // The sources capture their data by value, so they do not depend on the lifetime of these
    // locals.
    sources.sharedState = [state] { return std::optional<SharedState>(state); };
    sources.readDrives = [drives] { return drives; };
    sources.knownDrives = [drives, date] {
        std::map<std::string, KnownDrives::Entry> known;
        for (const auto& drive : drives) known[drive.knownKey()] = KnownDrives::Entry{drive, date - 3min};
        return known;
    };
    // The clock is pinned to the preview's date, so the shared state is exactly three minutes old
    // however long the build takes.
    sources.now = [date] { return date; };
    // The keys are worked out once, when the lambda is made, from the full list that still holds
    // the hidden drive.
    sources.hiddenKeys = [keys = HiddenDrives::keysFor({qvo.listKey().text()}, drives)] { return keys; };
    sources.lowSpacePercent = [] { return std::int64_t{10}; };
    WidgetPreview hidden{"hidden", WidgetTimeline::entry(chosen(qvo), sources)};
    // Set afterwards because this entry comes from the timeline and not from previewEntry(), which
    // marks the others as previews.
    hidden.entry.source = HealthEntry::Source::preview;
    previews.push_back(hidden);

    // A drive chosen in the widget's settings that was never seen.
    WidgetChoice neverSeen;
    // No last-seen record is added for this key, which sets this case apart from the away one.
    neverSeen.driveKey = "usb:0BC2:AB38:2000398934016";
    neverSeen.driveName = "Travel Disk";
    previews.push_back({"not-connected", previewEntry(date, drives, neverSeen)});

    // An empty drive list with the default choice.
    previews.push_back({"placeholder", previewEntry(date, {}, WidgetChoice{})});

    // A mounted drive whose volumes are shown, one of them low on space.
    DriveSummary mounted = wd;
    mounted.mountPoint = "/Volumes/External Data";
    mounted.volumeName = "External Data";
    // Free shares are 81, 7.6, 0.6 and 84 percent. Under a limit of 10 percent only Photos is low,
    // because Backups is a Time Machine volume and is exempt.
    mounted.volumes = {volume("External Data", 1'620'000'000'000, 2'000'000'000'000),
                       volume("Photos", 38'000'000'000, 500'000'000'000),
                       volume("Backups", 6'000'000'000, 1'000'000'000'000, true),
                       volume("Scratch", 210'000'000'000, 250'000'000'000)};
    // The plain sample is removed before its mounted copy is added, so the drive appears once, now
    // at the end of the list.
    std::vector<DriveSummary> withVolumes = without(drives, "wd");
    withVolumes.push_back(mounted);
    WidgetChoice volumesChoice = chosen(mounted, WidgetStat::volumes);
    // Volumes must be among the first three stats for showsVolumes() to hold; the stat set above
    // serves the small widget alone.
    volumesChoice.stats = {WidgetStat::volumes, WidgetStat::temperature, WidgetStat::dataWritten};
    previews.push_back({"volumes", previewEntry(date, withVolumes, volumesChoice)});

    // Many drives: a mirror whose members differ, one on watch, and more than fit.
    std::vector<DriveSummary> many = drives;
    DriveSummary worn = wd;
    worn.id = "worn";
    worn.bsdName = "disk20";
    worn.name = "Archive";
    worn.tier = Tier::watch;
    worn.score = 71;
    worn.lifeLeft = 34;
    many.push_back(worn);
    DriveSummary card = qvo;
    card.id = "card";
    card.bsdName = "disk22";
    card.kind = DriveSummary::Kind::sdCard;
    card.name = "Camera Card";
    // Without this the card would keep the USB identity of the sample it was copied from.
    card.usbSignature.reset();
    card.usbKey.reset();
    many.push_back(card);
    // Both members carry the same set name but different ids, tiers and life left, 96 against 12
    // percent.
    many.push_back(raidMember(wd, studioMirror, "disk30", Tier::healthy, 96));
    many.push_back(raidMember(wd, studioMirror, "disk31", Tier::warning, 12));
    previews.push_back({"many", previewEntry(date, many, WidgetChoice{})});

    // RAID sets in the list: a mirror drawn as its warning member, and a
    // degraded stripe of which one member is present.
    std::vector<DriveSummary> sets{sample(drives, "internal"), qvo};
    sets.push_back(raidMember(wd, studioMirror, "disk30", Tier::healthy, 96));
    sets.push_back(raidMember(wd, studioMirror, "disk31", Tier::warning, 12));
    // The set reports two members though only one is added, and raidRow() prefers that reported
    // count when it is above 0. With the limited tier and no life left, rowStatus() gives "limited
    // info" for this drive.
    sets.push_back(raidMember(qvo, RAIDSet{"Render Stripe", "Stripe", "Degraded", 2}, "disk40", Tier::limited,
                              std::nullopt));
    previews.push_back({"raid", previewEntry(date, sets, WidgetChoice{})});
    return previews;
}

} // namespace Pelloran
