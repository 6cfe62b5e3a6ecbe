#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Platform {

// Linux adds a child's whole write counter (its own bytes and those of the
// children it reaped in turn) to its parent's when the parent reaps it, so a
// shell or a build tool would be credited again with everything its children
// wrote. This keeps, from reading to reading, each process's last kernel
// total and parent, and takes a child that has ended off the growth of the
// parent it had when last seen, leaving the bytes the process wrote itself.
//
// What cannot be told apart stays with the parent: the bytes of a child that
// lived and ended between two readings (it was never seen), and what a child
// wrote after it was last seen. A child's end only cancels its parent's growth
// in the reading that finds it gone: when the parent did not grow by as much
// (the child was reaped elsewhere or by the system, unseen by this parent), the
// rest is dropped rather than kept to cancel the parent's own later writes. A
// counter given out never goes backwards. Not safe for concurrent use.
class OwnWriteCounters {
public:
    // A process across readings: a pid that comes back with another start is another process.
    struct Identity {
        std::int32_t pid = 0;
        std::uint64_t startTicks = 0;

        bool operator==(const Identity&) const = default;
    };

    struct Reading {
        Identity process;
        std::int32_t parentPid = 0;
        // The kernel's counter: the process's own bytes plus those of every child it reaped.
        std::uint64_t total = 0;
    };

    // The known processes that `readings` does not hold, by pid: each has
    // either ended or could not be read this time, which the caller tells.
    std::vector<Identity> missing(const std::vector<Reading>& readings) const;
    // The known processes whose parent, when last read, was `process`.
    std::vector<Identity> childrenOf(const Identity& process) const;

    // One reading of some processes, and the known processes found ended
    // since the last one; answers each read process's own bytes, in order.
    // Known processes in neither list keep what is known of them.
    std::vector<std::uint64_t> take(const std::vector<Reading>& readings, const std::vector<Identity>& ended);

    std::size_t knownCount() const { return known_.size(); }

    // What is known, as JSON text, so that a reader that starts again goes on
    // where this one stopped instead of taking every process's kernel total
    // afresh (which would count again every reaped child already taken off):
    //   {"version": 1, "boot": <the boot it was made in>, "processes": [{"pid",
    //    "startTicks", "parentPid", "parentStartTicks", "lastTotal", "own"}, …]}
    // Start times count from the boot, so the state holds only within one boot.
    std::string save(std::string_view boot) const;
    // The counters `save` wrote in the same boot; nothing for text that is not
    // such a state (any fault: a missing or mistyped key, a repeated pid, a
    // newer version) or that another boot made.
    static std::optional<OwnWriteCounters> restore(std::string_view text, std::string_view boot);

private:
    struct Known {
        std::uint64_t startTicks = 0;
        Identity parent; // pid 0: not known
        std::uint64_t lastTotal = 0;
        std::uint64_t own = 0;
    };
    const Known* find(const Identity& process) const;

    std::unordered_map<std::int32_t, Known> known_;
};

} // namespace Platform
