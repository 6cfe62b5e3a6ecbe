#include "Platform/processes/OwnWriteCounters.h"

#include "Support/JsonReader.h"
#include "Support/Numbers.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace Platform {

const OwnWriteCounters::Known* OwnWriteCounters::find(const Identity& process) const
{
    const auto entry = known_.find(process.pid);
    if (entry == known_.end() || entry->second.startTicks != process.startTicks) return nullptr;
    return &entry->second;
}

std::vector<OwnWriteCounters::Identity> OwnWriteCounters::missing(const std::vector<Reading>& readings) const
{
    std::unordered_map<std::int32_t, std::uint64_t> read;
    read.reserve(readings.size());
    for (const auto& reading : readings) read.emplace(reading.process.pid, reading.process.startTicks);
    std::vector<Identity> result;
    for (const auto& [pid, known] : known_) {
        const auto entry = read.find(pid);
        if (entry == read.end() || entry->second != known.startTicks) result.push_back({pid, known.startTicks});
    }
    return result;
}

std::vector<OwnWriteCounters::Identity> OwnWriteCounters::childrenOf(const Identity& process) const
{
    std::vector<Identity> result;
    for (const auto& [pid, known] : known_) {
        if (known.parent == process && pid != process.pid) result.push_back({pid, known.startTicks});
    }
    return result;
}

std::vector<std::uint64_t> OwnWriteCounters::take(const std::vector<Reading>& readings, const std::vector<Identity>& ended)
{
    // What each parent's counter took in from the children found ended: their last totals.
    struct Reaped {
        std::uint64_t startTicks = 0;
        std::uint64_t bytes = 0;
    };
    std::unordered_map<std::int32_t, Reaped> reaped;
    for (const auto& child : ended) {
        const Known* known = find(child);
        if (!known) continue;
        if (known->parent.pid > 0 && find(known->parent)) {
            Reaped& entry = reaped[known->parent.pid];
            entry.startTicks = known->parent.startTicks;
            entry.bytes = Support::Numbers::saturatingAdd(entry.bytes, known->lastTotal);
        }
        known_.erase(child.pid);
    }

    std::vector<std::uint64_t> own;
    own.reserve(readings.size());
    for (const auto& reading : readings) {
        auto entry = known_.find(reading.process.pid);
        if (entry == known_.end() || entry->second.startTicks != reading.process.startTicks) {
            // First seen: its total may hold children reaped before; nothing tells them apart now.
            known_[reading.process.pid] = Known{reading.process.startTicks, {}, reading.total, reading.total};
            own.push_back(reading.total);
            continue;
        }
        Known& known = entry->second;
        const std::uint64_t grown = Support::Numbers::saturatingSubtract(reading.total, known.lastTotal);
        std::uint64_t children = 0;
        if (const auto taken = reaped.find(reading.process.pid);
            taken != reaped.end() && taken->second.startTicks == reading.process.startTicks) {
            children = taken->second.bytes;
        }
        known.own = Support::Numbers::saturatingAdd(known.own, grown - std::min(grown, children));
        known.lastTotal = reading.total;
        own.push_back(known.own);
    }

    // Parents are named after every reading is in, so a parent first seen in this reading is found too.
    for (const auto& reading : readings) {
        Known& known = known_[reading.process.pid];
        const auto parent = known_.find(reading.parentPid);
        known.parent = parent == known_.end() ? Identity{} : Identity{reading.parentPid, parent->second.startTicks};
    }
    return own;
}

namespace {

constexpr std::int64_t stateVersion = 1;

} // namespace

std::string OwnWriteCounters::save(std::string_view boot) const
{
    // In pid order, so the same knowledge always gives the same text.
    std::vector<std::int32_t> pids;
    pids.reserve(known_.size());
    for (const auto& entry : known_) pids.push_back(entry.first);
    std::sort(pids.begin(), pids.end());
    nlohmann::json processes = nlohmann::json::array();
    for (const std::int32_t pid : pids) {
        const Known& known = known_.at(pid);
        processes.push_back({{"pid", pid},
                             {"startTicks", known.startTicks},
                             {"parentPid", known.parent.pid},
                             {"parentStartTicks", known.parent.startTicks},
                             {"lastTotal", known.lastTotal},
                             {"own", known.own}});
    }
    const nlohmann::json state{{"version", stateVersion}, {"boot", std::string(boot)}, {"processes", std::move(processes)}};
    return state.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<OwnWriteCounters> OwnWriteCounters::restore(std::string_view text, std::string_view boot)
{
    const auto state = nlohmann::json::parse(text, nullptr, false);
    if (!state.is_object()) return std::nullopt;
    Support::JsonReader reader(state, "write counters");
    const auto version = reader.int64("version");
    const auto madeIn = reader.string("boot");
    const auto& processes = reader.value("processes");
    if (!reader.ok() || version != stateVersion || madeIn != boot || !processes.is_array()) return std::nullopt;

    OwnWriteCounters counters;
    counters.known_.reserve(processes.size());
    for (const auto& process : processes) {
        if (!process.is_object()) return std::nullopt;
        Support::JsonReader fields(process, "process");
        const auto pid = fields.integer("pid");
        Known known;
        known.startTicks = fields.uint64("startTicks");
        known.parent.pid = fields.integer("parentPid");
        known.parent.startTicks = fields.uint64("parentStartTicks");
        known.lastTotal = fields.uint64("lastTotal");
        known.own = fields.uint64("own");
        if (!fields.ok() || pid <= 0 || known.parent.pid < 0) return std::nullopt;
        if (!counters.known_.emplace(pid, known).second) return std::nullopt;
    }
    return counters;
}

} // namespace Platform
