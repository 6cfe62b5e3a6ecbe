/*
 * Builds fixed drives and a fixed moment for the widget tests. drive() fills the common fields,
 * and the internal, USB and RAID helpers call it and then change what sets their kind apart. Each
 * returns its own copy, which a test may alter freely.
 */
#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Support/IsoDate.h"

#include <chrono>
#include <optional>
#include <string>

// Small drives for the widget's tests: each test sets what it looks at.
namespace WidgetDrives {

using Pelloran::DriveSummary;
using Pelloran::Tier;
using Kind = DriveSummary::Kind;

// The BSD name differs from the id on purpose, so a test can tell which of them was used. Mount
// point, space and volumes stay unset.
inline DriveSummary drive(const std::string& id, Kind kind = Kind::thunderbolt, Tier tier = Tier::healthy,
                          std::optional<std::int64_t> lifeLeft = std::nullopt)
{
    DriveSummary summary;
    summary.id = id;
    summary.bsdName = "disk-" + id;
    summary.name = id;
    summary.model = "Model " + id;
    summary.kind = kind;
    summary.tier = tier;
    summary.lifeLeft = lifeLeft;
    summary.capacityBytes = 1'000'000'000'000;
    // A limited drive is one without enough data, so it has no score.
    if (tier != Tier::limited) summary.score = 90;
    return summary;
}

inline DriveSummary internalSSD(Tier tier = Tier::healthy)
{
    DriveSummary summary = drive("internal", Kind::internalSSD, tier, 98);
    summary.name = "Internal SSD";
    return summary;
}

inline DriveSummary usbDrive(const std::string& id, const std::string& signature, Tier tier = Tier::limited)
{
    DriveSummary summary = drive(id, Kind::usb, tier);
    summary.bsdName = id; // the id is its BSD name: the known key is the USB signature
    summary.usbSignature = signature;
    // The capacity is fixed, so two of these drives share one key unless the test sets its own.
    summary.usbKey = "0x14100000-" + std::to_string(summary.capacityBytes);
    summary.link = "USB 5 Gb/s";
    return summary;
}

inline DriveSummary raidMember(const std::string& id, const std::string& set, Tier tier,
                               std::optional<std::int64_t> lifeLeft = std::nullopt, std::string status = "Online",
                               std::int64_t memberCount = 2)
{
    DriveSummary summary = drive(id, Kind::thunderbolt, tier, lifeLeft);
    summary.isRAIDMember = true;
    DriveKit::RAIDInfo raid;
    raid.setName = set;
    // The level is a mirror whatever the set is called. memberCount is what the set reports, not
    // how many members a test builds.
    raid.level = "Mirror";
    raid.status = std::move(status);
    raid.memberCount = memberCount;
    summary.raid = raid;
    return summary;
}

// A fixed moment, 2026-03-10 12:00:00 UTC; the tests count days in UTC.
inline Support::Date noon() { return Support::dateFromUnixSeconds(1'773'144'000); }

} // namespace WidgetDrives
