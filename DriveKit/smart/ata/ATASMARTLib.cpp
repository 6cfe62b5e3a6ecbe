/*
 * Runs the ATA operations on a drive named by its BSD name: power mode, IDENTIFY, SMART data with
 * thresholds, and self-tests. Operations look the node up each time instead of keeping one, so a
 * drive that has gone away shows up as a missing node on the next call. The usual path is lookup,
 * one pelr_ata call into a zeroed 512-byte buffer, a check of the return code, and then a parser
 * from another class. Some methods report why they failed; others reduce the failure to an absent
 * or empty answer.
 */
#include "DriveKit/smart/ata/ATASMARTLib.h"

#include "DriveKit/commands/DriveCommands.h"

#include <fmt/format.h>

namespace DriveKit {

namespace {

using Platform::IOReturnCode::success;

constexpr std::uint32_t selfTestLogAddress = 6;

// Null when no ATA node is found for the name, so callers test it before dereferencing. The caller
// owns the node, and it is released when the calling operation ends.
std::unique_ptr<Platform::SMARTNode> smartNode(const Platform::SMARTClients& clients, std::string_view bsdName)
{
    return clients.findNode(bsdName, Platform::SMARTProtocol::ata);
}

} // namespace

std::string ATASMARTLib::IdentifyFailure::description() const
{
    switch (kind_) {
    // IOReturn is signed and its error codes have the top bit set; without the cast the
    // hexadecimal would print with a minus sign.
    case Kind::failed: return fmt::format("GetATAIdentifyData returned 0x{:x}", static_cast<std::uint32_t>(code_));
    case Kind::unusable: return "unusable IDENTIFY data (" + std::to_string(bytes_) + " bytes)";
    case Kind::notCapable: return "no SMART Capable node";
    }
    return {};
}

std::string ATASMARTLib::ReadFailure::description() const
{
    switch (kind_) {
    case Kind::failed: return fmt::format("SMART READ DATA returned 0x{:x}", static_cast<std::uint32_t>(code_));
    case Kind::notCapable: return "no SMART Capable node";
    }
    return {};
}

// Neighbouring values can differ in meaning: 0x40 is standby but 0x41 is active, so the cases
// cannot be merged into ranges by their high digit. An unlisted value is reported as other and is
// not an error.
ATASMARTLib::PowerMode ATASMARTLib::powerModeOf(std::uint8_t countRegister)
{
    switch (countRegister) {
    case 0x00: // standby
    case 0x01: // standby, another of the drive's standby states
    case 0x40: // hybrid drive: non-volatile cache in use, spindle spun down
        return PowerMode::standby;
    case 0x80:
    case 0x81:
    case 0x82:
    case 0x83: return PowerMode::idle;
    case 0x41: // hybrid drive: non-volatile cache in use, spindle spinning
    case 0xFF: return PowerMode::active;
    default: return PowerMode::other;
    }
}

Support::Result<ATASMARTLib::PowerMode, Platform::IOReturn> ATASMARTLib::powerMode(const Platform::SMARTClients& clients,
                                                                                   std::string_view bsdName)
{
    const auto node = smartNode(clients, bsdName);
    if (!node) return Support::failure(Platform::IOReturnCode::noDevice);
    std::uint8_t mode = 0;
    const IOReturn code = pelr_ata_check_power_mode(*node, mode);
    // The mode byte is used only after success; on failure it could still be the initial 0, which
    // would read as standby.
    if (code != success) return Support::failure(code);
    return powerModeOf(mode);
}

// Tells only whether a node is found. A later read can still fail.
bool ATASMARTLib::isCapable(const Platform::SMARTClients& clients, std::string_view bsdName)
{
    return smartNode(clients, bsdName) != nullptr;
}

// Drops the reason for a failure; readData() keeps it.
std::optional<std::array<std::uint8_t, 512>> ATASMARTLib::data(const Platform::SMARTClients& clients,
                                                               std::string_view bsdName)
{
    auto page = readData(clients, bsdName);
    if (!page.ok()) return std::nullopt;
    return page.value();
}

std::optional<std::vector<ATAAttribute>> ATASMARTLib::attributes(const Platform::SMARTClients& clients,
                                                                 std::string_view bsdName)
{
    auto read = readAttributes(clients, bsdName);
    if (!read.ok()) return std::nullopt;
    // The result is local, so its vector is moved out and not copied.
    return std::move(read).value();
}

Support::Result<std::array<std::uint8_t, 512>, ATASMARTLib::ReadFailure>
ATASMARTLib::readData(const Platform::SMARTClients& clients, std::string_view bsdName)
{
    const auto node = smartNode(clients, bsdName);
    if (!node) return Support::failure(ReadFailure::notCapable());
    std::array<std::uint8_t, 512> page{};
    const IOReturn code = pelr_ata_smart_read(*node, page);
    // On failure the buffer is withheld, so callers cannot mistake its zeros for drive data.
    if (code != success) return Support::failure(ReadFailure::failed(code));
    return page;
}

Support::Result<std::vector<ATAAttribute>, ATASMARTLib::ReadFailure>
ATASMARTLib::readAttributes(const Platform::SMARTClients& clients, std::string_view bsdName)
{
    // The data page is essential, the thresholds are not: without the page the call fails, but
    // without thresholds the attributes are still parsed.
    const auto page = readData(clients, bsdName);
    if (!page.ok()) return Support::failure(page.error());
    const auto node = smartNode(clients, bsdName); // looked up again, as every operation does
    std::array<std::uint8_t, 512> thresholds{};
    // The node is tested first because this second lookup can come back empty even though the
    // first succeeded. In that case, or if the read fails, the parser is told that there are no
    // thresholds instead of being given a page of zeros.
    if (node && pelr_ata_smart_thresholds(*node, thresholds) == success) {
        return ATAAttribute::parse(*page, std::span<const std::uint8_t>(thresholds));
    }
    return ATAAttribute::parse(*page, std::nullopt);
}

Support::Result<ATAIdentity, ATASMARTLib::IdentifyFailure> ATASMARTLib::identify(const Platform::SMARTClients& clients,
                                                                                  std::string_view bsdName)
{
    const auto node = smartNode(clients, bsdName);
    if (!node) return Support::failure(IdentifyFailure::notCapable());
    std::array<std::uint8_t, 512> buffer{};
    std::uint32_t reportedSize = 0;
    const IOReturn code = pelr_ata_identify(*node, buffer, reportedSize);
    if (code != success) return Support::failure(IdentifyFailure::failed(code));
    // A shorter answer would leave the rest of the buffer zero, and those zeros would pass for
    // reported words. With 256 bytes, for instance, word 217 would read 0 and the rotation rate
    // would seem unreported.
    if (reportedSize >= 1 && reportedSize <= 511) return Support::failure(IdentifyFailure::unusable(reportedSize));
    // A size of 0 or of 512 and more: the whole page is read.
    auto identity = ATAIdentity::parse(buffer);
    // The buffer is always 512 bytes, so parsing fails here only for a page of all 0000h or all
    // FFFFh words. A successful call that left the buffer untouched ends here too.
    if (!identity) return Support::failure(IdentifyFailure::unusable(reportedSize));
    return std::move(*identity);
}

std::optional<SelfTest::Progress> ATASMARTLib::selfTestProgress(const Platform::SMARTClients& clients,
                                                                std::string_view bsdName)
{
    const auto page = data(clients, bsdName);
    if (!page) return std::nullopt;
    // Progress comes from the SMART data page, not from the self-test log.
    return SelfTest::Progress::fromSMARTData(*page);
}

bool ATASMARTLib::startSelfTest(const Platform::SMARTClients& clients, SelfTest::Kind kind, std::string_view bsdName)
{
    return startSelfTestStatus(clients, kind, bsdName) == success;
}

Platform::IOReturn ATASMARTLib::startSelfTestStatus(const Platform::SMARTClients& clients, SelfTest::Kind kind,
                                                    std::string_view bsdName)
{
    const auto node = smartNode(clients, bsdName);
    if (!node) return Platform::IOReturnCode::noDevice;
    // The flag is true for the extended test alone; any other kind is sent as false. The return
    // code is passed on unchanged, and startSelfTest() reduces it to a bool.
    return pelr_ata_smart_selftest(*node, kind == SelfTest::Kind::extended);
}

// An empty list can mean no node, a failed read or a log without entries. selfTestLogMark() reads
// the same log but returns nothing in the first two cases, so a caller that must notice a failed
// read can use that.
std::vector<SelfTest::Entry> ATASMARTLib::selfTestLog(const Platform::SMARTClients& clients, std::string_view bsdName)
{
    const auto node = smartNode(clients, bsdName);
    if (!node) return {};
    std::array<std::uint8_t, 512> log{};
    if (pelr_ata_smart_read_log(*node, selfTestLogAddress, log) != success) return {};
    return SelfTest::parseLog(log);
}

std::optional<SelfTest::LogMark> ATASMARTLib::selfTestLogMark(const Platform::SMARTClients& clients,
                                                              std::string_view bsdName)
{
    const auto node = smartNode(clients, bsdName);
    if (!node) return std::nullopt;
    std::array<std::uint8_t, 512> log{};
    // Checked before parsing, since a mark taken from the zeroed buffer would look like one taken
    // from a real log.
    if (pelr_ata_smart_read_log(*node, selfTestLogAddress, log) != success) return std::nullopt;
    return SelfTest::logMark(log);
}

} // namespace DriveKit
