#pragma once

#include "DriveKit/writes/Calendar.h"
#include "DriveKit/writes/WriteHistory.h"
#include "DriveKit/writes/WriteOwner.h"
#include "Support/IsoDate.h"
#include "Support/Locale.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Pelloran {

// Today's writes as a river: one stream per writer, each a row of 10-minute
// slots from the start of the day up to now. The eight biggest writers have
// streams of their own, the system one too when it ranks lower, and the rest
// fold into one "Other apps" stream. A value, built anew at every drawing.
struct WritesRiver {
    // The identity of a stream: a writer of its own, or "Other apps".
    struct Kind {
        std::optional<DriveKit::WriteOwner> owner; // none: the others

        static Kind of(DriveKit::WriteOwner owner) { return Kind{std::move(owner)}; }
        static Kind others() { return Kind{}; }
        bool isOthers() const { return !owner.has_value(); }
        bool isSystem() const { return owner && owner->kind() == DriveKit::WriteOwner::Kind::system; }

        bool operator==(const Kind&) const = default;
        auto operator<=>(const Kind&) const = default;
    };

    struct Stream {
        Kind kind;
        std::string name;
        std::vector<std::uint64_t> slots; // index 0: the slot that starts at `day`; the last is in progress
        std::uint64_t total = 0;           // bytes today
        double share = 0;                  // of the river's total, 0…1

        // The first of the busiest slots; none when the stream wrote nothing or has no slots.
        std::optional<std::size_t> peakSlot() const;

        bool operator==(const Stream&) const = default;
    };

    static constexpr std::size_t ownStreams = 8;
    static constexpr std::int64_t slotSeconds = 600;

    Support::Date day{}; // the start of today
    Support::Date now{};
    std::string timeZone; // every clock time of the river is shown in it
    std::vector<Stream> streams;
    std::uint64_t total = 0; // bytes today, the rest included

    bool operator==(const WritesRiver&) const = default;

    using Namer = std::function<std::string(const DriveKit::WriteOwner&)>;
    static WritesRiver make(const DriveKit::WriteHistory& history, Support::Date now,
                            const DriveKit::ZonedCalendar& calendar, const Namer& name);

    // More bytes first; equal bytes by the owner's key in plain byte order.
    static bool streamOrder(const std::pair<DriveKit::WriteOwner, std::uint64_t>& first,
                            const std::pair<DriveKit::WriteOwner, std::uint64_t>& second);

    // A share as a whole percent: "<1%" for a share below half a percent but above 0.
    static std::string shareText(double share, const Support::Locale& locale = Support::Locale::current());

    // The start of a slot.
    Support::Date slotStart(std::size_t slot) const { return day + std::chrono::seconds(slotSeconds * static_cast<std::int64_t>(slot)); }
    // A clock time in the river's zone, short style without the date ("14:30", "2:30 PM").
    std::string clockTime(Support::Date date, const Support::Locale& locale = Support::Locale::current()) const;
    // The hour alone in the river's zone, as the locale writes an hour ("15 h", "3 PM").
    std::string hourText(Support::Date date, const Support::Locale& locale = Support::Locale::current()) const;
};

// Names the writers: an application by the name the system shows for it
// (asked once per application for the life of the value), a tool by its file
// name, web pages and the system by their own words.
class WriteOwnerNames {
public:
    // The application's display name, when the system has one.
    using AppName = std::function<std::optional<std::string>(const std::string& applicationPath)>;

    explicit WriteOwnerNames(AppName appName = {}) : appName_(std::move(appName)) {}

    std::string operator()(const DriveKit::WriteOwner& owner);

    // A Mac's way: a bundle's last path component, with ".app" (any case) dropped.
    static std::string bundleName(const std::string& bundlePath);

private:
    AppName appName_;
    std::map<std::string, std::string> names_;
};

// A byte count as the writes pages write it (decimal units); a count above the
// largest signed 64-bit value is written as that value.
std::string writesByteText(std::uint64_t bytes, const Support::Locale& locale = Support::Locale::current());
// A rate in bytes per second: "–" below 1000 or when not a number; else the
// rounded rate in the byte-count style's rate units, its unit whole
// ("171 KB/s"; DriveKit::HealthText::bytesPerSecond).
std::string writesRateText(double bytesPerSecond, const Support::Locale& locale = Support::Locale::current());

} // namespace Pelloran
