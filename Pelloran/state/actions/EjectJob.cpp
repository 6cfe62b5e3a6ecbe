/*
 * Decides whether a scripted eject may go ahead and words the question before it and the sentence
 * after it. The longer `prepare` resolves the identifier to one visible drive, widens it to the
 * whole RAID set where there is one, then tests the members' state. The first test that fails
 * returns its problem, so the order of the tests decides which reason is given. The shorter
 * `prepare` feeds the longer one from the store. A finished job holds copies of the drives and
 * doesn't follow later changes in the store.
 */
#include "Pelloran/state/actions/EjectJob.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/model/SameDrive.h"
#include "Pelloran/rules/model/RAIDGroup.h"
#include "Pelloran/state/store/DriveStore.h"
#include "Support/ListText.h"
#include "Support/Locale.h"

#include <algorithm>

namespace Pelloran {

namespace {

// Either sign is enough, so a drive that hosts the boot volume is refused even when it isn't
// marked as the system disk.
bool isStartupDisk(const DriveSummary& drive) { return drive.isSystemDisk() || drive.hostsBootVolume; }

// The drives an id names, each with the id that names it alone (its own id:
// the known key is what they share).
// Each candidate with the text that names it alone among the drives (two
// identical drives may share an id as well as a known key).
std::string candidateList(const std::vector<const DriveSummary*>& drives, const std::vector<DriveSummary>& visibleDrives)
{
    std::vector<std::string> named;
    named.reserve(drives.size());
    for (const auto* drive : drives) {
        // The lambda tells nameAmong how to get a summary from a list element. Its return type is
        // spelled out because a deduced one would return a copy of each drive instead of a
        // reference.
        const auto key =
            SameDrive::nameAmong(*drive, visibleDrives, [](const DriveSummary& other) -> const DriveSummary& { return other; });
        named.push_back(formatted("intents.problem.candidate", {drive->name, key}));
    }
    return Support::ListText::standardAnd(named, Support::Locale::current());
}

} // namespace

Support::Result<EjectJob, IntentProblem> EjectJob::prepare(const std::string& identifier, const std::string& name,
                                                          const std::vector<DriveSummary>& visibleDrives,
                                                          const std::vector<DriveSummary>& allDrives,
                                                          const HeldByCheck& heldByCheck,
                                                          const std::map<ListKey, EjectState>& ejectStates,
                                                          const IsAway& isAway)
{
    // Pointers into `visibleDrives`, as is the `drive` reference taken from them below; the job
    // copies what it keeps.
    std::vector<const DriveSummary*> named;
    for (const auto& listed : visibleDrives) {
        if (SameDrive::answersTo(listed, identifier)) named.push_back(&listed);
    }
    if (named.empty()) return Support::failure(IntentProblem::notConnected(name));
    // Identical drives in identical enclosures share a known key: which one
    // was meant cannot be told, so none is ejected.
    if (named.size() > 1) return Support::failure(IntentProblem::ambiguousDrive(candidateList(named, visibleDrives)));
    const DriveSummary& drive = *named.front();
    // Listed from its report after a hand-over it did not come back from:
    // not attached, so nothing to eject.
    if (isAway && isAway(drive)) return Support::failure(IntentProblem::notConnected(drive.name));
    // Tested before the RAID branch, so a startup disk gets this reason even when it is also part
    // of a set.
    if (isStartupDisk(drive)) return Support::failure(IntentProblem::startupDisk(drive.name));

    EjectJob job;
    job.drive = drive;
    if (!drive.raid) {
        // A member without `raid` facts names no set, so its partners can't be found and it is
        // refused rather than ejected alone.
        if (drive.isRAIDMember) return Support::failure(IntentProblem::partOfRAID(drive.name));
        job.members = {drive};
        job.name = drive.name;
    } else {
        const auto& setName = drive.raid->setName;
        const auto groups = RAIDGroup::groups(visibleDrives);
        const auto group = std::find_if(groups.begin(), groups.end(), [&](const RAIDGroup& g) { return g.name == setName; });
        if (group == groups.end()) return Support::failure(IntentProblem::partOfRAID(drive.name));
        // Counts the set's drives with the hidden ones included. With three drives in the set and
        // one hidden, `inSet` is 3 but the group holds 2, so the eject is refused instead of
        // taking out part of the set.
        const auto inSet = std::count_if(allDrives.begin(), allDrives.end(),
                                         [&](const DriveSummary& d) { return d.raid && d.raid->setName == setName; });
        if (static_cast<std::size_t>(inSet) != group->drives.size()) {
            return Support::failure(IntentProblem::partOfRAID(drive.name));
        }
        // The named drive was tested above, but the startup volume may sit on another member, and
        // the whole set goes together.
        for (const auto& member : group->drives) {
            if (isStartupDisk(member)) return Support::failure(IntentProblem::startupDisk(member.name));
        }
        job.members = group->drives;
        job.name = group->name;
    }

    // A member without an entry gives nullopt, which equals no Kind, so the tests below treat it
    // as a drive with no eject state.
    const auto stateOf = [&](const DriveSummary& member) -> std::optional<EjectState::Kind> {
        const auto state = ejectStates.find(member.listKey());
        if (state == ejectStates.end()) return std::nullopt;
        return state->second.kind;
    };
    // A loop of its own, so that a check on any member is reported first: with the first member
    // ejecting and the second held by a check, the answer is `checking` for the second.
    for (const auto& member : job.members) {
        if (heldByCheck && heldByCheck(member)) return Support::failure(IntentProblem::checking(member.name));
    }
    for (const auto& member : job.members) {
        if (stateOf(member) == EjectState::Kind::ejecting) return Support::failure(IntentProblem::ejecting(job.name));
    }
    // One member that is still mounted is enough to go on. A `refused` state isn't in the list, so
    // such a drive is judged by its mount state and its eject can be tried again.
    const bool nothingMounted = std::all_of(job.members.begin(), job.members.end(), [&](const DriveSummary& member) {
        const auto kind = stateOf(member);
        if (kind == EjectState::Kind::ejected || kind == EjectState::Kind::mounting ||
            kind == EjectState::Kind::mountFailed) {
            return true;
        }
        return member.isNotMounted();
    });
    // Comes before the canEject test, so a drive or set with nothing mounted gets this answer
    // (flag true) and not the one for a member that can't be ejected (flag false).
    if (nothingMounted) return Support::failure(IntentProblem::cannotEject(job.name, true));
    for (const auto& member : job.members) {
        if (!member.canEject()) return Support::failure(IntentProblem::cannotEject(job.name, false));
    }
    return job;
}

Support::Result<EjectJob, IntentProblem> EjectJob::prepare(const std::string& identifier, const std::string& name,
                                                          const DriveStore& store)
{
    return prepare(identifier, name, store.drives(), store.allDrives(),
                   [&store](const DriveSummary& held) { return store.handOverHolds(held); }, store.ejectStates(),
                   [&store](const DriveSummary& listed) { return store.isAway(listed); });
}

std::string EjectJob::confirmation() const
{
    const auto count = static_cast<std::int64_t>(members.size());
    // The wording follows the RAID facts of the named drive, not the number of members.
    if (isRAIDSet()) {
        return formattedPlural("Eject the %@ set? Pelloran ejects its %lld drives together, never part of a RAID set.",
                               static_cast<std::uint64_t>(count), {name, count});
    }
    return formatted("Eject %@? Pelloran unmounts its volumes, then ejects it, as Finder does.", {name});
}

// Nothing here checks that the eject took place, so ask for this sentence only once it has
// succeeded.
std::string EjectJob::result() const
{
    const auto count = static_cast<std::int64_t>(members.size());
    if (isRAIDSet()) {
        return formattedPlural("The %@ set is ejected. Its %lld drives are safe to unplug.",
                               static_cast<std::uint64_t>(count), {name, count});
    }
    return formatted("%@ is ejected. Safe to unplug.", {name});
}

} // namespace Pelloran
