#include "Platform/processes/OwnWriteCounters.h"

#include "Support/Numbers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>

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
    // Written straight into the text (a document tree of every process would
    // cost more than the reading it follows; this runs after every reading).
    // In pid order, so the same knowledge always gives the same text.
    std::vector<std::pair<std::int32_t, const Known*>> processes;
    processes.reserve(known_.size());
    for (const auto& [pid, known] : known_) processes.emplace_back(pid, &known);
    std::sort(processes.begin(), processes.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });

    std::string text = R"({"version":)" + std::to_string(stateVersion) + R"(,"boot":)" +
                       nlohmann::json(std::string(boot)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
                       R"(,"processes":[)";
    text.reserve(text.size() + processes.size() * 128 + 2);
    bool first = true;
    for (const auto& [pid, known] : processes) {
        if (!first) text.push_back(',');
        first = false;
        text.append(R"({"pid":)").append(std::to_string(pid));
        text.append(R"(,"startTicks":)").append(std::to_string(known->startTicks));
        text.append(R"(,"parentPid":)").append(std::to_string(known->parent.pid));
        text.append(R"(,"parentStartTicks":)").append(std::to_string(known->parent.startTicks));
        text.append(R"(,"lastTotal":)").append(std::to_string(known->lastTotal));
        text.append(R"(,"own":)").append(std::to_string(known->own));
        text.push_back('}');
    }
    text.append("]}");
    return text;
}

namespace {

// One process as the state holds it; every field is required.
struct StoredProcess {
    std::optional<std::uint64_t> pid;
    std::optional<std::uint64_t> startTicks;
    std::optional<std::uint64_t> parentPid;
    std::optional<std::uint64_t> parentStartTicks;
    std::optional<std::uint64_t> lastTotal;
    std::optional<std::uint64_t> own;

    std::optional<std::uint64_t>* field(std::string_view key)
    {
        if (key == "pid") return &pid;
        if (key == "startTicks") return &startTicks;
        if (key == "parentPid") return &parentPid;
        if (key == "parentStartTicks") return &parentStartTicks;
        if (key == "lastTotal") return &lastTotal;
        if (key == "own") return &own;
        return nullptr;
    }
};

// Reads the state as the parser meets it, without a document tree: the
// service reads it at every start, and a tree of every process would cost
// more than the reading that follows. Strict about the keys it knows (a
// value of another kind, a negative or fractional number fails the whole
// state) and deaf to the keys it does not, whatever their values hold.
class StateReader final : public nlohmann::json_sax<nlohmann::json> {
public:
    std::optional<std::uint64_t> version;
    std::optional<std::string> boot;
    bool hasProcesses = false;
    std::vector<StoredProcess> processes;

    bool null() override { return other(); }
    bool boolean(bool) override { return other(); }
    bool number_integer(number_integer_t) override { return other(); } // only negative numbers come here
    bool number_float(number_float_t, const string_t&) override { return other(); }
    bool binary(binary_t&) override { return other(); }
    bool number_unsigned(number_unsigned_t value) override
    {
        if (skipping_ > 0) return true;
        if (where_ == Where::top && key_ == "version") {
            version = value;
            return true;
        }
        if (where_ == Where::process) {
            if (auto* field = processes.back().field(key_)) *field = value;
            return true;
        }
        return other();
    }
    bool string(string_t& value) override
    {
        if (skipping_ > 0) return true;
        if (where_ == Where::top && key_ == "boot") {
            boot = std::move(value);
            return true;
        }
        return other();
    }
    bool key(string_t& name) override
    {
        if (skipping_ == 0) key_ = std::move(name);
        return true;
    }
    bool start_object(std::size_t) override
    {
        if (skipping_ > 0 || isUnknownValue()) return skip();
        if (where_ == Where::outside) where_ = Where::top;
        else if (where_ == Where::processes) {
            where_ = Where::process;
            processes.emplace_back();
        } else return false;
        return true;
    }
    bool end_object() override
    {
        if (skipping_ > 0) --skipping_;
        else where_ = where_ == Where::process ? Where::processes : Where::done;
        return true;
    }
    bool start_array(std::size_t) override
    {
        if (skipping_ > 0 || isUnknownValue()) return skip();
        if (where_ != Where::top || key_ != "processes" || hasProcesses) return false;
        hasProcesses = true;
        where_ = Where::processes;
        return true;
    }
    bool end_array() override
    {
        if (skipping_ > 0) --skipping_;
        else where_ = Where::top;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    enum class Where { outside, top, processes, process, done };

    // The value of a key this reader does not know, at a level where keys are read.
    bool isUnknownValue() const
    {
        if (where_ == Where::top) return key_ != "version" && key_ != "boot" && key_ != "processes";
        if (where_ == Where::process) return StoredProcess{}.field(key_) == nullptr;
        return false;
    }
    bool skip()
    {
        ++skipping_;
        return true;
    }
    // A scalar other than those read: fine as an unknown key's value, a fault anywhere else.
    bool other() const { return skipping_ > 0 || isUnknownValue(); }

    Where where_ = Where::outside;
    std::string key_;
    int skipping_ = 0; // depth inside a value that is not read
};

} // namespace

std::optional<OwnWriteCounters> OwnWriteCounters::restore(std::string_view text, std::string_view boot)
{
    StateReader state;
    if (!nlohmann::json::sax_parse(text.begin(), text.end(), &state)) return std::nullopt;
    if (state.version != static_cast<std::uint64_t>(stateVersion) || state.boot != boot || !state.hasProcesses) {
        return std::nullopt;
    }
    constexpr auto largestPid = static_cast<std::uint64_t>(INT32_MAX);
    OwnWriteCounters counters;
    counters.known_.reserve(state.processes.size());
    for (const auto& process : state.processes) {
        if (!process.pid || !process.startTicks || !process.parentPid || !process.parentStartTicks ||
            !process.lastTotal || !process.own) {
            return std::nullopt;
        }
        if (*process.pid == 0 || *process.pid > largestPid || *process.parentPid > largestPid) return std::nullopt;
        Known known;
        known.startTicks = *process.startTicks;
        known.parent = {static_cast<std::int32_t>(*process.parentPid), *process.parentStartTicks};
        known.lastTotal = *process.lastTotal;
        known.own = *process.own;
        if (!counters.known_.emplace(static_cast<std::int32_t>(*process.pid), known).second) return std::nullopt;
    }
    return counters;
}

} // namespace Platform
