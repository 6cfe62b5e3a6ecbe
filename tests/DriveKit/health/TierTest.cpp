/*
 * Pins the stored text of the health tiers and the drive kinds, in both directions, and the tier
 * each verdict leads to. Each test walks a table of values and then tries texts that must give no
 * value at all.
 */
#include "DriveKit/health/Tier.h"
#include "DriveKit/model/DriveKind.h"

#include <gtest/gtest.h>

using namespace DriveKit;

TEST(Tier, RawValuesAndVerdicts)
{
    // The names match row by row except in the last one, where Verdict::unknown leads to
    // Tier::limited. Each row needs a verdict, because the loop dereferences the optional without
    // checking it.
    const std::tuple<Tier, const char*, std::optional<Verdict>> tiers[] = {
        {Tier::healthy, "healthy", Verdict::healthy}, {Tier::watch, "watch", Verdict::watch},
        {Tier::warning, "warning", Verdict::warning}, {Tier::failing, "failing", Verdict::failing},
        {Tier::failed, "failed", Verdict::failed},    {Tier::limited, "limited", Verdict::unknown},
    };
    for (const auto& [tier, raw, verdict] : tiers) {
        EXPECT_EQ(tierRawValue(tier), raw);
        EXPECT_EQ(tierFromRawValue(raw), tier);
        EXPECT_EQ(tierOf(*verdict), tier) << raw;
    }
    // "unknown" names a verdict, not a tier. The other texts show that matching is exact, with no
    // folding of case and no trimming.
    for (const char* other : {"Healthy", "unknown", "", "limited "}) EXPECT_EQ(tierFromRawValue(other), std::nullopt);
}

TEST(DriveKind, RawValues)
{
    const std::pair<DriveKind, const char*> kinds[] = {
        {DriveKind::internalSSD, "internalSSD"}, {DriveKind::thunderbolt, "thunderbolt"}, {DriveKind::usb, "usb"},
        {DriveKind::sdCard, "sdCard"},           {DriveKind::other, "other"}};
    for (const auto& [kind, raw] : kinds) {
        EXPECT_EQ(driveKindRawValue(kind), raw);
        EXPECT_EQ(driveKindFromRawValue(raw), kind);
    }
    for (const char* other : {"internal", "USB", "sdcard", ""}) EXPECT_EQ(driveKindFromRawValue(other), std::nullopt);
}
