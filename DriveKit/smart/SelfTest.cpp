/*
 * Decodes the self-test parts of two ATA pages, the SMART data page and the self-test log, and
 * words the results for the user. Both paths get the outcome from the high nibble of a status byte
 * through the same function, so they agree on every code. Log entries also convert to and from
 * JSON, where numbers are checked before they are narrowed. The log mark builds on the log parser
 * and relies on its newest-first order.
 */
#include "DriveKit/smart/SelfTest.h"
#include "Support/Hash.h"

#include "DriveKit/smart/PageBytes.h"
#include "DriveKit/text/DriveKitText.h"
#include "Support/JsonReader.h"

#include <nlohmann/json.hpp>

namespace DriveKit::SelfTest {

std::optional<Kind> kindFromRawValue(std::int64_t rawValue)
{
    if (rawValue == 1) return Kind::short_;
    if (rawValue == 2) return Kind::extended;
    return std::nullopt;
}

// Guards the cast: only numbers that have an enumerator pass, so 9 to 14 give nothing. Status
// bytes and stored JSON both go through here, and a new outcome must be let in here as well.
std::optional<Outcome> outcomeFromRawValue(std::int64_t rawValue)
{
    if ((rawValue >= 0 && rawValue <= 8) || rawValue == 15 || rawValue == 255) {
        return static_cast<Outcome>(rawValue);
    }
    return std::nullopt;
}

// The low nibble is ignored: 0x73 gives 7, a read failure, while 0x90 gives 9, which has no
// enumerator and becomes `unknown`.
Outcome outcomeFromStatusByte(std::uint8_t statusByte)
{
    return outcomeFromRawValue(statusByte >> 4).value_or(Outcome::unknown);
}

// Codes 3 to 8. Cancelled, interrupted, running and unknown tests are not failures. parseLog
// relies on this to decide whether a block address means anything, and failureSentence must cover
// the same cases.
bool failed(Outcome outcome)
{
    switch (outcome) {
    case Outcome::fatalError:
    case Outcome::unknownFailure:
    case Outcome::electricalFailure:
    case Outcome::servoFailure:
    case Outcome::readFailure:
    case Outcome::handlingDamage: return true;
    default: return false;
    }
}

std::string label(Outcome outcome)
{
    switch (outcome) {
    case Outcome::passed: return text("Passed");
    case Outcome::abortedByHost: return text("Cancelled");
    case Outcome::interruptedByReset: return text("Interrupted");
    case Outcome::fatalError: return text("Failed: couldn't complete");
    case Outcome::unknownFailure: return text("Failed");
    case Outcome::electricalFailure: return text("Failed: electrical");
    case Outcome::servoFailure: return text("Failed: servo or seek");
    case Outcome::readFailure: return text("Failed: read");
    case Outcome::handlingDamage: return text("Failed: handling damage suspected");
    case Outcome::inProgress: return text("Running");
    case Outcome::unknown: return text("Unknown");
    }
    return text("Unknown");
}

std::optional<std::string> failureSentence(Outcome outcome)
{
    switch (outcome) {
    case Outcome::fatalError: return text("The drive's last self-test was stopped by a fatal error.");
    case Outcome::unknownFailure: return text("The drive's last self-test failed.");
    case Outcome::electricalFailure: return text("The drive's last self-test failed on an electrical fault.");
    case Outcome::servoFailure: return text("The drive's last self-test failed on a servo or seek fault.");
    case Outcome::readFailure: return text("The drive's last self-test failed on a read error.");
    case Outcome::handlingDamage:
        return text("The drive's last self-test failed, and the drive suspects handling damage.");
    default: return std::nullopt;
    }
}

std::optional<Progress> Progress::fromSMARTData(std::span<const std::uint8_t> smartData)
{
    // The highest byte read below is 376, the upper half of the 16-bit time at 375.
    if (smartData.size() < 377) return std::nullopt;
    const PageBytes page(smartData);
    const std::uint8_t status = page.u8(363);
    Progress progress;
    progress.outcome = outcomeFromStatusByte(status);
    if (progress.outcome == Outcome::inProgress) {
        // While a test runs, the low nibble counts the tenths still to do: 0xF4 means 4 left, so
        // 60 percent done. Values 11 to 15 would give a negative percentage and are shown as 0.
        const int remainingTenths = status & 0x0F;
        progress.percentDone = remainingTenths <= 10 ? 100 - 10 * remainingTenths : 0;
    } else {
        // Any outcome other than `inProgress` counts as finished, even `unknown`.
        progress.percentDone = 100;
    }
    // A time of 0 means none was given, so the field stays absent; the extended time below follows
    // the same rule.
    if (const int minutes = page.u8(372); minutes != 0) progress.shortMinutes = minutes;
    // 0xFF in the single byte points to the 16-bit field: bytes 0x2C 0x01 at 375 give 300 minutes.
    // Any smaller value is the time itself.
    const int extended = page.u8(373) == 0xFF ? page.u16(375) : page.u8(373);
    if (extended != 0) progress.extendedMinutes = extended;
    return progress;
}

std::string Entry::kindLabel() const
{
    // The mask drops the captive bit, so 0x82 is labelled like 2, an extended test.
    switch (kind & 0x7F) {
    case 1: return text("Short");
    case 2: return text("Extended");
    case 3: return text("Conveyance");
    case 4: return text("Selective");
    default: return text("selftest.kind.other");
    }
}

std::string Entry::testName() const
{
    switch (kind & 0x7F) {
    case 1: return text("Short test");
    case 2: return text("Extended test");
    case 3: return text("Conveyance test");
    case 4: return text("Selective test");
    default: return text("Other test");
    }
}

nlohmann::json Entry::toJson() const
{
    nlohmann::json json{{"kind", kind}, {"outcome", static_cast<int>(outcome)}, {"powerOnHours", powerOnHours}};
    if (failingLBA) json["failingLBA"] = *failingLBA;
    return json;
}

Support::Result<Entry, std::string> Entry::fromJson(const nlohmann::json& json)
{
    if (!json.is_object()) return Support::failure(std::string("a self-test entry is not an object"));
    Support::JsonReader reader(json, "self-test entry");
    const auto kind = reader.int64("kind");
    const auto outcome = reader.int64("outcome");
    const auto powerOnHours = reader.int64("powerOnHours");
    const auto failingLBA = reader.optionalInt64("failingLBA");
    // One check covers all the reads above; the values must not be used before it.
    if (!reader.ok()) return Support::failure(reader.error());
    // Checked before the cast to 8 bits, which would turn 257 into 1, a short test.
    if (kind < 0 || kind > 0xFF) return Support::failure(std::string("self-test entry: kind out of range"));
    const auto decodedOutcome = outcomeFromRawValue(outcome);
    if (!decodedOutcome) return Support::failure("self-test entry: no outcome has the raw value " + std::to_string(outcome));
    if (failingLBA && (*failingLBA < 0 || *failingLBA > 0xFFFF'FFFFll)) {
        return Support::failure(std::string("self-test entry: failingLBA out of range"));
    }
    Entry entry;
    entry.kind = static_cast<std::uint8_t>(kind);
    entry.outcome = *decodedOutcome;
    entry.powerOnHours = powerOnHours;
    if (failingLBA) entry.failingLBA = static_cast<std::uint32_t>(*failingLBA);
    return entry;
}

std::vector<Entry> parseLog(std::span<const std::uint8_t> log)
{
    std::vector<Entry> entries;
    if (log.size() < 512) return entries;
    const PageBytes page(log.first(512));
    const int index = page.u8(508);
    if (index < 1 || index > 21) return entries;

    const auto visit = [&](int number) {
        // Descriptors are numbered from 1 and take 24 bytes each after a 2-byte header: number 1
        // starts at byte 2, number 21 at 482.
        const std::size_t at = 2 + 24 * static_cast<std::size_t>(number - 1);
        if (page.u8(at) == 0 && page.u8(at + 1) == 0) return; // an unused descriptor
        Entry entry;
        entry.kind = page.u8(at);
        entry.outcome = outcomeFromStatusByte(page.u8(at + 1));
        entry.powerOnHours = page.u16(at + 2);
        const std::uint32_t lba = page.u32(at + 5);
        // A block address is kept only for a failed test; 0 and all ones are taken as no address.
        if (failed(entry.outcome) && lba != 0 && lba != 0xFFFF'FFFFu) entry.failingLBA = lba;
        entries.push_back(entry);
    };
    // The log is a ring and the index names its newest descriptor. Walking down from there and
    // then from 21 gives newest first: index 3 visits 3, 2, 1, then 21 down to 4.
    for (int number = index; number >= 1; --number) visit(number);
    for (int number = 21; number > index; --number) visit(number);
    return entries;
}

std::optional<LogMark> logMark(std::span<const std::uint8_t> log)
{
    if (log.size() < 512) return std::nullopt;
    const PageBytes page(log.first(512));
    const int index = page.u8(508);
    if (index > 21) return std::nullopt;
    LogMark mark;
    mark.index = index;
    // An index of 0 is a valid mark for an empty log, unlike in parseLog, which returns no entries
    // for it. The hours stay absent.
    if (index == 0) return mark;
    const auto entries = parseLog(log);
    if (!entries.empty()) mark.newestPowerOnHours = entries.front().powerOnHours;
    return mark;
}

} // namespace DriveKit::SelfTest

std::size_t std::hash<DriveKit::SelfTest::Entry>::operator()(const DriveKit::SelfTest::Entry& entry) const noexcept
{
    // Hashes the same four fields that the defaulted == compares. Never add anything that ==
    // ignores, or equal entries could hash differently.
    return Support::hashValues(entry.kind, entry.outcome, entry.powerOnHours, entry.failingLBA);
}
