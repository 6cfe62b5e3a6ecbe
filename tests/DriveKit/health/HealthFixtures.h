/*
 * Shared helpers for the health tests: they load raw pages, build a minimal drive, and reduce
 * findings to the parts worth comparing. A test passes its findings through `summary` and compares
 * the result with a list of `Expected`, which `PrintTo` makes readable when they differ.
 */
#pragma once

#include "DriveKit/health/Finding.h"
#include "DriveKit/model/Drive.h"
#include "Platform/smart/HexPage.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace HealthFixtures {

// A raw page of fixtures/pages/.
inline std::vector<std::uint8_t> page(const std::string& name)
{
    auto loaded = Platform::HexPage::load(TestSupport::fixturePath("pages/" + name));
    EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? std::string() : loaded.error());
    // A failed load is recorded but does not stop the test, which goes on with an empty page.
    return loaded.ok() ? std::move(loaded).value() : std::vector<std::uint8_t>{};
}

inline DriveKit::Drive drive(std::string model, std::int64_t sizeBytes, std::optional<bool> isSolidState = std::nullopt)
{
    DriveKit::Drive drive;
    drive.bsdName = "disk4";
    drive.model = std::move(model);
    drive.sizeBytes = sizeBytes;
    drive.isSolidState = isSolidState;
    return drive;
}

// A finding as the tests compare it.
struct Expected {
    DriveKit::Verdict verdict;
    std::string message;
    std::optional<DriveKit::Finding::Signal> signal;

    bool operator==(const Expected&) const = default;
};

// Keeps the order of the findings, so comparing whole vectors also checks their order.
inline std::vector<Expected> summary(const std::vector<DriveKit::Finding>& findings)
{
    std::vector<Expected> result;
    for (const auto& finding : findings) result.push_back({finding.verdict, finding.message, finding.signal});
    return result;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `Expected`.
inline void PrintTo(const Expected& expected, std::ostream* out)
{
    *out << "{" << DriveKit::verdictRawValue(expected.verdict) << ", \"" << expected.message << "\", "
         << (expected.signal ? std::string(DriveKit::findingSignalRawValue(*expected.signal)) : std::string("none")) << "}";
}

} // namespace HealthFixtures
