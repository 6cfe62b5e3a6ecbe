#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/SameDrive.h"
#include "Pelloran/state/store/StoreTypes.h"
#include "Support/IsoDate.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Pelloran {

// What follows from how a freshly read drive list differs from the one shown
// until now: which drive stays selected (also when it comes back under another
// id), whether a drive was just plugged in and gets the arrival card (and
// whether the card starts its USB health read by itself), whether the open
// card closes because its drive left, and which USB bookkeeping stays. A pure
// planner: its one call outwards is `checksOnArrival`, made at most once.
struct RefreshPlan {
    // The selected drive's identity across reads.
    struct SelectionKey {
        std::optional<std::string> usb; // its USB key
        std::string bsd;                // its BSD name
        bool operator==(const SelectionKey&) const = default;
    };
    struct Arriving {
        DriveSummary drive;
        StoreArrival card;
        bool operator==(const Arriving&) const = default;
    };
    struct Inputs {
        std::vector<DriveSummary> previous; // the list before this refresh, hidden drives included
        std::vector<DriveSummary> drives;   // the new list, drives away for a hand-over kept in it
        std::optional<std::string> selectedID;
        std::optional<ListKey> selectedListKey; // the row the selection was made on, when known
        std::optional<SelectionKey> selectionKey;
        std::set<std::string> knownUSB;     // the USB keys of the previous refresh's list
        std::set<std::string> reading;      // USB keys with a hand-over task running
        std::map<std::string, Support::Date> recentReads; // USB key → when its last hand-over ended
        std::optional<StoreArrival> arrival;
        bool isFirstRead = false;
        std::set<std::string> reports;      // keys of the kept USB health reports
        std::set<std::string> scans;        // keys of the kept USB surface scans
        std::set<std::string> unreturned;   // keys whose drive did not come back after its hand-over
        Support::Date readStarted{};
        Support::Date now{};
        std::function<bool(const DriveSummary&)> checksOnArrival;
    };

    // A hand-over that ended less than this long ago still counts.
    static constexpr double recentSeconds = 60.0;

    std::optional<std::string> selectedID;
    std::optional<ListKey> selectedListKey;
    std::optional<SelectionKey> selectionKey;
    std::optional<Arriving> arriving;
    bool closesArrival = false;
    std::vector<std::string> knownUSB; // the new list's USB keys, in list order
    std::map<std::string, Support::Date> recentReads;
    std::set<std::string> droppedReports;
    std::set<std::string> droppedScans;

    static RefreshPlan make(Inputs inputs);
    // Whether `drives` lists the selected drive: a drive with the id, and
    // with the list key when one is known (another drive may share the id).
    static bool listsSelection(const std::vector<DriveSummary>& drives, const std::optional<std::string>& selectedID,
                               const std::optional<ListKey>& selectedListKey);

    bool operator==(const RefreshPlan&) const = default;
};

} // namespace Pelloran
