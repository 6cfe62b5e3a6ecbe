#include "Pelloran/rules/model/SharedFileScan.h"

#include "Pelloran/rules/model/SharedFileScanInternal.h"

#include <algorithm>

namespace Pelloran::SharedFileScan {

namespace scanning {

// The "version" key as Support::JsonFile::isNewerVersion reads it: a number
// above the version this program writes.
struct Version {
    bool newer = false;

    void read(JsonScan& scan, std::int64_t supported)
    {
        newer = false;
        if (scan.peek() != Kind::number) {
            scan.skipValue();
            return;
        }
        JsonScan::Number number;
        if (!scan.number(number)) return;
        switch (number.type) {
        case JsonScan::Number::Type::unsigned_:
            newer = number.unsignedValue > static_cast<std::uint64_t>(supported);
            break;
        case JsonScan::Number::Type::integer: newer = number.integer > supported; break;
        case JsonScan::Number::Type::floating: newer = number.floating > static_cast<double>(supported); break;
        }
    }
};

Got knownEntry(JsonScan& scan, KnownDrives::Entry& out, Keep keep)
{
    Got lastSeen = Got::none, drive = Got::none;
    return object(
        scan,
        [&](std::string_view key) {
            if (key == "lastSeen") {
                lastSeen = date(scan, out.lastSeen);
            } else if (key == "drive") {
                out.drive = DriveSummary{};
                drive = driveSummary(scan, out.drive, keep);
            } else {
                scan.skipValue();
            }
        },
        [&] { return required(lastSeen) && required(drive); });
}

} // namespace scanning

// Fewer bytes than any drive summary the application writes takes (its
// required keys alone take more), and a bound on the room made ahead.
constexpr std::size_t minimalSummaryBytes = 400;
constexpr std::size_t maxReservedDrives = 4096;

std::optional<SharedState> sharedState(std::string_view text, Keep keep)
{
    using namespace scanning;
    JsonScan scan(text);
    if (scan.peek() != Kind::object) return std::nullopt;
    SharedState state;
    Version version;
    Got gotDate = Got::none, gotDrives = Got::none, gotAway = Got::none;
    (void)scan.beginObject();
    bool first = true;
    std::string_view key;
    while (scan.member(first, key)) {
        if (key == "version") {
            version.read(scan, SharedState::formatVersion);
        } else if (key == "date") {
            gotDate = date(scan, state.date);
        } else if (key == "drives") {
            // Room for as many drives as the text could hold, so the list is
            // not moved as it grows: a summary is a large record, and room
            // that is never filled costs no memory until it is used.
            state.drives.reserve(std::min<std::size_t>(text.size() / minimalSummaryBytes, maxReservedDrives));
            gotDrives = list(scan, state.drives,
                             [keep](JsonScan& s, DriveSummary& drive) { return driveSummary(s, drive, keep); });
        } else if (key == "awayUSBKeys") {
            std::vector<std::string> away;
            gotAway = list(scan, away, [](JsonScan& s, std::string& item) { return scanning::text(s, item); });
            state.awayUSBKeys = std::set<std::string>(away.begin(), away.end());
        } else {
            scan.skipValue();
        }
    }
    if (!scan.finish() || version.newer || !required(gotDate) || !required(gotDrives) || !allowed(gotAway)) {
        return std::nullopt;
    }
    return state;
}

std::optional<std::map<std::string, KnownDrives::Entry>> knownDrives(std::string_view text, Keep keep,
                                                                     std::span<const std::string> leaveOut)
{
    using namespace scanning;
    JsonScan scan(text);
    if (scan.peek() != Kind::object) return std::nullopt;
    std::map<std::string, KnownDrives::Entry> entries;
    Version version;
    Got gotEntries = Got::none;
    (void)scan.beginObject();
    bool first = true;
    std::string_view key;
    while (scan.member(first, key)) {
        if (key == "version") {
            version.read(scan, KnownDrives::formatVersion);
        } else if (key == "entries") {
            entries.clear();
            gotEntries = Got::bad;
            if (!expect(scan, Kind::object, gotEntries)) continue;
            (void)scan.beginObject();
            bool firstEntry = true;
            std::string_view entryKey;
            while (scan.member(firstEntry, entryKey)) {
                if (std::find(leaveOut.begin(), leaveOut.end(), entryKey) != leaveOut.end()) {
                    scan.skipValue();
                    continue;
                }
                std::string name(entryKey);
                KnownDrives::Entry entry;
                // Of an entry given twice the last counts, whether it reads or not.
                if (knownEntry(scan, entry, keep) == Got::good) {
                    entries.insert_or_assign(std::move(name), std::move(entry));
                } else {
                    entries.erase(name);
                }
            }
            gotEntries = Got::good;
        } else {
            scan.skipValue();
        }
    }
    if (!scan.finish() || version.newer || !required(gotEntries)) return std::nullopt;
    return entries;
}

} // namespace Pelloran::SharedFileScan