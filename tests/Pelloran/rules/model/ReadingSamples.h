#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/Reading.h"
#include "Support/IsoDate.h"

#include <chrono>
#include <optional>
#include <string>

// Readings and drives the history tests build their sequences from.
namespace ReadingSamples {

using Pelloran::DriveSummary;
using Pelloran::Reading;
using Pelloran::Tier;

// Noon of 13 December 2026, UTC: the "now" of the history tests.
inline const Support::Date now = *Support::parseIsoDate("2026-12-13T12:00:00Z");

inline Support::Date daysAgo(double days)
{
    return now - std::chrono::duration_cast<Support::Date::duration>(std::chrono::duration<double>(days * 86400.0));
}

inline Support::Date secondsAgo(std::int64_t seconds) { return now - std::chrono::seconds{seconds}; }

// A reading of the drive "S4EWNX0R123456" at a date, with only the fields a case names.
struct R {
    Reading reading;

    explicit R(Support::Date date, std::string driveID = "S4EWNX0R123456")
    {
        reading.driveID = std::move(driveID);
        reading.date = date;
        reading.tier = "healthy";
    }
    R& spare(std::int64_t value) { return reading.spare = value, *this; }
    R& errors(std::uint64_t value) { return reading.dataErrors = value, *this; }
    R& logEntries(std::uint64_t value) { return reading.errorLogEntries = value, *this; }
    R& forecast(double years) { return reading.forecastYears = years, *this; }
    R& written(std::uint64_t bytes) { return reading.writtenBytes = bytes, *this; }
    R& lifeLeft(std::int64_t percent) { return reading.lifeLeft = percent, *this; }
    R& swap(std::uint64_t bytes, std::optional<Support::Date> boot) { return reading.swapOutBytes = bytes, reading.bootDate = boot, *this; }
    operator Reading() const { return reading; }
};

// A drive as the read pass gives it, healthy unless told otherwise.
inline DriveSummary drive(std::string id, DriveSummary::Kind kind, Tier tier = Tier::healthy)
{
    DriveSummary summary;
    summary.id = std::move(id);
    summary.bsdName = "disk4";
    summary.name = "Samsung T7";
    summary.model = "PSSD T7";
    summary.kind = kind;
    summary.tier = tier;
    summary.title = DriveSummary::pageTitle(tier, kind == DriveSummary::Kind::internalSSD, false);
    summary.capacityBytes = 1'000'204'886'016;
    return summary;
}

// A USB drive listed in the row `usbKey` (its port and size), with the
// enclosure's signature where it reports one.
inline DriveSummary usbDrive(std::string id, std::string usbKey, std::optional<std::string> signature)
{
    DriveSummary summary = drive(std::move(id), DriveSummary::Kind::usb);
    summary.bsdName = "disk6";
    summary.usbKey = std::move(usbKey);
    summary.usbSignature = std::move(signature);
    return summary;
}

} // namespace ReadingSamples
