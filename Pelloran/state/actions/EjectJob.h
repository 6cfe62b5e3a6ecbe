#pragma once

#include "Pelloran/rules/eject/IntentProblem.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/state/store/StoreTypes.h"
#include "Support/Result.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Pelloran {

class DriveStore;

// What a scripted eject ejects: one drive, or every drive of its RAID set,
// with the name to show. `prepare` decides from the store's state whether the
// eject may go ahead and changes nothing; the job then gives the question
// asked first and the sentence shown after. The eject itself is the store's
// (`DriveStore::eject` with `drive`).
struct EjectJob {
    DriveSummary drive;                // the drive the action named
    std::vector<DriveSummary> members; // the drives that go: the set's visible members, or the drive alone
    std::string name;                  // the set's name for a RAID set, else the drive's

    // Tells whether a USB health check holds a drive.
    using HeldByCheck = std::function<bool(const DriveSummary&)>;
    // Tells whether a listed drive is away (DriveStore::isAway).
    using IsAway = std::function<bool(const DriveSummary&)>;

    // `identifier` is a drive's remembering key (knownKey) or id; `name` is
    // what to call it when it is not found. An identifier that several
    // drives answer to is refused, naming each by the text that names it
    // alone (SameDrive::nameAmong). Only visible drives are found, and a
    // drive that is away is not connected; `allDrives` (hidden ones too)
    // tells whether a set is seen whole.
    static Support::Result<EjectJob, IntentProblem> prepare(const std::string& identifier, const std::string& name,
                                                           const std::vector<DriveSummary>& visibleDrives,
                                                           const std::vector<DriveSummary>& allDrives,
                                                           const HeldByCheck& heldByCheck,
                                                           const std::map<ListKey, EjectState>& ejectStates,
                                                           const IsAway& isAway = {});
    // The same, from the store as it is now.
    static Support::Result<EjectJob, IntentProblem> prepare(const std::string& identifier, const std::string& name,
                                                           const DriveStore& store);

    // A RAID-set job: the named drive has RAID facts.
    bool isRAIDSet() const { return drive.raid.has_value(); }
    // The question asked before the eject.
    std::string confirmation() const;
    // The sentence shown after it.
    std::string result() const;

    bool operator==(const EjectJob&) const = default;
};

} // namespace Pelloran
