/*
 * Tests the three built-in sample summaries: an internal SSD, a Thunderbolt drive and a USB drive,
 * in that order, which the tests index by position. samples() keeps its texts when the locale
 * changes, madeSamples() writes them in the locale in force, and previewSamples() adds forecasts
 * and free space. Scoped objects set the wording and the locale, and they have to be in place
 * before the samples are fetched.
 */
#include "Pelloran/rules/model/DriveSummary.h"

#include "DriveKit/model/LinkInfo.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace Pelloran;

namespace {

std::string rowValue(const std::vector<DriveSummaryField>& rows, const std::string& key)
{
    const auto* row = DriveSummaryField::first(key, rows);
    return row ? row->value : std::string("<none>");
}

} // namespace

TEST(SampleDrives, TheThreeSamples)
{
    const auto& samples = DriveSummary::samples();
    ASSERT_EQ(samples.size(), 3u);
    const auto& internal = samples[0];
    const auto& thunderbolt = samples[1];
    const auto& usb = samples[2];

    EXPECT_EQ(internal.id, "internal");
    EXPECT_EQ(internal.name, "Macintosh HD");
    EXPECT_EQ(internal.kind, DriveSummary::Kind::internalSSD);
    EXPECT_EQ(internal.title, "Your SSD is healthy.");
    EXPECT_EQ(internal.line, "It has 91% of its rated life left. Nothing to do.");
    EXPECT_EQ(internal.readSource, "NVMe SMART, read live from the internal SSD.");
    // Only the last of the five members is set. With no link figures to write, the "Transfer mode"
    // row is expected to say "Built into Apple silicon" instead.
    EXPECT_EQ(internal.transferMode, (DriveKit::TransferMode{std::nullopt, std::nullopt, std::nullopt, std::nullopt, true}));
    EXPECT_EQ(rowValue(internal.insight.general, "S.M.A.R.T. status"), "Verified");
    EXPECT_EQ(rowValue(internal.insight.general, "Volumes"), "Macintosh HD, Macintosh HD - Data");
    EXPECT_EQ(rowValue(internal.insight.general, "Interface"), "NVMe, internal");
    EXPECT_EQ(rowValue(internal.insight.general, "Serial"), "0F1E2D3C4B5A6978");
    EXPECT_EQ(rowValue(internal.insight.general, "Power cycles"), "1,204");
    EXPECT_EQ(rowValue(internal.insight.general, "Transfer mode"), "Built into Apple silicon");
    EXPECT_TRUE(internal.insight.indicators.empty());
    // The health log comes from the synthetic log through the real parsing.
    const auto* threshold = DriveSummaryField::first("Available spare threshold", internal.healthLog);
    ASSERT_NE(threshold, nullptr);
    EXPECT_EQ(threshold->value, "99%");
    EXPECT_EQ(threshold->note, "Below this is critical (unless it's 90% or more)");
    // The health log writes this number without grouping, while the general rows group theirs, as
    // in the 1,204 power cycles above.
    EXPECT_EQ(rowValue(internal.healthLog, "Power-on hours"), "5671");
    EXPECT_EQ(rowValue(internal.healthLog, "Temperature"), "36\u00A0\u00B0C");

    EXPECT_EQ(thunderbolt.name, "WD Blue SN5000");
    EXPECT_EQ(thunderbolt.title, "This drive is healthy.");
    EXPECT_EQ(thunderbolt.line, "It has 100% of its rated life left. Nothing to do.");
    EXPECT_TRUE(thunderbolt.isRAIDMember);
    // U+2066 and U+2069 are Unicode isolate marks that keep the figure left to right inside
    // right-to-left text, and U+00A0 keeps it on one line. All three belong to the expected
    // string.
    EXPECT_EQ(thunderbolt.linkNote, "Supports \u2066" "4.0\u00A0\u00D74\u2069");
    EXPECT_EQ(rowValue(thunderbolt.insight.general, "Interface"), "NVMe over Thunderbolt");
    EXPECT_EQ(rowValue(thunderbolt.healthLog, "Unsafe shutdowns"), "3");

    EXPECT_EQ(usb.name, "Samsung 870 QVO");
    EXPECT_EQ(usb.tier, Tier::limited);
    EXPECT_EQ(usb.title, "Limited health info for this drive.");
    EXPECT_EQ(usb.line, "Check health reads it over USB: Pelloran borrows the drive for a few seconds. Pelloran still "
                        "tracks its read and write errors.");
    EXPECT_EQ(usb.readSource, "USB through its ASMedia ASM235CM bridge.");
    EXPECT_EQ(rowValue(usb.insight.general, "S.M.A.R.T. status"), "Not supported");
    EXPECT_EQ(rowValue(usb.insight.general, "Interface"), "USB (ASMedia bridge)");
    ASSERT_EQ(usb.healthLog.size(), 4u);
    for (const auto& row : usb.healthLog) EXPECT_EQ(row.value, "0");
    // The error rows above hold real zeros, but score, life left and forecast must be absent: a 0
    // there would read as a worn-out drive instead of an unknown one.
    EXPECT_FALSE(usb.score || usb.lifeLeft || usb.forecast);
}

// The samples stand for drives of the machine the program shows: on this
// computer they carry the device names Linux gives such drives, never a
// Mac's "disk6", wherever a device is drawn; a simulated Mac's keep a Mac's.
TEST(SampleDrives, DeviceNamesFollowTheMachine)
{
    struct Case {
        Support::Wording wording;
        std::vector<std::string> devices; // internal SSD, Thunderbolt, USB
    };
    const std::vector<Case> cases{{Support::Wording::mac, {"disk0", "disk16", "disk6"}},
                                  {Support::Wording::host, {"nvme0n1", "nvme1n1", "sda"}}};
    for (const auto& c : cases) {
        // The wording has to be set before the samples are fetched, because the device names
        // depend on it. samples() must therefore tell the two wordings apart, although it does not
        // rebuild for a new locale.
        const TestSupport::ScopedWording wording(c.wording);
        const auto& samples = DriveSummary::samples();
        const auto previews = DriveSummary::previewSamples();
        // The sizes are asserted first because the loop uses one index for the samples, the
        // previews and the expected devices.
        ASSERT_EQ(samples.size(), c.devices.size());
        ASSERT_EQ(previews.size(), c.devices.size());
        for (std::size_t i = 0; i < samples.size(); ++i) {
            EXPECT_EQ(samples[i].bsdName, c.devices[i]);
            EXPECT_EQ(previews[i].bsdName, c.devices[i]);
            EXPECT_EQ(rowValue(samples[i].insight.general, "Device"), "/dev/" + c.devices[i]);
        }
    }
}

// Built once, with the locale of the first use: a later change of locale
// leaves the samples as they were made, numbers and texts alike.
TEST(SampleDrives, BuiltOnceInTheLocaleOfTheFirstUse)
{
    // This check also makes sure the samples exist before the locale changes. German would write
    // the number as 1.204, so the comma that is still there afterwards shows that nothing was made
    // again.
    ASSERT_EQ(rowValue(DriveSummary::samples()[0].insight.general, "Power cycles"), "1,204");
    TestSupport::ScopedLocale german("de_DE");
    const auto& samples = DriveSummary::samples();
    EXPECT_EQ(rowValue(samples[0].insight.general, "Power cycles"), "1,204") << "not made again in German";
    EXPECT_EQ(samples[0].title, "Your SSD is healthy.");
}

// The samples' links read as a live drive's at the same speeds: their
// figures written by the link helpers of the drives read, in the language the
// samples are made in, on a Mac and on this computer alike.
TEST(SampleDrives, LinksAreWrittenAsALiveDrivesAre)
{
    for (const auto wording : {Support::Wording::mac, Support::Wording::host}) {
        const TestSupport::ScopedWording machine(wording);
        for (const char* locale : {"en_US", "fr_FR", "ar_EG", "hi_IN"}) {
            TestSupport::ScopedLocale language(locale);
            // samples() would not do here: it keeps the language of its first use, while this test
            // needs texts made in the locale of each pass.
            const auto made = DriveSummary::madeSamples();
            ASSERT_EQ(made.size(), 3u);
            // The live links are built under the same locale as the samples: 5 Gb/s for USB, and
            // PCIe 3.0 with two lanes for a drive that supports 4.0 with four.
            const auto live = DriveKit::LinkInfo::usb(5'000'000'000);
            const auto pcie = DriveKit::LinkInfo::pcie({3, 2}, DriveKit::LinkInfo::PCIeLink{4, 4},
                                                       DriveKit::LinkInfo::Tunnel::thunderbolt3);
            ASSERT_TRUE(pcie);
            EXPECT_EQ(made[2].link, live.current) << locale;
            EXPECT_EQ(made[2].transferMode->current, live.current) << locale;
            EXPECT_EQ(made[1].link, pcie->current) << locale;
            EXPECT_EQ(made[1].transferMode->supported, pcie->supported) << locale;
            if (std::string(locale) == "ar_EG") {
                // Two sides that had both stayed English would also be equal. The Arabic-Indic
                // digit proves that the language took effect.
                EXPECT_NE(made[2].link->find("٥"), std::string::npos) << "an Arabic five: " << *made[2].link;
            }
        }
    }
}

TEST(SampleDrives, PreviewsAddForecastsAndFreeSpace)
{
    const auto previews = DriveSummary::previewSamples();
    ASSERT_EQ(previews.size(), 3u);
    ASSERT_TRUE(previews[0].forecast);
    EXPECT_FALSE(previews[0].forecast->usesPrior) << "9% used: measured wear";
    ASSERT_TRUE(previews[1].forecast);
    EXPECT_TRUE(previews[1].forecast->usesPrior) << "0% used: the prior of rated writes";
    // The arguments match the first sample's own figures: 9% used, which is 100 less the 91% left,
    // and 5671 power-on hours, together with 206.6 TB and 1 TB in bytes.
    EXPECT_EQ(previews[0].forecast, DriveKit::LifeForecast::bootstrap(9, 206600000000000, 5671, 1000000000000));
    EXPECT_FALSE(previews[2].forecast);
    EXPECT_EQ(previews[0].space, (FreeSpace{412300000000, 994700000000}));
    EXPECT_EQ(previews[1].space, (FreeSpace{1843000000000, 2000000000000}));
    EXPECT_FALSE(previews[2].space);
    // The previews must be changed copies. A forecast written into the samples themselves would
    // show up wherever samples() is used.
    EXPECT_FALSE(DriveSummary::samples()[0].forecast) << "the samples themselves are unchanged";
}
