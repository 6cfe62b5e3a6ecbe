#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/SameDrive.h"
#include "Pelloran/rules/model/Tier.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Pelloran {

// The alerts one refresh of the drive list calls for: drives whose tier got
// worse since they were last seen (not limited), drives that run hot, and
// volumes that are almost full; with the tier memory to keep for the next
// refresh. A pure function: it reads no setting and posts nothing.
struct AlertPlan {
    struct Worse {
        DriveSummary drive;
        Tier from = Tier::healthy;
        std::string key; // the drive's key in the memory and its notes' identity (SameDrive::memoryKey)
        bool operator==(const Worse&) const = default;
    };
    struct Hot {
        DriveSummary drive;
        std::int64_t celsius = 0;
        std::string key; // as Worse::key
        bool operator==(const Hot&) const = default;
    };
    struct LowSpace {
        std::string volume;
        std::int64_t free = 0;   // bytes
        std::int64_t percent = 0; // free share, truncated toward zero
        DriveSummary::Kind kind = DriveSummary::Kind::other;
        bool operator==(const LowSpace&) const = default;
    };
    using Alert = std::variant<Worse, Hot, LowSpace>;

    // A drive at this temperature or hotter runs hot, whatever its kind.
    static constexpr std::int64_t hotCelsius = 70;

    std::vector<Alert> alerts;
    // Each drive's key → tier word. A drive's key is its own whatever else
    // is listed (SameDrive::memoryKey): its serial, with its row where it has
    // a USB key (identical drives may report one serial); without a serial
    // (a BSD name passes from drive to drive), its known key and its row.
    std::map<std::string, std::string> lastTiers;

    // Per non-limited drive in order its worse alert then its hot alert; then
    // every low-space alert, drive by drive and volume by volume. A remembered
    // word that is no tier word counts as no memory; entries of drives absent
    // now, or limited now, stay as they were.
    static AlertPlan plan(const std::vector<DriveSummary>& drives, const std::map<std::string, std::string>& remembered,
                          std::int64_t lowSpacePercent);

    // Where the memory of each listed drive that is not under the drive's
    // own key yet moves (SameDrive::memoryOf, SameDrive::memoryKey): from a
    // key of an earlier form, or of another port the drive was in before.
    // `keys`: the memory's keys, ascending.
    static std::vector<std::pair<std::string, std::string>> memoryMoves(const std::vector<std::string>& keys,
                                                                        const std::vector<DriveSummary>& drives);
    // The memory with those moves made (an entry under the new key already stays).
    template <typename Value>
    static std::map<std::string, Value> moving(std::map<std::string, Value> memory,
                                               const std::vector<std::pair<std::string, std::string>>& moves)
    {
        for (const auto& [from, to] : moves) {
            auto found = memory.find(from);
            if (found == memory.end()) continue;
            auto value = std::move(found->second);
            memory.erase(found);
            memory.try_emplace(to, std::move(value));
        }
        return memory;
    }

    // A memory kept by drive id (before drives were kept under their key)
    // read as keyed by drive: each drive listed now takes what its id held,
    // unless its own key holds something already, and the id entries so
    // taken go. Entries of drives not listed now stay as they were (a
    // serial is read as its drive's when the drive is back: `memoryMoves`).
    // Two drives that reported one id both take it: it was the memory of
    // one of them.
    template <typename Value>
    static std::map<std::string, Value> keyedByDrive(std::map<std::string, Value> memory,
                                                     const std::vector<DriveSummary>& drives)
    {
        std::vector<std::string> taken;
        for (const auto& drive : drives) {
            const std::string key = SameDrive::memoryKey(drive);
            const auto byID = memory.find(drive.id);
            if (key == drive.id || byID == memory.end()) continue;
            memory.try_emplace(key, byID->second);
            taken.push_back(drive.id);
        }
        for (const auto& id : taken) memory.erase(id);
        return memory;
    }

    bool operator==(const AlertPlan&) const = default;
};

} // namespace Pelloran
