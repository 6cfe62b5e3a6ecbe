/*
 * Builds the cells of a drive's readout, each with a key, label, value, unit, foot and sometimes a
 * fraction for its lights. The kind and tier choose one of three cell sets, and the explanation
 * texts are added to the finished cells by key. The key also ties a cell to the drive's flags, so
 * both sides must agree on it. A figure the drive does not give keeps its cell and shows a dash,
 * which keeps the layout steady.
 */
#include "Pelloran/rules/healthdata/Readout.h"

#include "DriveKit/text/HealthText.h"
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/healthdata/ReadoutText.h"
#include "Support/Numbers.h"

#include <algorithm>
#include <cmath>

namespace Pelloran::Readout {

namespace {

using Kind = DriveSummary::Kind;

// Stands in for a value that is not known, so that it cannot be mistaken for a real 0.
const char* const absent = "\u2014";

std::string count(std::int64_t value) { return DriveKit::LocalFormat::count(value); }
std::string count(std::uint64_t value) { return DriveKit::LocalFormat::count(value); }

ReadoutText::ValueAndUnit byteCount(std::uint64_t bytes) { return ReadoutText::valueAndUnit(DriveKit::HealthText::bytes(bytes)); }

// Negative counts are shown as 0; the cast alone would make them huge.
ReadoutText::ValueAndUnit byteCount(std::int64_t bytes)
{
    return byteCount(static_cast<std::uint64_t>(std::max<std::int64_t>(bytes, 0)));
}

// A figure with a fixed unit: the unit stays when the figure is absent.
Cell figure(std::string key, std::string label, const std::optional<std::int64_t>& value, std::string unit,
            std::string foot, std::optional<double> leds = std::nullopt)
{
    return Cell{std::move(key), std::move(label), value ? count(*value) : absent, std::move(unit), std::move(foot),
                std::move(leds), std::nullopt};
}

// 85 percent becomes 0.85. Nothing is capped here, so 120 percent gives 1.2, and an absent
// percentage stays absent instead of becoming 0.
std::optional<double> fractionOf(const std::optional<std::int64_t>& percent)
{
    if (!percent) return std::nullopt;
    return static_cast<double>(*percent) / 100.0;
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: it would be found at every position and
// the loop would not end.
void replaceAll(std::string& text, std::string_view what, std::string_view with)
{
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

Cell capacityCell(const DriveSummary& drive, std::string foot)
{
    const auto capacity = byteCount(drive.capacityBytes);
    return Cell{"capacity", text("Capacity"), capacity.value, capacity.unit, std::move(foot), std::nullopt, std::nullopt};
}

// Gives six cells whatever is known: capacity, free space, file system, the two error counts and
// the health note.
std::vector<Cell> sdCardCells(const DriveSummary& drive)
{
    std::vector<Cell> out;
    out.push_back(capacityCell(drive, text("SD card")));

    // Starts as the unmounted case; value, unit and foot are replaced together once space figures
    // exist.
    Cell free{"free", text("Free"), absent, {}, text("not mounted"), std::nullopt, std::nullopt};
    if (drive.space) {
        const auto bytes = byteCount(drive.space->free);
        free.value = bytes.value;
        free.unit = bytes.unit;
        free.foot = freeNote(*drive.space);
    }
    out.push_back(std::move(free));

    Cell fileSystem{"fs", text("File system"), absent, {}, {}, std::nullopt, std::nullopt};
    // Only the first volume is described, by its kind and name; further volumes on the card do not
    // appear in this cell.
    if (!drive.volumes.empty()) {
        fileSystem.value = drive.volumes.front().kindLabel();
        replaceAll(fileSystem.value, "MS-DOS (FAT)", "FAT32");
        fileSystem.foot = drive.volumes.front().name;
    }
    out.push_back(std::move(fileSystem));

    for (auto& cell : errorCells(drive.healthLog, text("since inserted"))) out.push_back(std::move(cell));
    out.push_back({"health", text("Health data"), absent, {}, text("not available on SD cards"), std::nullopt, std::nullopt});
    return out;
}

std::vector<Cell> limitedCells(const DriveSummary& drive, const Facts& facts)
{
    std::vector<Cell> out;
    out.push_back(capacityCell(drive, ReadoutText::kindWord(drive)));

    Cell link{"link", text("Link"), absent, {}, text("negotiated"), std::nullopt, std::nullopt};
    if (drive.link) {
        link.value = *drive.link;
        // Drops the prefix from the value, so "USB 10 Gb/s" would read "10 Gb/s".
        replaceAll(link.value, "USB ", "");
    }
    out.push_back(std::move(link));
    out.push_back(figure("ceiling", text("Speed ceiling"), drive.ceilingMBps, DriveKit::HealthText::speedUnit(), text("for this link")));

    for (auto& cell : errorCells(drive.healthLog, text("since connected"))) out.push_back(std::move(cell));
    out.push_back({"health", text("Health data"), absent, {},
                   healthDataNote(drive.kind, drive.usbNVMeBridge.value_or(false), facts.usbAccessAvailable,
                                  facts.systemHasUSBHandOver),
                   std::nullopt, std::nullopt});
    return out;
}

std::vector<Cell> healthCells(const DriveSummary& drive, const Facts& facts)
{
    std::vector<Cell> out;
    // An internal SSD counts life used upwards, other drives count life left downwards. The keys
    // differ too, and flaggedKeys has to bridge that difference.
    if (drive.kind == Kind::internalSSD) {
        out.push_back(figure("life", text("Life used"), drive.lifeUsed, "%", text("of rated endurance"), fractionOf(drive.lifeUsed)));
    } else {
        out.push_back(figure("lifeLeft", text("Life left"), drive.lifeLeft, "%", text("of rated endurance"), fractionOf(drive.lifeLeft)));
    }

    Cell written{"written", text("Data written"), absent, {}, {}, std::nullopt, std::nullopt};
    if (drive.dataWrittenBytes) {
        // Counts past the largest signed 64-bit number are shown as that number.
        const auto bytes = byteCount(Support::Numbers::clampToInt64(*drive.dataWrittenBytes));
        written.value = bytes.value;
        written.unit = bytes.unit;
    }
    written.foot = DriveSummary::writtenCapacityText(drive.dataWrittenBytes, drive.capacityBytes).value_or(text("lifetime"));
    out.push_back(std::move(written));

    // The callback may be unset, and calling an empty std::function throws, so it is tested first.
    // Without a callback or a recorded maximum the foot reads "now".
    const std::optional<std::int64_t> hottest = facts.recentMax ? facts.recentMax() : std::nullopt;
    std::optional<double> heat;
    // Places 20 °C at 0 and 85 °C at 1: 46 °C gives 26 / 65 = 0.4. Colder drives give a negative
    // number and hotter ones more than 1; litSegments turns these into none and all.
    if (drive.temperatureC) heat = (static_cast<double>(*drive.temperatureC) - 20.0) / 65.0;
    out.push_back(figure("temp", text("Temperature"), drive.temperatureC, "\u00B0C", hottest ? maxNote(*hottest) : text("now"), heat));

    Cell hours{"hours", text("Power-on time"), absent, text("unit.hours"), ReadoutText::hoursNote(drive.powerOnHours),
               std::nullopt, std::nullopt};
    if (drive.powerOnHours) hours.value = count(*drive.powerOnHours);
    out.push_back(std::move(hours));

    const auto errors = ReadoutText::dataErrors(drive.dataErrors);
    out.push_back({"errors", text("Data errors"), errors.value, {}, errors.note, std::nullopt, std::nullopt});

    // The drive's own threshold goes into the note, while the fraction shows the spare alone.
    out.push_back(figure("spare", text("Spare capacity"), drive.spare, "%",
                         ReadoutText::spareNote(drive.spare, spareThreshold(drive)), fractionOf(drive.spare)));
    return out;
}

} // namespace

std::vector<Cell> plainCells(const DriveSummary& drive, const Facts& facts)
{
    // The kind is tested before the tier, so an SD card gets its own cells even when its tier is
    // limited.
    if (drive.kind == Kind::sdCard) return sdCardCells(drive);
    if (drive.tier == Tier::limited) return limitedCells(drive, facts);
    return healthCells(drive, facts);
}

std::vector<Cell> cells(const DriveSummary& drive, const Facts& facts)
{
    auto out = plainCells(drive, facts);
    const auto threshold = spareThreshold(drive);
    // Filled in one pass after the set is built, so the three builders need not know the
    // explanations. The threshold is the same for all cells and is read from the log once.
    for (auto& cell : out) cell.info = ReadoutText::info(cell.key, threshold);
    return out;
}

// A count missing from the log shows the dash, not 0. The foot is the caller's, since the period
// counted differs: since inserted for a card, since connected for a limited drive.
std::vector<Cell> errorCells(const std::vector<DriveSummary::Field>& log, const std::string& foot)
{
    const auto cell = [&](const char* key, std::string label, InsightRow row) {
        return Cell{key, std::move(label), ReadoutText::count(row, log).value_or(absent), {}, foot, std::nullopt, std::nullopt};
    };
    return {cell("readErrors", text("Read errors"), InsightRow::readErrors),
            cell("writeErrors", text("Write errors"), InsightRow::writeErrors)};
}

// The first reason that applies wins. A bridge is named before the hand-over is considered, so
// such a drive does not read "not read yet" even where the hand-over is available.
std::string healthDataNote(DriveSummary::Kind kind, bool nvmeBridge, bool handOver, bool systemHasHandOver)
{
    if (kind != Kind::usb) return text("not reported by macOS");
    if (nvmeBridge) return text("not through an NVMe bridge");
    if (handOver) return text("not read yet");
    if (systemHasHandOver) return text("not available");
    return text("needs macOS 27");
}

std::set<std::string> flaggedKeys(const DriveSummary& drive)
{
    auto flagged = drive.flags();
    // The drive flags "life", but outside internal SSDs the cell's key is "lifeLeft"; without this
    // the flag would match no cell. "life" itself stays in the set.
    if (flagged.contains("life") && drive.kind != Kind::internalSSD) flagged.insert("lifeLeft");
    return flagged;
}

std::pair<std::vector<Cell>, std::vector<Cell>> rows(const std::vector<Cell>& all)
{
    // Six cells split 3 and 3. With three or fewer the second row is empty, and the minimum keeps
    // the iterator within the vector.
    const auto split = all.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(all.size(), 3));
    return {std::vector<Cell>(all.begin(), split), std::vector<Cell>(split, all.end())};
}

std::string freeNote(const FreeSpace& space)
{
    std::int64_t percent = 0;
    if (space.total >= 1) {
        const double share = static_cast<double>(space.free) / static_cast<double>(space.total) * 100.0;
        // 250 free of 1000 gives 25. A total below 1 or a share that does not fit the integer
        // leaves 0.
        percent = Support::Numbers::checkedInt64(Support::Numbers::roundHalfAwayFromZero(share)).value_or(0);
    }
    return formatted("%@ free", {DriveKit::LocalFormat::percent(percent)});
}

std::string maxNote(std::int64_t celsius) { return formatted("30-day max %@", {DriveKit::LocalFormat::celsius(celsius)}); }

// Read from the health log's text; none when the log has no such row.
std::optional<std::int64_t> spareThreshold(const DriveSummary& drive)
{
    const auto* row = DriveSummary::Field::first("Available spare threshold", drive.healthLog);
    if (!row) return std::nullopt;
    return ReadoutText::number(row->value);
}

int litSegments(double fraction)
{
    if (!(fraction > 0)) return 0; // also not a number
    // Capping at 1 keeps an overfull value at all segments. Rounding to the nearest means a share
    // below half a segment lights none.
    const double lit = Support::Numbers::roundHalfAwayFromZero(std::min(fraction, 1.0) * ledSegments);
    return static_cast<int>(std::clamp(lit, 0.0, static_cast<double>(ledSegments)));
}

} // namespace Pelloran::Readout
