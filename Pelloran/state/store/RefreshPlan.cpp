#include "Pelloran/state/store/RefreshPlan.h"

#include <algorithm>
#include <chrono>

namespace Pelloran {

RefreshPlan RefreshPlan::make(Inputs inputs)
{
    RefreshPlan plan;

    // 1. The key of the selected drive as last seen in a list.
    std::optional<SelectionKey> key = inputs.selectionKey;
    if (inputs.selectedID) {
        if (const auto found = DriveSummary::withID(inputs.previous, *inputs.selectedID, inputs.selectedListKey)) {
            key = SelectionKey{found->usbKey, found->bsdName};
        }
    }
    plan.selectionKey = key;

    // 2. The selection: kept, else moved to the drive that matches the key.
    plan.selectedID = inputs.selectedID;
    plan.selectedListKey = inputs.selectedListKey;
    if (!listsSelection(inputs.drives, inputs.selectedID, inputs.selectedListKey) && key) {
        const auto match = std::find_if(inputs.drives.begin(), inputs.drives.end(), [&](const DriveSummary& d) {
            if (d.usbKey && key->usb && *d.usbKey == *key->usb) return true;
            return d.bsdName == key->bsd;
        });
        if (match != inputs.drives.end()) {
            plan.selectedID = match->id;
            plan.selectedListKey = match->listKey();
        }
    }

    // 3. The USB keys of the new list.
    std::set<std::string> present;
    for (const auto& drive : inputs.drives) {
        if (!drive.usbKey) continue;
        plan.knownUSB.push_back(*drive.usbKey);
        present.insert(*drive.usbKey);
    }

    // 4. Keys busy with a hand-over, and the rows of the new list that were
    // listed before: each drive of the previous list is paired with the row
    // it is now (SameDrive), so a drive that reports the serial of one
    // listed before, beside it, is not taken for it.
    std::set<std::string> busy = inputs.reading;
    for (const auto& [usbKey, ended] : inputs.recentReads) {
        if (Support::secondsBetween(inputs.now, ended) < recentSeconds) busy.insert(usbKey);
    }
    const SameDrive same(inputs.drives);
    std::set<ListKey> listedBefore;
    for (const auto& drive : inputs.previous) {
        for (const auto& now : inputs.drives) {
            if (same.owns(now, SameDrive::Mark::of(drive))) listedBefore.insert(now.listKey());
        }
    }

    // 5. At most one arriving drive per refresh.
    if (!inputs.isFirstRead) {
        const auto arrived = std::find_if(inputs.drives.begin(), inputs.drives.end(), [&](const DriveSummary& d) {
            // A drive inside the computer is never plugged in: it does not arrive.
            if (d.isSystemDisk() || d.isInsideComputer()) return false;
            if (listedBefore.count(d.listKey()) > 0) return false;
            return !d.usbKey || (inputs.knownUSB.count(*d.usbKey) == 0 && busy.count(*d.usbKey) == 0);
        });
        if (arrived != inputs.drives.end()) {
            const bool autoRead = inputs.checksOnArrival ? inputs.checksOnArrival(*arrived) : false;
            plan.arriving = Arriving{*arrived, StoreArrival{arrived->id, inputs.now, arrived->usbKey, autoRead}};
        }
    }

    // 6. The open card closes when its drive left its row (another drive
    // may report its id: identical drives can share a serial, and a BSD name
    // passes to the next drive plugged in), unless a hand-over holds it, or
    // its hand-over ended without the drive coming back: the card stays to
    // say so.
    if (!plan.arriving && inputs.arrival) {
        const auto& card = *inputs.arrival;
        const bool listed = DriveSummary::listedAs(inputs.drives, card.listKey()).has_value();
        const bool heldByHandOver = card.usbKey && inputs.reading.count(*card.usbKey) > 0;
        const bool notReturned = card.usbKey && inputs.unreturned.count(*card.usbKey) > 0;
        plan.closesArrival = !listed && !heldByHandOver && !notReturned;
    }

    // 7. Recent hand-overs: at most 60 s past the start of a read, and only
    // until a read that started after the hand-over ended lists the drive.
    for (const auto& [usbKey, ended] : inputs.recentReads) {
        const bool young = Support::secondsBetween(inputs.readStarted, ended) < recentSeconds;
        const bool unseen = present.count(usbKey) == 0 || ended > inputs.readStarted;
        if (young && unseen) plan.recentReads.emplace(usbKey, ended);
    }

    // 8, 9. Reports of drives not listed go, except the report of a drive
    // that did not come back after its check, kept for its return; scans stay
    // while a hand-over runs.
    for (const auto& usbKey : inputs.reports) {
        if (present.count(usbKey) == 0 && inputs.unreturned.count(usbKey) == 0) plan.droppedReports.insert(usbKey);
    }
    for (const auto& usbKey : inputs.scans) {
        if (present.count(usbKey) == 0 && inputs.reading.count(usbKey) == 0) plan.droppedScans.insert(usbKey);
    }
    return plan;
}

bool RefreshPlan::listsSelection(const std::vector<DriveSummary>& drives, const std::optional<std::string>& selectedID,
                                 const std::optional<ListKey>& selectedListKey)
{
    if (!selectedID) return false;
    return std::any_of(drives.begin(), drives.end(), [&](const DriveSummary& d) {
        return d.id == *selectedID && (!selectedListKey || d.listKey() == *selectedListKey);
    });
}

} // namespace Pelloran
