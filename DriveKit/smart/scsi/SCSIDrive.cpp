/*
 * Builds the INQUIRY, identify and SMART operations on the virtual command, which each transport
 * supplies. ataIdentify comes before smart, since it finds the block variant that smart needs.
 */
#include "DriveKit/smart/scsi/SCSIDrive.h"

#include "DriveKit/smart/DeviceText.h"

#include <algorithm>

namespace DriveKit {

std::span<std::uint8_t> SCSIDrive::readMemory(std::size_t) { return {}; }

Support::Result<std::int64_t, SCSIDrive::CommandFailure>
SCSIDrive::commandInto(std::span<const std::uint8_t> block, std::span<std::uint8_t> dataIn, double timeoutSeconds)
{
    auto answer = command(block, static_cast<std::int64_t>(dataIn.size()), timeoutSeconds);
    if (!answer.ok()) return Support::failure(answer.error());
    // Bounded by both sizes: a 600-byte answer to a 512-byte buffer copies 512 and returns 600.
    // After a short answer the rest of the buffer keeps its old contents, so callers must check
    // the count.
    std::copy_n(answer->begin(), std::min(answer->size(), dataIn.size()), dataIn.begin());
    return static_cast<std::int64_t>(answer->size());
}

std::optional<SCSIDrive::InquiryAnswer> SCSIDrive::inquiry()
{
    auto answer = command(SAT::inquiry, 36, commandTimeoutSeconds);
    // The product text ends at byte 32, so an answer lacking the last 4 requested bytes is still
    // usable.
    if (!answer.ok() || answer->size() < 32) return std::nullopt;
    return InquiryAnswer{trimmedText(*answer, 8, 16), trimmedText(*answer, 16, 32)};
}

std::optional<SCSIDrive::IdentifyAnswer> SCSIDrive::ataIdentify()
{
    for (const auto variant : {SAT::Variant::sixteen, SAT::Variant::twelve}) {
        const auto block = SAT::identify(variant);
        auto answer = command(block, ATAIdentity::pageBytes, commandTimeoutSeconds);
        if (!answer.ok()) continue;
        // An answer that arrives but does not parse also moves on to the next variant, just as a
        // failed command does.
        if (auto identity = ATAIdentity::parse(*answer)) return IdentifyAnswer{std::move(*identity), variant};
    }
    return std::nullopt;
}

std::vector<ATAAttribute> SCSIDrive::smart(SAT::Variant variant)
{
    const auto dataBlock = SAT::smartReadData(variant);
    auto data = command(dataBlock, 512, commandTimeoutSeconds);
    if (!data.ok()) return {};
    const auto thresholdsBlock = SAT::smartReadThresholds(variant);
    auto thresholds = command(thresholdsBlock, 512, commandTimeoutSeconds);
    // Values without thresholds are still worth returning, so this failure does not discard the
    // data page.
    if (!thresholds.ok()) return ATAAttribute::parse(*data, std::nullopt);
    return ATAAttribute::parse(*data, std::span<const std::uint8_t>(*thresholds));
}

} // namespace DriveKit
