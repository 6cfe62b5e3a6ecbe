/*
 * Decodes the raw log and Identify bytes into an NVMeHealth, then renders that value as rows of
 * localized text. parse picks fixed offsets and formats nothing; details works from the stored
 * fields alone, so a value can be kept and shown later in another locale. The one state shared
 * between calls is the formatter cache in ungrouped, which a mutex guards.
 */
#include "DriveKit/smart/nvme/NVMeHealth.h"

#include "DriveKit/smart/DeviceText.h"
#include "DriveKit/smart/PageBytes.h"
#include "DriveKit/text/DriveKitText.h"
#include "DriveKit/text/HealthText.h"
#include "DriveKit/text/LocalFormat.h"
#include "Support/Locale.h"
#include "Support/Numbers.h"

#include <fmt/format.h>
#include <unicode/numberformatter.h>

#include <map>
#include <memory>
#include <mutex>

namespace DriveKit {

namespace {

// Takes bytes begin up to, not including, end. The size test must come before subspan, which is
// undefined for a range past the buffer. Each field is tested by itself: 30 bytes of identify data
// still give the serial (end 24) but leave model and firmware empty.
std::string identifyText(std::optional<std::span<const std::uint8_t>> identify, std::size_t begin, std::size_t end)
{
    if (!identify || identify->size() < end) return {};
    return trimWhitespaceAndControls(decodeDeviceText(identify->subspan(begin, end - begin)));
}

// A count in the locale's digits without grouping separators ("123456", not "123,456").
// Formatters are costly to make and safe to share: one per locale.
std::string ungrouped(std::uint64_t value)
{
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<icu::number::LocalizedNumberFormatter>> formatters;
    const std::string identifier = Support::Locale::current().identifier;
    // The raw pointer outlives the lock: each formatter sits in its own heap allocation and no
    // entry is ever erased or replaced. Erasing entries would leave other threads formatting
    // through a dangling pointer.
    const icu::number::LocalizedNumberFormatter* formatter = nullptr;
    {
        std::lock_guard lock(mutex);
        auto& slot = formatters[identifier];
        if (!slot) {
            slot = std::make_unique<icu::number::LocalizedNumberFormatter>(
                icu::number::NumberFormatter::withLocale(icu::Locale(identifier.c_str())).grouping(UNUM_GROUPING_OFF));
        }
        formatter = slot.get();
    }
    // Passed as decimal text because the upper half of the uint64 range does not fit ICU's signed
    // 64-bit integer call. The same digits are the fallback if ICU reports an error.
    const std::string digits = std::to_string(value);
    UErrorCode status = U_ZERO_ERROR;
    const auto formatted = formatter->formatDecimal(digits.c_str(), status);
    if (U_FAILURE(status)) return digits;
    std::string text;
    formatted.toString(status).toUTF8String(text);
    return U_SUCCESS(status) ? text : digits;
}

std::string unitsWithSize(std::uint64_t units)
{
    // The product saturates because a counter above about 36 trillion units would overflow 64
    // bits. The count is still printed exactly; only the size in brackets is capped. For example,
    // 2 units are 1,024,000 bytes.
    const std::uint64_t bytes = Support::Numbers::saturatingMultiply(units, NVMeHealth::dataUnitBytes);
    return ungrouped(units) + " (" + HealthText::bytes(static_cast<std::uint64_t>(Support::Numbers::clampToInt64(bytes))) + ")";
}

} // namespace

std::optional<NVMeHealth> NVMeHealth::parse(std::span<const std::uint8_t> log,
                                            std::optional<std::span<const std::uint8_t>> identify)
{
    if (log.size() < logBytes) return std::nullopt;
    const PageBytes page(log.first(logBytes));
    NVMeHealth health;
    health.criticalWarning = page.u8(0);
    // Zero means no reading, so it must not become -273. A raw 300 gives 27.
    if (const std::uint16_t kelvin = page.u16(1); kelvin != 0) health.temperatureC = static_cast<int>(kelvin) - 273;
    health.availableSpare = page.u8(3);
    health.spareThreshold = page.u8(4);
    health.percentageUsed = page.u8(5);
    health.dataUnitsRead = page.u64(32);
    health.dataUnitsWritten = page.u64(48);
    health.powerCycles = page.u64(112);
    health.powerOnHours = page.u64(128);
    health.unsafeShutdowns = page.u64(144);
    health.mediaErrors = page.u64(160);
    health.errorLogEntries = page.u64(176);
    health.warningTempMinutes = page.u32(192);
    health.criticalTempMinutes = page.u32(196);
    health.serial = identifyText(identify, 4, 24);
    health.model = identifyText(identify, 24, 64);
    health.firmware = identifyText(identify, 64, 72);
    return health;
}

std::vector<Detail> NVMeHealth::details() const
{
    // The key is both the row's identifier and the lookup key of its label, so rewording it
    // changes both.
    const auto row = [](const char* key, std::string value) { return Detail{key, text(key), std::move(value)}; };
    const std::string usedText = percentageUsed == 255
                                     ? formatted("%@ or more", {LocalFormat::percent(255)})
                                     : LocalFormat::percent(percentageUsed);
    return {
        row("Critical warning", fmt::format("0x{:02X}", criticalWarning)),
        row("Temperature", temperatureC ? LocalFormat::celsius(*temperatureC) : text("Not reported")),
        row("Available spare", LocalFormat::percent(availableSpare)),
        row("Available spare threshold", LocalFormat::percent(spareThreshold)),
        row("Percentage used", usedText),
        row("Data units read", unitsWithSize(dataUnitsRead)),
        row("Data units written", unitsWithSize(dataUnitsWritten)),
        row("Power cycles", ungrouped(powerCycles)),
        row("Power-on hours", ungrouped(powerOnHours)),
        row("Unsafe shutdowns", ungrouped(unsafeShutdowns)),
        row("Media and data integrity errors", ungrouped(mediaErrors)),
        row("Error log entries", ungrouped(errorLogEntries)),
    };
}

} // namespace DriveKit
