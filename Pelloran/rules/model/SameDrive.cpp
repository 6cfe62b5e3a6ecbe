#include "Pelloran/rules/model/SameDrive.h"

#include <algorithm>

namespace Pelloran {

SameDrive::Mark SameDrive::Mark::kept(const std::optional<std::string>& serial,
                                      const std::optional<std::string>& signature,
                                      const std::optional<std::string>& place, const std::string& key,
                                      const std::optional<std::string>& model)
{
    Mark mark;
    mark.serial = serial;
    mark.signature = signature;
    if (place) {
        mark.place = ListKey(*place);
    } else if (!serial && !signature) {
        mark.place = ListKey(key);
    }
    mark.model = model;
    return mark;
}

SameDrive::Mark SameDrive::Mark::keptByID(const std::string& id, const std::optional<ListKey>& row)
{
    Mark mark;
    mark.id = id;
    mark.place = row;
    return mark;
}

SameDrive::Mark SameDrive::Mark::of(const DriveSummary& drive)
{
    Mark mark;
    mark.serial = serialOf(drive);
    mark.signature = drive.usbSignature;
    mark.place = drive.listKey();
    mark.model = drive.model;
    return mark;
}

SameDrive::SameDrive(const std::vector<DriveSummary>& listed) : listed_(&listed)
{
    for (const auto& drive : listed) {
        if (auto serial = serialOf(drive)) serials_.emplace_back(drive.listKey(), std::move(*serial));
    }
}

std::optional<std::string> SameDrive::serialOf(const DriveSummary& drive)
{
    if (drive.id.empty() || drive.id == drive.bsdName) return std::nullopt;
    return drive.id;
}

std::string SameDrive::placeKey(const DriveSummary& drive) { return drive.knownKey() + " " + drive.listKey().text(); }

std::array<std::string, 3> SameDrive::namesOf(const DriveSummary& drive)
{
    return {drive.knownKey(), drive.id, placeKey(drive)};
}

bool SameDrive::answersTo(const DriveSummary& drive, std::string_view name)
{
    const auto names = namesOf(drive);
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool SameDrive::mayBe(const DriveSummary& kept, const DriveSummary& seen)
{
    if (kept.knownKey() != seen.knownKey() || !seen.mayHaveRecordedModel(kept.model)) return false;
    const auto keptSerial = serialOf(kept);
    const auto seenSerial = serialOf(seen);
    return !(keptSerial && seenSerial && *keptSerial != *seenSerial);
}

bool SameDrive::reportedElsewhere(const std::string& serial, const ListKey& row) const
{
    return std::any_of(serials_.begin(), serials_.end(),
                       [&](const auto& listed) { return listed.second == serial && listed.first != row; });
}

bool SameDrive::hasTwin(const DriveSummary& drive) const
{
    const auto serial = serialOf(drive);
    return serial && reportedElsewhere(*serial, drive.listKey());
}

bool SameDrive::owns(const DriveSummary& drive, const Mark& kept) const
{
    // A record that keeps only an id is read as what that id tells of the
    // drive listed under it: its serial when the drive reports one, and the
    // row, which is the id itself for a drive without a USB key.
    Mark resolved;
    if (kept.id) {
        if (*kept.id != drive.id) return false;
        resolved = kept;
        resolved.serial = serialOf(drive);
        if (!resolved.place && !drive.usbKey) resolved.place = ListKey(*kept.id);
    }
    const Mark& record = kept.id ? resolved : kept;
    const ListKey row = drive.listKey();
    const auto serial = serialOf(drive);
    if (record.serial && serial) {
        if (*record.serial != *serial) return false;
        // Identical drives whose enclosures report one serial: the row tells them apart.
        if (record.place && reportedElsewhere(*serial, row)) return *record.place == row;
        return true;
    }
    // One side knows no serial. A record whose serial another row reports is
    // that drive's: it is attached there.
    if (record.serial && reportedElsewhere(*record.serial, row)) return false;
    if (!record.place) return !record.signature && record.id && *record.id == drive.id;
    // A signature names an enclosure model and size, never a drive: only
    // with the place does it say anything, and the models must agree.
    if (*record.place != row) return false;
    if (record.signature && drive.usbSignature && *record.signature != *drive.usbSignature) return false;
    return !record.model || drive.mayHaveRecordedModel(*record.model);
}

std::string SameDrive::recordKey(const DriveSummary& drive) const
{
    if (auto serial = serialOf(drive); serial && !hasTwin(drive)) return std::move(*serial);
    return placeKey(drive);
}

std::string SameDrive::memoryKey(const DriveSummary& drive)
{
    const auto serial = serialOf(drive);
    if (!serial) return placeKey(drive);
    return drive.usbKey ? *serial + " " + *drive.usbKey : *serial;
}

std::optional<std::string_view> SameDrive::rowOfMemoryKey(std::string_view key)
{
    const auto space = key.rfind(' ');
    if (space == std::string_view::npos || space + 1 == key.size()) return std::nullopt;
    return key.substr(space + 1);
}

bool SameDrive::keptForSerial(std::string_view key, std::string_view serial)
{
    if (key == serial) return true;
    const auto row = rowOfMemoryKey(key);
    return row && key.substr(0, key.size() - row->size() - 1) == serial;
}

const DriveSummary* SameDrive::rowOf(const DriveSummary& earlier) const
{
    const Mark mark = Mark::of(earlier);
    for (const auto& drive : *listed_) {
        if (owns(drive, mark)) return &drive;
    }
    return nullptr;
}

} // namespace Pelloran
