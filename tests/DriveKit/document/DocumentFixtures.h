/*
 * Supplies two ready-made health documents for tests, one with the optional members absent and one
 * with them present, so that both shapes can be written, read and compared. Both take their dates
 * from at(), which parses ISO text, so they don't change from run to run. PrintTo turns a document
 * into JSON text when googletest has to show one.
 */
#pragma once

#include "DriveKit/document/HealthDocument.h"
#include "Support/IsoDate.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace DocumentFixtures {

inline Support::Date at(const char* iso)
{
    const auto date = Support::parseIsoDate(iso);
    // A bad date fails the test without stopping it, and a default date is returned below, because
    // a fatal assertion can't be used in a function that returns a value.
    EXPECT_TRUE(date.has_value()) << iso;
    return date.value_or(Support::Date{});
}

// A document with every optional member absent.
inline DriveKit::HealthDocument minimal()
{
    using namespace DriveKit;
    HealthDocument document;
    document.generator = {"Pelloran", "1.0"};
    document.generatedAt = at("2026-03-01T09:30:00Z");
    document.drive = HealthDocument::DriveInfo::make("SD card", std::nullopt, "/dev/disk5", HealthDocument::DriveKind::sdCard,
                                                     false, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                     std::nullopt, std::nullopt, {});
    document.health.tier = HealthDocument::Tier::limited;
    document.health.title = "SD cards don't report health data.";
    // The title has a straight apostrophe and the line typographic ones (U+2019), so the text
    // holds both ASCII and multi-byte UTF-8.
    document.health.line = "SD cards don\u2019t report health data, so there\u2019s no health score.";
    document.smartStatus = SMARTStatus::notSupported;
    document.reading = {HealthDocument::Reading::Method::none, "The card in the Mac's built-in SD reader."};
    return document;
}

// A document with every optional member present.
inline DriveKit::HealthDocument full()
{
    using namespace DriveKit;
    HealthDocument document;
    document.generator = {"Pelloran", "1.0 (42)"};
    document.generatedAt = at("2026-03-01T09:30:00Z");
    document.checkedAt = at("2026-03-01T09:29:41Z");
    TransferMode mode;
    mode.current = "USB 10 Gb/s";
    mode.sataCurrent = "SATA 6 Gb/s";
    mode.sataSupported = "SATA 6 Gb/s";
    document.drive = HealthDocument::DriveInfo::make(
        "Samsung 870 EVO", std::string("Samsung SSD 870 EVO 1TB"), "/dev/disk4", HealthDocument::DriveKind::usb, false,
        1'000'204'886'016, std::string("SVT02B6Q"), std::string("USB 10 Gb/s"), 1000, mode,
        std::string("\u2022\u2022\u2022\u20225678"), true, {"Work", "Caf\u00E9"});
    document.health.tier = HealthDocument::Tier::watch;
    document.health.score = 88;
    document.health.title = "Worth watching.";
    document.health.line = "2 sectors have been remapped. Keep your backups current.";
    document.health.findings = {"2 sectors have been remapped."};
    document.health.forecast = HealthDocument::Forecast{1.13, 3.14, "medium", "1\u20133 years"};
    document.health.readOnly = false;
    // The values fill the figures by position, so their order must follow the struct's.
    // 18446744073709551615 is 2^64 - 1, the largest unsigned 64-bit value; a path through a signed
    // integer or a double would change it.
    document.figures = {12, 88, 18'446'744'073'709'551'615u, 8760, 41, 100, 2, 17};
    document.indicators = {{"Life left", "88%", HealthDocument::Indicator::Status::ok, 88},
                           {"Reallocated sectors", "2", HealthDocument::Indicator::Status::watch, std::nullopt}};
    document.smartStatus = SMARTStatus::verified;
    // The last member is set in the first run and absent in the second, so one list covers both
    // forms.
    document.selfTests = {{"short", "readFailure", true, 1200, 0x00ABCDEF}, {"extended", "passed", false, 1100, std::nullopt}};
    document.benchmark = HealthDocument::Benchmark::make(at("2026-02-27T18:05:12Z"), 3, 412.34, 398.05, 35.26, 61.04,
                                                         std::string("USB 10 Gb/s"), 1000, 4);
    HealthDocument::Scan scan;
    scan.date = at("2026-02-28T07:00:00Z");
    scan.mode = SurfaceScan::Mode::quick;
    scan.finished = false;
    scan.stopped = "The drive stopped answering.";
    // A scan stopped half way: 536,870,912 of 1,073,741,824 bytes, which agrees with finished
    // being false and a reason in stopped.
    scan.bytesRead = 536'870'912;
    scan.plannedBytes = 1'073'741'824;
    scan.seconds = 12.5;
    scan.averageMBps = 42.9;
    scan.slowReads = 3;
    scan.unreadableReads = 2;
    scan.unreadableBlocks = {1024, 18'446'744'073'709'551'615u};
    scan.blockSize = 512;
    document.surfaceScan = scan;
    document.reading = {HealthDocument::Reading::Method::ataSMARTHandOver, "ATA SMART over USB."};
    return document;
}

} // namespace DocumentFixtures

namespace DriveKit {
// Lets failed expectations print a document as its JSON text.
inline void PrintTo(const HealthDocument& document, std::ostream* out)
{
    // googletest finds PrintTo by argument-dependent lookup, so it must stay in HealthDocument's
    // own namespace. A document that can't be written prints its error between angle brackets.
    auto text = document.json();
    *out << (text.ok() ? text.value() : "<" + text.error().description + ">");
}
} // namespace DriveKit
