#pragma once

#include "Support/IsoDate.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace DriveKit {

// The calendar questions the writes history asks: where an hour and a day
// begin, and the same time some days away, in a time zone.
class Calendar {
public:
    virtual ~Calendar() = default;

    // The start of the hour that holds the date, or nothing when the calendar cannot tell.
    virtual std::optional<Support::Date> startOfHour(Support::Date date) const = 0;
    // The first moment of the calendar day that holds the date.
    virtual Support::Date startOfDay(Support::Date date) const = 0;
    // The same wall-clock time `days` days later (earlier when negative); a
    // time that the clocks skip that day becomes the next valid one. Nothing
    // when it cannot be computed.
    virtual std::optional<Support::Date> addingDays(Support::Date date, int days) const = 0;

    // The year of the date and the ordinal of its day in that year (1 for the
    // first day). Nothing when the calendar cannot tell.
    struct YearDay {
        int year = 0;
        int dayOfYear = 1;
        bool operator==(const YearDay&) const = default;
    };
    virtual std::optional<YearDay> yearAndDay(Support::Date) const { return std::nullopt; }
    // How many whole calendar days lie from one date to another (negative
    // when `to` is earlier): the day part of their difference. Nothing when
    // the calendar cannot tell.
    virtual std::optional<int> wholeDaysBetween(Support::Date, Support::Date) const { return std::nullopt; }
};

// The Gregorian calendar in a time zone of the ICU database. An hour begins
// at the local clock's full hour, or at the clock change when the clocks were
// set in the middle of it (a zone that moves by half an hour); a day begins at
// local midnight, or at the first moment after it when the clocks skip
// midnight. Safe to use from several threads.
class ZonedCalendar final : public Calendar {
public:
    // The calendar of a zone by its identifier ("Asia/Kolkata"); nothing for an unknown zone.
    static std::optional<ZonedCalendar> named(std::string_view zoneIdentifier);
    // The calendar of this computer's time zone (TZ, else /etc/localtime).
    static ZonedCalendar current();

    const std::string& zoneIdentifier() const;

    std::optional<Support::Date> startOfHour(Support::Date date) const override;
    Support::Date startOfDay(Support::Date date) const override;
    std::optional<Support::Date> addingDays(Support::Date date, int days) const override;
    std::optional<YearDay> yearAndDay(Support::Date date) const override;
    std::optional<int> wholeDaysBetween(Support::Date from, Support::Date to) const override;

private:
    struct Zone;
    explicit ZonedCalendar(std::shared_ptr<Zone> zone) : zone_(std::move(zone)) {}

    std::shared_ptr<Zone> zone_;
};

} // namespace DriveKit
