#include "DriveKit/writes/WriteLedger.h"

#include "Support/Numbers.h"

namespace DriveKit {

namespace {

using Support::Numbers::saturatingAdd;

// The date in whole microseconds since 1970, cut toward zero; dates before 1970 count as 0.
std::uint64_t microsecondsSince1970(Support::Date date)
{
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(date.time_since_epoch()).count();
    return micros < 0 ? 0 : static_cast<std::uint64_t>(micros);
}

// True when `later` lies more than `gap` after `earlier` (which it follows).
bool isMoreThanAfter(Support::Date later, Support::Date earlier, std::chrono::seconds gap)
{
    const auto difference = Support::Numbers::saturatingSubtract(later.time_since_epoch().count(),
                                                                 earlier.time_since_epoch().count());
    return difference > std::chrono::duration_cast<Support::Date::duration>(gap).count();
}

} // namespace

WriteLedger::WriteLedger(std::shared_ptr<const Platform::ProgramLocations> locations) : locations_(std::move(locations))
{
}

std::uint64_t WriteLedger::systemShare(std::uint64_t visibleSystem, std::uint64_t others,
                                       std::optional<std::uint64_t> drive)
{
    if (drive && *drive > others && *drive - others > visibleSystem) return *drive - others;
    return visibleSystem;
}

std::optional<WriteInterval> WriteLedger::take(const WriteSample& sample)
{
    if (!lastAt_ || sample.at <= *lastAt_ || isMoreThanAfter(sample.at, *lastAt_, maxGap)) {
        remember(sample);
        return std::nullopt;
    }
    const std::uint64_t previousTime = microsecondsSince1970(*lastAt_);

    WriteInterval interval{*lastAt_, sample.at, {}};
    for (const auto& process : sample.processes) {
        std::uint64_t delta = 0;
        const auto known = last_.find(process.pid);
        if (known != last_.end() && known->second.started == process.started) {
            if (process.written < known->second.written) continue; // the counter went backwards
            delta = process.written - known->second.written;
        } else {
            // New to the ledger, or its identifier was reused: only a process that
            // started since the previous sample wrote all of its counter in this interval.
            if (process.started == 0 || process.started < previousTime) continue;
            delta = process.written;
        }
        if (delta == 0) continue;
        auto& bytes = interval.byOwner[WriteOwner::ofProcess(process.path, process.user, *locations_)];
        bytes = saturatingAdd(bytes, delta);
    }

    std::uint64_t others = 0;
    std::uint64_t visibleSystem = 0;
    for (const auto& [owner, bytes] : interval.byOwner) {
        if (owner.kind() == WriteOwner::Kind::system) visibleSystem = bytes;
        else others = saturatingAdd(others, bytes);
    }
    std::uint64_t system = visibleSystem;
    if (lastDrive_ && sample.driveWritten && *sample.driveWritten >= *lastDrive_) {
        system = systemShare(visibleSystem, others, *sample.driveWritten - *lastDrive_);
    }
    if (system == 0) interval.byOwner.erase(WriteOwner::system());
    else interval.byOwner[WriteOwner::system()] = system;

    remember(sample);
    return interval;
}

void WriteLedger::remember(const WriteSample& sample)
{
    last_.clear();
    last_.reserve(sample.processes.size());
    for (const auto& process : sample.processes) last_.try_emplace(process.pid, process); // the first of a pair wins
    lastAt_ = sample.at;
    lastDrive_ = sample.driveWritten;
}

} // namespace DriveKit
