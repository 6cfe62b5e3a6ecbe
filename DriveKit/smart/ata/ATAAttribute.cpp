/*
 * Turns an ATA drive's raw attribute page, and the thresholds page if there is one, into a list of
 * attributes with English names. Thresholds are collected by id first, then joined to each data
 * row as it is read. Both pages share one slot layout, so the same offsets serve for both. Names
 * are looked up only on request and play no part in parsing.
 */
#include "DriveKit/smart/ata/ATAAttribute.h"

#include "DriveKit/smart/PageBytes.h"

#include <map>

namespace DriveKit {

namespace {

// Built once, on the first call. Names are not unique (171 and 181 share one), so identify an
// attribute by its id.
const std::map<std::uint8_t, std::string>& names()
{
    static const std::map<std::uint8_t, std::string> table{
        {1, "Read Error Rate"},
        {3, "Spin-Up Time"},
        {4, "Start/Stop Count"},
        {5, "Reallocated Sectors"},
        {7, "Seek Error Rate"},
        {9, "Power-On Hours"},
        {10, "Spin Retry Count"},
        {12, "Power Cycles"},
        {160, "Uncorrectable Sectors"},
        {161, "Valid Spare Blocks"},
        {163, "Initial Bad Blocks"},
        {164, "Total Erase Count"},
        {165, "Max Erase Count"},
        {166, "Min Erase Count"},
        {167, "Average Erase Count"},
        {168, "Max Erase Count (rated)"},
        {169, "Remaining Life"},
        {170, "Available Reserved Space"},
        {171, "Program Fail Count"},
        {172, "Erase Fail Count"},
        {173, "Wear Leveling"},
        {174, "Unexpected Power Loss"},
        {175, "Program Fail Count (chip)"},
        {176, "Erase Fail Count (chip)"},
        {177, "Wear Leveling Count"},
        {178, "Runtime Invalid Blocks"},
        {179, "Used Reserved Blocks"},
        {180, "Unused Reserved Blocks"},
        {181, "Program Fail Count"},
        {182, "Erase Fail Count"},
        {183, "Runtime Bad Blocks"},
        {184, "End-to-End Errors"},
        {187, "Reported Uncorrectable"},
        {188, "Command Timeouts"},
        {189, "High Fly Writes"},
        {190, "Airflow Temperature"},
        {191, "G-Sense Errors"},
        {192, "Power-Off Retracts"},
        {193, "Load Cycles"},
        {194, "Temperature"},
        {195, "ECC Recovered"},
        {196, "Reallocation Events"},
        {197, "Pending Sectors"},
        {198, "Offline Uncorrectable"},
        {199, "Interface CRC Errors"},
        {200, "Write Error Rate"},
        {202, "Percent Lifetime Remaining"},
        {231, "SSD Life Left"},
        {232, "Available Reserved Space"},
        {233, "Media Wearout Indicator"},
        {235, "Good Block Count"},
        {240, "Head Flying Hours"},
        {241, "Total Data Written"},
        {242, "Total Data Read"},
        {245, "TLC Data Written"},
    };
    return table;
}

// These must agree with tableBytes in the header: the last slot starts at 2 + 29 × 12 = 350 and
// ends at byte 361, the last of the 362 bytes.
constexpr std::size_t slotCount = 30;
constexpr std::size_t slotBytes = 12;
constexpr std::size_t firstSlot = 2;

} // namespace

std::vector<ATAAttribute> ATAAttribute::parse(std::span<const std::uint8_t> data,
                                              std::optional<std::span<const std::uint8_t>> thresholds)
{
    std::vector<ATAAttribute> attributes;
    if (data.size() < tableBytes) return attributes;

    // Matched by id, not by slot position, so the two pages may list attributes in different
    // orders. A missing or short thresholds page leaves the map empty; every threshold is then 0
    // and no attribute can be failing.
    std::map<std::uint8_t, std::uint8_t> thresholdOf;
    if (thresholds && thresholds->size() >= tableBytes) {
        const PageBytes page(thresholds->first(tableBytes));
        for (std::size_t n = 0; n < slotCount; ++n) {
            const std::size_t at = firstSlot + n * slotBytes;
            const std::uint8_t id = page.u8(at);
            if (id != 0) thresholdOf[id] = page.u8(at + 1); // a later slot replaces an earlier one
        }
    }

    const PageBytes page(data.first(tableBytes));
    for (std::size_t n = 0; n < slotCount; ++n) {
        const std::size_t at = firstSlot + n * slotBytes;
        ATAAttribute attribute;
        attribute.id = page.u8(at);
        // Skips the slot but goes on, since used slots may follow an empty one. An id that appears
        // twice gives two rows with the same threshold.
        if (attribute.id == 0) continue; // an empty slot
        attribute.flags = page.u16(at + 1);
        attribute.value = page.u8(at + 3);
        attribute.worst = page.u8(at + 4);
        // Six bytes, least significant first: 0x10 0x27 followed by four zeros gives 10000.
        attribute.raw = page.little(at + 5, 6);
        const auto found = thresholdOf.find(attribute.id);
        attribute.threshold = found == thresholdOf.end() ? 0 : found->second;
        attributes.push_back(attribute);
    }
    return attributes;
}

std::string ATAAttribute::name() const
{
    const auto& table = names();
    const auto found = table.find(id);
    if (found != table.end()) return found->second;
    return "Attribute " + std::to_string(id);
}

} // namespace DriveKit
