/*
 * Parses the input as one data page, then builds readings from its attributes under a varying
 * model, drive type and capacity, aborting when a value leaves its range.
 */
#include "DriveKit/smart/SelfTest.h"
#include "DriveKit/smart/ata/ATAAttribute.h"
#include "DriveKit/smart/ata/ATAReadings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <span>
#include <string_view>

// A SMART READ DATA page of any length and content, read into attributes,
// self-test progress and the readings of every family a model can pick.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> page(data, size);
    const auto attributes = DriveKit::ATAAttribute::parse(page, std::nullopt);
    // 362 is 2 + 30 * 12, the end of the thirtieth 12-byte slot, so a shorter page must give no
    // attributes.
    if (attributes.size() > 30 || (size < 362 && !attributes.empty())) std::abort();
    for (const auto& attribute : attributes) {
        // Raw values are 48 bits wide, and thresholds must stay 0 because parse() was given no
        // threshold page.
        if (attribute.id == 0 || attribute.raw >= (std::uint64_t{1} << 48) || attribute.threshold != 0) std::abort();
        (void)attribute.name();
    }
    if (const auto progress = DriveKit::SelfTest::Progress::fromSMARTData(page)) {
        if (progress->percentDone < 0 || progress->percentDone > 100) std::abort();
    }
    static constexpr std::string_view models[] = {"Vendor X SSD", "CT500MX500SSD1", "ADATA SU800", "WDS500G2B0A",
                                                  "PHISON SSD", "KINGSTON SV200S3128G", "INTEL SSD", "Lexar SSD"};
    // The length makes these choices, so the page keeps all its bytes. Size 512 gives 512 % 8 = 0,
    // the first model; 512 % 3 = 2, not an SSD; and 512 % 5 = 2, a capacity of 512 << 30.
    const std::string_view model = models[size % std::size(models)];
    const std::optional<bool> isSSD = size % 3 == 0 ? std::nullopt : std::optional<bool>(size % 3 == 1);
    const std::int64_t capacity = size % 5 == 0 ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(size) << 30;
    const DriveKit::ATAReadings readings(attributes, model, std::nullopt, isSSD, capacity);
    if (readings.life && (*readings.life < 0 || *readings.life > 100)) std::abort();
    if (readings.spare && (*readings.spare < 0 || *readings.spare > 100)) std::abort();
    if (readings.temperatureC && (*readings.temperatureC < 1 || *readings.temperatureC > 255)) std::abort();
    if (readings.writtenBytes && *readings.writtenBytes == 0) std::abort();
    (void)readings.spareVerdict();
    (void)readings.pendingVerdict();
    (void)readings.dataErrors();
    return 0;
}
