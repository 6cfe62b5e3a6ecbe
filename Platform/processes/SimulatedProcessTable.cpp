/*
 * Turns a simulated machine's JSON section into a list of entries, answers the process questions
 * from it, and chooses between this table and the host's. Parsing is all or nothing: the first bad
 * entry refuses the whole section. The entries stay fixed after construction, so an answer changes
 * only with the clock, through a counter that has a rate. An entry marked unreadable answers those
 * questions just as an absent pid does.
 */
#include "Platform/processes/SimulatedProcessTable.h"

#include "Platform/processes/HostProcessTable.h"
#include "Support/JsonReader.h"
#include "Support/Numbers.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace Platform {

namespace {

Support::Result<SimulatedProcessTable::Entry, std::string> entryFromJson(const nlohmann::json& json, std::size_t index)
{
    const std::string where = "processes entry " + std::to_string(index);
    if (!json.is_object()) return Support::failure(where + " is not an object");
    Support::JsonReader reader(json, where);
    SimulatedProcessTable::Entry entry;
    const auto pid = reader.int64("pid");
    entry.readable = reader.optionalBoolean("readable").value_or(true);
    const auto started = reader.optionalDate("started");
    entry.path = reader.optionalString("path");
    entry.written = reader.optionalUInt64("written").value_or(0);
    entry.writtenPerSecond = reader.optionalUInt64("writtenPerSecond").value_or(0);
    // The fields are read first and checked together here, so no value read above, the pid
    // included, may be relied on before this point.
    if (!reader.ok()) return Support::failure(reader.error());
    // The pid is read as 64 bits so that one out of range is refused; a bare cast would turn
    // 4294967297 into 1. Zero, negative and repeated pids pass.
    if (pid < std::numeric_limits<std::int32_t>::min() || pid > std::numeric_limits<std::int32_t>::max()) {
        return Support::failure(where + ": \"pid\" is not a 32-bit process identifier");
    }
    entry.pid = static_cast<std::int32_t>(pid);
    if (started) {
        // Rounds down, not towards zero, so a time a fraction of a microsecond before 1970 becomes
        // -1 and is refused below instead of passing as 0.
        const auto micros = std::chrono::floor<std::chrono::microseconds>(started->time_since_epoch()).count();
        if (micros < 0) return Support::failure(where + ": \"started\" lies before 1970");
        entry.startMicroseconds = static_cast<std::uint64_t>(micros);
    }
    return entry;
}

} // namespace

Support::Result<std::shared_ptr<const SimulatedProcessTable>, std::string>
SimulatedProcessTable::fromSection(const nlohmann::json* section, const Support::Clock& clock)
{
    if (!section) return std::make_shared<const SimulatedProcessTable>(std::vector<Entry>{}, std::nullopt, clock);
    if (!section->is_object()) return Support::failure(std::string("the \"processes\" section is not an object"));
    Support::JsonReader reader(*section, "processes");
    const auto at = reader.optionalDate("at");
    const nlohmann::json& list = reader.value("list");
    if (!reader.ok()) return Support::failure(reader.error());
    if (!list.is_array()) return Support::failure(std::string("processes: \"list\" is not an array"));
    std::vector<Entry> entries;
    entries.reserve(list.size());
    for (std::size_t index = 0; index < list.size(); ++index) {
        auto entry = entryFromJson(list[index], index);
        if (!entry.ok()) return Support::failure(entry.error());
        // A rate has nothing to count from without "at": bytesWritten would leave the counter at
        // its first value.
        if (entry->writtenPerSecond > 0 && !at) {
            return Support::failure("processes entry " + std::to_string(index) +
                                    ": \"writtenPerSecond\" needs the section's \"at\" time");
        }
        entries.push_back(std::move(entry).value());
    }
    return std::make_shared<const SimulatedProcessTable>(std::move(entries), at, clock);
}

SimulatedProcessTable::SimulatedProcessTable(std::vector<Entry> entries, std::optional<Support::Date> at,
                                             const Support::Clock& clock)
    : entries_(std::move(entries)), at_(at), clock_(clock)
{
}

const SimulatedProcessTable::Entry* SimulatedProcessTable::find(std::int32_t pid) const
{
    // The first match wins: a pid listed twice appears twice in processIdentifiers, but both are
    // answered from the earlier entry.
    for (const auto& entry : entries_) {
        if (entry.pid == pid) return &entry;
    }
    return nullptr;
}

std::vector<std::int32_t> SimulatedProcessTable::processIdentifiers() const
{
    std::vector<std::int32_t> pids;
    pids.reserve(entries_.size());
    // Unreadable entries are listed too, so a caller meets pids whose other questions go
    // unanswered.
    for (const auto& entry : entries_) pids.push_back(entry.pid);
    return pids;
}

std::optional<std::uint64_t> SimulatedProcessTable::bytesWritten(std::int32_t pid) const
{
    const Entry* entry = find(pid);
    if (!entry || !entry->readable) return std::nullopt;
    std::uint64_t written = entry->written;
    // With written 1000 and a rate of 50, a clock 10 seconds after "at" gives 1500. A clock at or
    // before "at" gives 1000: without the test below, a negative difference would become a huge
    // unsigned number in the cast.
    if (entry->writtenPerSecond > 0 && at_) {
        const auto elapsed = Support::unixSeconds(clock_.now()) - Support::unixSeconds(*at_);
        if (elapsed > 0) {
            written = Support::Numbers::saturatingAdd(
                written, Support::Numbers::saturatingMultiply(entry->writtenPerSecond, static_cast<std::uint64_t>(elapsed)));
        }
    }
    return written;
}

std::optional<std::uint64_t> SimulatedProcessTable::startMicroseconds(std::int32_t pid) const
{
    const Entry* entry = find(pid);
    if (!entry || !entry->readable) return std::nullopt;
    return entry->startMicroseconds;
}

std::optional<std::string> SimulatedProcessTable::executablePath(std::int32_t pid) const
{
    const Entry* entry = find(pid);
    if (!entry || !entry->readable) return std::nullopt;
    return entry->path;
}

Support::Result<std::shared_ptr<const ProcessTable>, std::string>
processTableFor(const Machine& machine, const Support::Clock& clock, std::optional<std::filesystem::path> stateFile)
{
    // The pointer decides: a simulated machine never opens /proc, and its state file is ignored.
    // Either table's error is passed on unchanged.
    if (const SimulatedMachine* simulated = machine.simulatedMachine()) {
        auto table = SimulatedProcessTable::fromSection(simulated->section("processes"), clock);
        if (!table.ok()) return Support::failure(table.error());
        return std::shared_ptr<const ProcessTable>(table.value());
    }
    auto table = HostProcessTable::open("/proc", std::move(stateFile));
    if (!table.ok()) return Support::failure(table.error());
    return std::shared_ptr<const ProcessTable>(table.value());
}

} // namespace Platform
