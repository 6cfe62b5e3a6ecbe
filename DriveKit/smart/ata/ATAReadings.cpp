/*
 * Reduces a drive's attribute list to the figures the health rules judge. The constructor does the
 * work in a fixed order: index the attributes by id, detect the family from the full index, drop
 * the ids that family ignores, and then look up life, spare, counters, temperature and bytes
 * written in what remains. A figure whose attribute is missing or dropped stays absent instead of
 * becoming zero. The verdict methods pass the stored figures to HealthRules and treat an absent
 * one as healthy.
 */
#include "DriveKit/smart/ata/ATAReadings.h"

#include "DriveKit/health/HealthRules.h"
#include "DriveKit/smart/ata/ATARawReading.h"
#include "Support/Numbers.h"

#include <cmath>
#include <map>

namespace DriveKit {

namespace {

using Support::Numbers::UInt128;

constexpr std::uint64_t low48(std::uint64_t raw) { return raw & 0xFFFF'FFFF'FFFFu; }

// 100 − ⌈100 × average ÷ maximum⌉, at least 0: the erase-count life rounded
// down, in integers so 300 of 3000 gives exactly 90.
int eraseCountLife(std::uint64_t average, std::uint64_t maximum)
{
    // Adding maximum − 1 rounds the used share up: 1 of 3000 gives 3099 ÷ 3000 = 1 used, so 99
    // left. The maximum must not be zero; the constructor calls this only from 100 up.
    const std::uint64_t used = (average * 100 + maximum - 1) / maximum; // both below 2^32: no overflow
    return used >= 100 ? 0 : static_cast<int>(100 - used);
}

// Bytes per raw count of the data-written counter when the family names no
// unit: the candidate whose implied write amplification (capacity × average
// erase count ÷ bytes written) lies within 0.9 to 25 and nearest 2.5.
std::uint64_t guessedUnit(const std::map<std::uint8_t, ATAAttribute>& attributes, const ATAFamily& family,
                          std::uint64_t rawCount, std::int64_t capacityBytes)
{
    constexpr std::uint64_t fallback = 512;
    const ATAAttribute* wear = nullptr;
    for (const auto id : family.averageErase) {
        if (const auto found = attributes.find(id); found != attributes.end()) {
            wear = &found->second;
            break;
        }
    }
    if (!wear) return fallback;
    std::uint64_t average = wear->rawLow();
    // For id 173 a value above 65535 is taken to hold the average above its low 16 bits:
    // 0x00320005 becomes 0x32, or 50.
    if (wear->id == 173 && average > 65535) average >>= 16;
    if (average == 0 || capacityBytes < 1) return fallback;

    const UInt128 wearBytes = static_cast<UInt128>(capacityBytes) * average; // below 2^95
    std::optional<std::uint64_t> best;
    double bestScore = 0;
    for (const std::uint64_t unit : {std::uint64_t{512}, std::uint64_t{33554432}, std::uint64_t{1073741824}}) {
        // Example: 500,000,000,000 bytes at an average of 10 erases is 5×10^12 bytes of wear. For
        // a raw count of 60,000, the 512-byte unit gives a ratio far above 25, 32 MiB gives about
        // 2.5, and 1 GiB gives about 0.08, so 32 MiB is chosen.
        const UInt128 written = static_cast<UInt128>(rawCount) * unit; // below 2^78
        // 0.9 ≤ wearBytes ÷ written ≤ 25, decided exactly in integers.
        if (wearBytes * 10 < written * 9 || wearBytes > written * 25) continue;
        const double ratio = static_cast<double>(wearBytes) / static_cast<double>(written);
        const double score = std::fabs(std::log(ratio / 2.5));
        if (!best || score < bestScore) {
            best = unit;
            bestScore = score;
        }
    }
    return best.value_or(fallback);
}

} // namespace

ATAReadings::ATAReadings(const std::vector<ATAAttribute>& attributes, std::string_view model,
                         std::optional<std::string_view> firmware, std::optional<bool> solidState,
                         std::int64_t capacityBytes)
    : isSSD(solidState)
{
    std::map<std::uint8_t, ATAAttribute> byId;
    for (const auto& attribute : attributes) byId.emplace(attribute.id, attribute); // the first occurrence counts

    // Detection must see the ids before the next line erases some: it tests for 167 and 168, which
    // several families ignore.
    family = ATAFamily::detect(model, firmware, byId, solidState);
    for (const auto id : family.ignored) byId.erase(id);

    // Goes through the caller's list and not the index, so repeated ids are checked as well as
    // ignored ones.
    for (const auto& attribute : attributes) {
        if (attribute.isFailingNow()) anyFailingNow = true;
    }

    // The pointers lead into byId, which must not change from here on.
    const auto find = [&](std::uint8_t id) -> const ATAAttribute* {
        const auto found = byId.find(id);
        return found == byId.end() ? nullptr : &found->second;
    };

    for (const auto id : family.life) {
        if (const auto* attribute = find(id)) {
            // The first listed id the drive reports ends the search. A value above 100 is no
            // percentage and leaves life unset, without trying the later ids.
            if (attribute->value <= 100) life = attribute->value;
            lifeAttributes = {id};
            break;
        }
    }

    if (family.eraseCounts) {
        const auto* average = find(167);
        const auto* maximum = find(168);
        // A rated maximum below 100 is not used, which also keeps zero out of the division.
        if (average && maximum && ATARawReading::counted(*maximum) >= 100) {
            const int derived = eraseCountLife(ATARawReading::counted(*average), ATARawReading::counted(*maximum));
            // The more pessimistic figure wins: a normalized 95 beside 300 of 3000 erases gives
            // 90.
            life = life ? std::min(*life, derived) : derived;
            lifeAttributes.push_back(167);
            lifeAttributes.push_back(168);
        }
    }

    for (const auto id : family.spare) {
        if (const auto* attribute = find(id)) {
            // Unlike life, a value above 100 is kept and read as 100.
            spare = std::min<int>(attribute->value, 100);
            if (attribute->threshold >= 1 && attribute->threshold <= 253) spareThreshold = attribute->threshold;
            spareAttribute = id;
            break;
        }
    }

    // Each counter in the bits ATARawReading counts, so a figure shown beside these reads the same.
    const auto counted = [](const ATAAttribute& attribute) { return ATARawReading::counted(attribute); };
    // find() gives null for an ignored id too. The phison family ignores 197, for example, so
    // pending stays absent there and pendingVerdict() is healthy.
    if (const auto* a = find(5)) reallocated = counted(*a);
    if (const auto* a = find(197)) pending = counted(*a);
    if (const auto* a = find(198)) offlineUncorrectable = counted(*a);
    if (const auto* a = find(187)) reportedUncorrectable = counted(*a);
    if (const auto* a = find(188)) commandTimeouts = counted(*a);
    // An unknown type still gets its spin retries read; just a known SSD is left out.
    if (isSSD != true) {
        if (const auto* a = find(10)) spinRetries = counted(*a);
    }
    if (const auto* a = find(199)) crcErrors = counted(*a);
    const ATAAttribute* temperature = find(194);
    // Id 190 stands in only when 194 is missing. A 194 whose lowest byte is zero gives no
    // temperature, and 190 is not tried.
    if (!temperature) temperature = find(190);
    if (temperature) {
        const auto reading = ATARawReading::of(*temperature, family.ignored);
        if (reading.kind == ATARawReading::Kind::temperature) {
            temperatureC = reading.temperatureC;
            temperatureAttribute = temperature->id;
        }
    }
    if (const auto* a = find(9)) powerOnHours = counted(*a);

    const std::uint8_t writtenId = family.written ? family.written->id : 241;
    // A raw count of zero leaves writtenBytes absent, so it cannot be taken for a measured zero.
    if (const auto* counter = find(writtenId); counter && low48(counter->raw) != 0) {
        const std::uint64_t count = low48(counter->raw);
        // byId has already lost the ignored ids, so the guess cannot rest on one of them.
        const std::uint64_t unit = family.written ? family.written->unit : guessedUnit(byId, family, count, capacityBytes);
        writtenBytes = Support::Numbers::saturatingMultiply(count, unit);
    }
}

std::optional<std::uint64_t> ATAReadings::dataErrors() const
{
    if (!reportedUncorrectable && !offlineUncorrectable) return std::nullopt;
    return Support::Numbers::saturatingAdd(reportedUncorrectable.value_or(0), offlineUncorrectable.value_or(0));
}

Verdict ATAReadings::spareVerdict() const
{
    if (!spare) return Verdict::healthy;
    // A missing threshold is passed on as missing, not as zero, so the rule can tell the two
    // apart.
    return HealthRules::spare(*spare, spareThreshold ? std::optional<std::int64_t>(*spareThreshold) : std::nullopt, false);
}

Verdict ATAReadings::pendingVerdict() const
{
    if (!pending) return Verdict::healthy;
    return HealthRules::pending(*pending, family.pendingNoise);
}

} // namespace DriveKit
