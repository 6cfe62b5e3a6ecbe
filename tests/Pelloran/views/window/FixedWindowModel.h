/*
 * Answers a window's questions from plain fields that a test fills in, without any real drives.
 * Choosing a drive changes the selection, counts the choice and emits changed(), while ejecting,
 * mounting, starting a USB read and refreshing only add a line to the call log. Writing to a field
 * signals nothing, so a test that alters one under a live view calls announce() afterwards.
 */
#pragma once

#include "Pelloran/views/window/WindowModel.h"

#include <map>
#include <string>
#include <vector>

namespace WindowTesting {

using Pelloran::DriveSummary;

// A drive store stand-in whose state the test sets and whose requests it records.
class FixedWindowModel : public Pelloran::WindowModel {
public:
    std::vector<DriveSummary> list;
    std::optional<std::string> selectedID;
    Pelloran::SystemStats stats;
    std::uint64_t bench = 0;
    Requests counters;
    std::optional<Arrival> arriving;
    std::map<Pelloran::ListKey, EjectState> ejectStates;
    // Keyed by drive id, unlike ejectStates, so entries sharing an id share this answer.
    std::map<std::string, bool> mountAgain_;
    bool usb = false;
    bool ejects = true;
    // Requests in the order they came, as a verb and a drive id, such as "eject disk4"; a refresh
    // has no id.
    std::vector<std::string> calls;

    std::vector<DriveSummary> drives() const override { return list; }
    // Falls back to the first drive when nothing is chosen or the lookup finds no match, so the
    // result is empty only for an empty list.
    std::optional<DriveSummary> selectedDrive() const override
    {
        if (selectedID) {
            if (auto selected = DriveSummary::withID(list, *selectedID, selectedKey)) return selected;
        }
        if (!list.empty()) return list.front();
        return std::nullopt;
    }
    void chooseDrive(const DriveSummary& drive) override { choose(drive.id, drive.listKey()); }
    // The person chose the first drive with that id.
    void setSelectedID(const std::string& id) { choose(id, std::nullopt); }
    // Written by choose() along with selectedID; a test that sets selectedID directly leaves the
    // earlier key in place.
    std::optional<Pelloran::ListKey> selectedKey;
    std::optional<DriveSummary> worstDrive() const override
    {
        std::optional<DriveSummary> worst;
        for (const auto& drive : list) {
            if (drive.tier == Pelloran::Tier::limited) continue;
            // Ranks by the numeric order of Tier. The strict comparison keeps the earlier drive on
            // a tie, and a list of nothing but limited drives gives no worst drive.
            if (!worst || static_cast<int>(drive.tier) > static_cast<int>(worst->tier)) worst = drive;
        }
        return worst;
    }
    std::optional<DriveSummary> internalDrive() const override
    {
        for (const auto& drive : list) {
            if (drive.kind == DriveSummary::Kind::internalSSD) return drive;
        }
        return std::nullopt;
    }
    std::optional<Arrival> arrival() const override { return arriving; }
    Pelloran::SystemStats system() const override { return stats; }
    std::uint64_t benchmarkBytes() const override { return bench; }
    Requests requests() const override { return counters; }
    std::optional<EjectState> ejectState(const DriveSummary& drive) const override
    {
        const auto found = ejectStates.find(drive.listKey());
        if (found == ejectStates.end()) return std::nullopt;
        return found->second;
    }
    bool ejectAvailable() const override { return ejects; }
    bool canMountAgain(const DriveSummary& drive) const override
    {
        const auto found = mountAgain_.find(drive.id);
        return found != mountAgain_.end() && found->second;
    }
    bool usbHandOverOffered(const DriveSummary&) const override { return usb; }
    void eject(const DriveSummary& drive) override { calls.push_back("eject " + drive.id); }
    void mountAgain(const DriveSummary& drive) override { calls.push_back("mount " + drive.id); }
    void startUSBRead(const DriveSummary& drive) override { calls.push_back("usb " + drive.id); }
    void refresh() override { calls.push_back("refresh"); }

    void announce() { emit changed(); }

private:
    // The selection and the counter are updated before the signal, so a directly connected slot
    // already reads the new state. Choosing the same drive twice logs, counts and signals twice.
    void choose(const std::string& id, std::optional<Pelloran::ListKey> key)
    {
        calls.push_back("select " + id);
        selectedID = id;
        selectedKey = std::move(key);
        ++counters.chosen;
        emit changed();
    }
};

// Drives of a laptop: its own SSD, a USB disk and two members of a mirror.
DriveSummary internalSSD();
DriveSummary usbDisk();
DriveSummary mirrorMember(const std::string& id, const std::string& name);
DriveSummary sdCard();
// A disk inside a Linux computer (virtio, SATA): the one it runs from when it holds "/".
DriveSummary linuxDisk(const std::string& bsdName, bool holdsRoot, Pelloran::Tier tier = Pelloran::Tier::limited);

} // namespace WindowTesting
