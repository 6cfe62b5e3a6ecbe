/*
 * Gives a disk's cumulative block counters from one of two sources behind the same interface. The
 * factory picks the source from the machine: a simulated one has its section parsed once, in the
 * constructor, and later lookups only search the resulting map. The host source keeps just a
 * folder name and reads the disk's files again on each call, so its numbers are current.
 */
#include "Platform/smart/BlockStatistics.h"

#include "Platform/DiskName.h"
#include "Platform/devicetree/SysfsValues.h"
#include "Support/JsonReader.h"
#include "Support/Logger.h"
#include "Support/Numbers.h"

#include <charconv>
#include <vector>

namespace Platform {

std::shared_ptr<const BlockStatistics> BlockStatistics::forMachine(const Machine& machine)
{
    if (const auto* simulated = machine.simulatedMachine()) return std::make_shared<SimulatedBlockStatistics>(*simulated);
    return std::make_shared<HostBlockStatistics>();
}

HostBlockStatistics::HostBlockStatistics(std::string sysBlockFolder) : folder_(std::move(sysBlockFolder)) {}

// Takes the first seven numbers and ignores what follows, so longer stat lines parse too. A token
// that is not a number, or one too large for 64 bits, fails the whole text. With 8 as the third
// field, bytesRead is 8 × 512 = 4096; a product too large for the type saturates instead of
// wrapping.
std::optional<BlockCounters> HostBlockStatistics::parseStat(std::string_view text)
{
    std::vector<std::uint64_t> fields;
    std::size_t i = 0;
    while (i < text.size() && fields.size() < 7) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
        if (i == text.size()) break;
        std::uint64_t value = 0;
        const auto parsed = std::from_chars(text.data() + i, text.data() + text.size(), value);
        if (parsed.ec != std::errc{}) return std::nullopt;
        fields.push_back(value);
        i = static_cast<std::size_t>(parsed.ptr - text.data());
    }
    // Fields: reads, reads merged, sectors read, read time, writes, writes merged, sectors written, …
    if (fields.size() < 7) return std::nullopt;
    BlockCounters counters;
    counters.bytesRead = Support::Numbers::saturatingMultiply(fields[2], std::uint64_t{512});
    counters.bytesWritten = Support::Numbers::saturatingMultiply(fields[6], std::uint64_t{512});
    return counters;
}

std::optional<std::uint64_t> HostBlockStatistics::parseErrorCount(std::string_view text)
{
    return SysfsValues::hexadecimal(text);
}

std::optional<BlockCounters> HostBlockStatistics::counters(std::string_view bsdName) const
{
    // The name becomes part of a path, so it is checked before any file is opened.
    if (!DiskName::isPlain(bsdName)) return std::nullopt;
    const std::string disk = folder_ + "/" + std::string(bsdName);
    const auto text = SysfsValues::readFile(disk + "/stat", 4096);
    if (!text) return std::nullopt;
    auto counters = parseStat(*text);
    if (!counters) return std::nullopt;
    // This file is optional: without it the byte counters are still returned and `errors` stays
    // absent, which differs from a count of 0.
    if (const auto errors = SysfsValues::readFile(disk + "/device/ioerr_cnt", 64)) {
        counters->errors = parseErrorCount(*errors);
    }
    return counters;
}

SimulatedBlockStatistics::SimulatedBlockStatistics(const SimulatedMachine& machine)
{
    const auto* section = machine.section("blockStatistics");
    // Without the section the map stays empty, and every disk is then unknown.
    if (!section || !section->is_object()) return;
    Support::Logger log{"smart"};
    for (const auto& [disk, entry] : section->items()) {
        if (!entry.is_object()) {
            log.error("simulated machine {}: blockStatistics.{} is not an object", machine.name(), disk);
            continue;
        }
        Support::JsonReader reader(entry, "blockStatistics." + disk);
        BlockCounters counters;
        counters.bytesRead = reader.optionalUInt64("bytesRead").value_or(0);
        counters.bytesWritten = reader.optionalUInt64("bytesWritten").value_or(0);
        counters.readErrors = reader.optionalUInt64("readErrors").value_or(0);
        counters.writeErrors = reader.optionalUInt64("writeErrors").value_or(0);
        counters.readRetries = reader.optionalUInt64("readRetries").value_or(0);
        counters.writeRetries = reader.optionalUInt64("writeRetries").value_or(0);
        // Checked once after all six reads: an entry with a bad value is logged and left out
        // whole, while the other disks are still loaded.
        if (!reader.ok()) {
            log.error("simulated machine {}: {}", machine.name(), reader.error());
            continue;
        }
        disks_.emplace(disk, counters);
    }
}

std::optional<BlockCounters> SimulatedBlockStatistics::counters(std::string_view bsdName) const
{
    const auto found = disks_.find(bsdName);
    if (found == disks_.end()) return std::nullopt;
    return found->second;
}

} // namespace Platform
