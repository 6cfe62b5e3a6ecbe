/*
 * Checks how an NVMe health log and optional identify data become an NVMeHealth record, and how
 * that record becomes rows of text. The parsing tests compare fixture pages with known values and
 * then vary length, padding and temperature bytes. The row tests take the output of details(),
 * first from a parsed page and then from records filled in by hand to reach edge values and a
 * German locale. Identify data supplies only the model, serial and firmware texts, so a log parsed
 * without it leaves those empty.
 */
#include "DriveKit/smart/nvme/NVMeHealth.h"

#include "Pages.h"

#include <gtest/gtest.h>

using namespace DriveKit;
using namespace SmartTestPages;

namespace {

// Returns the value of the first row with this key. A missing key is recorded as a failure and
// gives an empty text, so the test goes on; an ASSERT could not be used here, as it needs a
// function returning void.
std::string valueOf(const std::vector<Detail>& rows, const std::string& key)
{
    for (const auto& row : rows) {
        if (row.key == key) return row.value;
    }
    ADD_FAILURE() << "no row " << key;
    return {};
}

} // namespace

TEST(NVMeHealth, ReadsTheFixturePages)
{
    // The span only points into this vector, so the vector has to outlive the parse call.
    const auto identify = page("nvme/identify.hex");
    const auto health = NVMeHealth::parse(page("nvme/healthy-log.hex"), std::span<const std::uint8_t>(identify));
    ASSERT_TRUE(health);
    EXPECT_EQ(health->criticalWarning, 0);
    EXPECT_EQ(health->temperatureC, 35);
    EXPECT_EQ(health->availableSpare, 100);
    EXPECT_EQ(health->spareThreshold, 10);
    EXPECT_EQ(health->percentageUsed, 3);
    EXPECT_EQ(health->dataUnitsRead, 123456u);
    EXPECT_EQ(health->dataUnitsWritten, 2345678u);
    EXPECT_EQ(health->powerCycles, 1234u);
    EXPECT_EQ(health->powerOnHours, 5678u);
    EXPECT_EQ(health->unsafeShutdowns, 12u);
    EXPECT_EQ(health->mediaErrors, 0u);
    EXPECT_EQ(health->errorLogEntries, 3u);
    EXPECT_EQ(health->model, "APPLE SSD AP1024Z");
    EXPECT_EQ(health->serial, "FX0123456789ABCD");
    EXPECT_EQ(health->firmware, "1161.100");

    // The worn page's counters have non-zero upper halves, which are not read.
    const auto worn = NVMeHealth::parse(page("nvme/worn-log.hex"), std::nullopt);
    ASSERT_TRUE(worn);
    // 0x05 sets bits 0 and 2; the byte is kept as sent and is not turned into a verdict here.
    EXPECT_EQ(worn->criticalWarning, 0x05);
    EXPECT_EQ(worn->temperatureC, std::nullopt);
    // 255 is the highest value the byte can hold and is passed on unchanged, not cut to 100.
    EXPECT_EQ(worn->percentageUsed, 255);
    EXPECT_EQ(worn->dataUnitsWritten, 40'000'000u);
    EXPECT_EQ(worn->mediaErrors, 7u);
    EXPECT_EQ(worn->warningTempMinutes, 90u);
    EXPECT_EQ(worn->criticalTempMinutes, 5u);
    // Without identify data the texts are empty and the parse still succeeds.
    EXPECT_EQ(worn->model, "");
    EXPECT_EQ(worn->serial, "");
    EXPECT_EQ(worn->firmware, "");
}

TEST(NVMeHealth, LengthsAndTexts)
{
    const auto log = page("nvme/healthy-log.hex");
    // One byte short of 512 is refused, while bytes after the 512th must not change the record.
    EXPECT_FALSE(NVMeHealth::parse(truncated(log, 511), std::nullopt));
    auto longer = log;
    longer.resize(600, 0xEE);
    EXPECT_EQ(NVMeHealth::parse(longer, std::nullopt), NVMeHealth::parse(log, std::nullopt));

    // 64 bytes of identify data hold the serial and the model, not the firmware.
    const auto identify = truncated(page("nvme/identify.hex"), 64);
    const auto shortIdentify = NVMeHealth::parse(log, std::span<const std::uint8_t>(identify));
    // The model occupies bytes 24 to 63 and so just fits, while the firmware starts at byte 64,
    // the first one missing.
    EXPECT_EQ(shortIdentify->model, "APPLE SSD AP1024Z");
    EXPECT_EQ(shortIdentify->firmware, "");

    // NUL padding and inner spaces.
    auto nul = filled(4096, 0);
    const std::string model = "Vendor  NVMe";
    // Only the 12 characters are copied, so the zeros behind them act as padding. The padding is
    // trimmed, but the double space inside the name must survive.
    std::copy(model.begin(), model.end(), nul.begin() + 24);
    const auto withNul = NVMeHealth::parse(log, std::span<const std::uint8_t>(nul));
    EXPECT_EQ(withNul->model, "Vendor  NVMe");
    EXPECT_EQ(withNul->serial, "");

    // Bytes 1 and 2 hold the temperature in kelvin, low byte first: 0x2C and 0x01 make 0x012C,
    // which is 300 K or 27 °C. 0x00C8 is 200 K or -73 °C, and 0 means no reading.
    auto temperature = log;
    for (const auto& [low, high, celsius] : {std::tuple{0x2C, 0x01, std::optional<int>(27)}, std::tuple{0xC8, 0x00, std::optional<int>(-73)},
                                            std::tuple{0x00, 0x00, std::optional<int>()}, std::tuple{0xFF, 0xFF, std::optional<int>(65262)}}) {
        temperature[1] = static_cast<std::uint8_t>(low);
        temperature[2] = static_cast<std::uint8_t>(high);
        EXPECT_EQ(NVMeHealth::parse(temperature, std::nullopt)->temperatureC, celsius);
    }
}

TEST(NVMeHealth, DetailRows)
{
    const auto identify = page("nvme/identify.hex");
    const auto rows = NVMeHealth::parse(page("nvme/healthy-log.hex"), std::span<const std::uint8_t>(identify))->details();
    // A data unit is 1000 blocks of 512 bytes, so 123456 units are 63,209,472,000 bytes, shown as
    // 63.2 GB. Numbers and units are joined by no-break spaces.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Critical warning", "0x00"},
        {"Temperature", "35\u00A0\u00B0C"},
        {"Available spare", "100%"},
        {"Available spare threshold", "10%"},
        {"Percentage used", "3%"},
        {"Data units read", "123456 (63.2\u00A0GB)"},
        {"Data units written", "2345678 (1.2\u00A0TB)"},
        {"Power cycles", "1234"},
        {"Power-on hours", "5678"},
        {"Unsafe shutdowns", "12"},
        {"Media and data integrity errors", "0"},
        {"Error log entries", "3"},
    };
    // The sizes must match before the loop indexes both lists; the loop then fixes the order of
    // the rows too.
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].key, expected[i].first);
        EXPECT_EQ(rows[i].label, expected[i].first);
        EXPECT_EQ(rows[i].value, expected[i].second) << rows[i].key;
    }

    // Starts from a default record, so fields not set here, such as the temperature, show how
    // absent values are worded.
    NVMeHealth health;
    health.criticalWarning = 0x1F;
    health.percentageUsed = 255;
    health.dataUnitsRead = 0;
    // This many units times 512,000 bytes does not fit in 64 bits. The 9.2 EB shown matches the
    // largest signed 64-bit number, while the unit count itself is printed in full.
    health.dataUnitsWritten = std::numeric_limits<std::uint64_t>::max();
    const auto edge = health.details();
    EXPECT_EQ(valueOf(edge, "Critical warning"), "0x1F");
    EXPECT_EQ(valueOf(edge, "Temperature"), "Not reported");
    EXPECT_EQ(valueOf(edge, "Percentage used"), "255% or more");
    EXPECT_EQ(valueOf(edge, "Data units read"), "0 (0\u00A0bytes)");
    EXPECT_EQ(valueOf(edge, "Data units written"), "18446744073709551615 (9.2\u00A0EB)"); // capped, never wrapped
    // Only 255 means "or more"; 254 is still an exact value.
    health.percentageUsed = 254;
    EXPECT_EQ(valueOf(health.details(), "Percentage used"), "254%");
}

TEST(NVMeHealth, DetailRowsFollowTheLocale)
{
    // The locale object has to live until the rows are built. It changes the decimal separator in
    // the size from 63.2 to 63,2 but leaves the plain counters alone.
    TestSupport::ScopedLocale german("de_DE");
    NVMeHealth health;
    health.powerOnHours = 1234567;
    health.temperatureC = 41;
    health.dataUnitsRead = 123456;
    const auto rows = health.details();
    EXPECT_EQ(valueOf(rows, "Power-on hours"), "1234567"); // digits without grouping
    EXPECT_EQ(valueOf(rows, "Temperature"), "41\u00A0\u00B0C");
    EXPECT_EQ(valueOf(rows, "Data units read"), "123456 (63,2\u00A0GB)");
}
