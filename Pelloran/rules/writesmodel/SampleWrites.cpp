#include "Pelloran/rules/writesmodel/SampleWrites.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <string_view>

namespace Pelloran::SampleWrites {

namespace {

// One writer of the sample: its owner key on a Mac and on Linux, the name a
// Linux desktop gives its application, and how much it writes in a busy
// 10-minute slot, in megabytes, from which hour to which.
struct Writer {
    std::string_view macKey;
    std::string_view linuxKey;
    std::string_view linuxName;
    std::uint64_t megabytesPerSlot;
    int fromMinute; // minutes after midnight
    int toMinute;
};

constexpr std::array<Writer, 11> writers{{
    {"system", "system", "", 55, 0, 24 * 60},
    {"app:/Applications/Xcode.app", "app:/usr/share/code", "Visual Studio Code", 160, 8 * 60, 24 * 60},
    {"tool:/opt/homebrew/bin/node", "tool:/usr/bin/node", "", 90, 8 * 60 + 10, 24 * 60},
    {"app:/System/Applications/Photos.app", "app:/usr/bin/shotwell", "Shotwell", 280, 8 * 60 + 20, 9 * 60},
    {"app:/Applications/Safari.app", "app:/usr/lib/firefox", "Firefox", 55, 8 * 60, 24 * 60},
    {"web", "web", "", 40, 8 * 60, 24 * 60},
    {"app:/Applications/Slack.app", "app:/snap/slack", "Slack", 25, 8 * 60, 24 * 60},
    {"app:/System/Applications/Mail.app", "app:/usr/bin/thunderbird", "Thunderbird", 15, 7 * 60, 24 * 60},
    {"app:/Applications/Spotify.app", "app:/snap/spotify", "Spotify", 9, 8 * 60 + 30, 24 * 60},
    {"tool:/usr/bin/git", "tool:/usr/bin/git", "", 6, 8 * 60 + 10, 24 * 60},
    {"app:/System/Applications/Notes.app", "app:/usr/bin/gnome-text-editor", "Text Editor", 3, 9 * 60, 24 * 60},
}};

constexpr std::uint64_t megabyte = 1'000'000;
constexpr std::int64_t slotSeconds = DriveKit::WriteHistory::slotLength.count();

// A steady wobble of 55 % to 145 % from slot to slot, different for each writer.
std::uint64_t wobbled(std::uint64_t bytes, std::size_t writer, std::int64_t slot)
{
    const auto mixed = static_cast<std::uint64_t>(slot) * 2654435761u + writer * 40503u;
    const std::uint64_t percent = 55 + (mixed >> 7) % 91;
    return bytes * percent / 100;
}

// What a writer writes in a whole slot that starts `minute` minutes after midnight.
std::uint64_t slotBytes(std::size_t index, std::int64_t slot, std::int64_t minute)
{
    const Writer& writer = writers[index];
    if (minute < writer.fromMinute || minute >= writer.toMinute) return 0;
    std::uint64_t bytes = writer.megabytesPerSlot * megabyte;
    // The system writes more while the computer is in use.
    if (index == 0 && minute >= 8 * 60) bytes = bytes * 3 / 2;
    return wobbled(bytes, index, slot);
}

} // namespace

Writes today(Support::Date now, const DriveKit::Calendar& calendar, bool linuxPrograms)
{
    using std::chrono::seconds;
    const Support::Date day = calendar.startOfDay(now);
    const std::int64_t elapsed = std::chrono::duration_cast<seconds>(now - day).count();
    Writes writes;
    if (elapsed <= 0) return writes;
    std::vector<DriveKit::WriteHistory::Bucket> slots;
    DriveKit::WriteInterval latest;
    latest.start = now - seconds(30);
    latest.end = now;
    for (std::int64_t slot = 0; slot * slotSeconds < elapsed; ++slot) {
        const std::int64_t start = slot * slotSeconds;
        // The slot in progress holds what was written up to now.
        const std::int64_t shown = std::min(slotSeconds, elapsed - start);
        const bool current = start + slotSeconds >= elapsed;
        DriveKit::WriteHistory::Bucket bucket{day + seconds(start), {}};
        for (std::size_t index = 0; index < writers.size(); ++index) {
            const std::uint64_t whole = slotBytes(index, slot, start / 60);
            if (whole == 0) continue;
            const std::string key(linuxPrograms ? writers[index].linuxKey : writers[index].macKey);
            bucket.bytes[key] = whole * static_cast<std::uint64_t>(shown) / static_cast<std::uint64_t>(slotSeconds);
            if (!current) continue;
            if (const auto owner = DriveKit::WriteOwner::fromKey(key)) {
                latest.byOwner[*owner] = whole * 30 / static_cast<std::uint64_t>(slotSeconds);
            }
        }
        if (!bucket.bytes.empty()) slots.push_back(std::move(bucket));
    }
    writes.history = DriveKit::WriteHistory(std::move(slots), {});
    if (!latest.byOwner.empty()) writes.latest = std::move(latest);
    return writes;
}

std::optional<std::string> applicationName(const std::string& applicationPath)
{
    for (const Writer& writer : writers) {
        if (writer.linuxName.empty() || writer.linuxKey.substr(4) != applicationPath) continue;
        return std::string(writer.linuxName);
    }
    return std::nullopt;
}

} // namespace Pelloran::SampleWrites
