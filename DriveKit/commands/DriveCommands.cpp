/*
 * Sends single SMART, IDENTIFY and power-mode commands to a drive through the platform's SMART
 * clients. The functions share one pattern: openClient makes the connection and sets the status,
 * an empty client ends the call with that status, and otherwise the command's own status is
 * returned. Several reads go into a local buffer first, so that a failed command leaves the
 * caller's data as it was.
 */
#include "DriveKit/commands/DriveCommands.h"

#include <limits>
#include <type_traits>

namespace DriveKit {

namespace {

using Platform::IOReturnCode::error;
using Platform::IOReturnCode::success;

// Opens a SMART client: the platform's code when it cannot, a general error
// when it reports success without a connection. The connection closes when
// the returned handle goes out of scope, on every path.
template <class Open>
auto openClient(Open&& open, IOReturn& status)
{
    // value() yields a reference, so Client is stripped of it; both returns then have the same
    // type, which the deduced return type requires.
    auto opened = open();
    using Client = std::remove_cvref_t<decltype(opened.value())>;
    if (!opened.ok()) {
        status = opened.error();
        return Client{};
    }
    auto client = std::move(opened).value();
    // Callers test only the client and then return the status, so an empty client must never come
    // with success.
    status = client ? success : error;
    return client;
}

} // namespace

IOReturn pelr_ata_smart_status(const Platform::SMARTNode& node, bool& thresholdExceeded)
{
    IOReturn status = success;
    auto client = openClient([&] { return node.openATA(); }, status);
    if (!client) return status;
    thresholdExceeded = false;
    return client->smartReturnStatus(thresholdExceeded);
}

IOReturn pelr_ata_smart_read(const Platform::SMARTNode& node, std::array<std::uint8_t, 512>& page)
{
    IOReturn status = success;
    auto client = openClient([&] { return node.openATA(); }, status);
    if (!client) return status;
    // Takes the answer in place of the caller's page, which a read that fails partway could
    // otherwise leave half written.
    std::array<std::uint8_t, 512> own{};
    status = client->smartReadData(own);
    if (status == success) page = own;
    return status;
}

IOReturn pelr_ata_smart_thresholds(const Platform::SMARTNode& node, std::array<std::uint8_t, 512>& page)
{
    IOReturn status = success;
    auto client = openClient([&] { return node.openATA(); }, status);
    if (!client) return status;
    std::array<std::uint8_t, 512> own{};
    status = client->smartReadDataThresholds(own);
    if (status == success) page = own;
    return status;
}

IOReturn pelr_ata_smart_selftest(const Platform::SMARTNode& node, bool extended)
{
    IOReturn status = success;
    auto client = openClient([&] { return node.openATA(); }, status);
    if (!client) return status;
    return client->smartExecuteOffLineImmediate(extended);
}

IOReturn pelr_ata_smart_read_log(const Platform::SMARTNode& node, std::uint32_t address, std::span<std::uint8_t> buffer)
{
    // Tested before anything is opened: 4294967295 bytes pass, 4294967296 no longer fit a 32-bit
    // count and give badArgument.
    if (buffer.size() > std::numeric_limits<std::uint32_t>::max()) return Platform::IOReturnCode::badArgument;
    IOReturn status = success;
    auto client = openClient([&] { return node.openATA(); }, status);
    if (!client) return status;
    return client->smartReadLogAtAddress(address, buffer);
}

IOReturn pelr_ata_identify(const Platform::SMARTNode& node, std::array<std::uint8_t, 512>& buffer,
                           std::uint32_t& reportedSize)
{
    IOReturn status = success;
    auto client = openClient([&] { return node.openATA(); }, status);
    if (!client) return status;
    std::uint32_t size = 0;
    // Unlike the SMART page reads, this writes straight into the caller's buffer, so the content
    // counts only on success. The size starts at 0, which is what the caller gets if the command
    // never sets it.
    status = client->getATAIdentifyData(buffer, size);
    reportedSize = size;
    return status;
}

IOReturn pelr_ata_check_power_mode(const Platform::SMARTNode& node, std::uint8_t& mode)
{
    IOReturn status = success;
    auto client = openClient([&] { return node.openATA(); }, status);
    if (!client) return status;
    std::uint8_t answer = 0;
    status = client->checkPowerMode(answer);
    if (status == success) mode = answer;
    return status;
}

IOReturn pelr_nvme_read(const Platform::SMARTNode& node, std::array<std::uint8_t, 512>& log,
                        std::array<std::uint8_t, 4096>* identify)
{
    IOReturn status = success;
    auto client = openClient([&] { return node.openNVMe(); }, status);
    if (!client) return status;
    std::array<std::uint8_t, 512> own{};
    status = client->smartReadData(own);
    if (status != success) return status;
    log = own;
    // With a null identify the log alone decides the result. Otherwise the returned status is that
    // of the Identify read, so a failure here can come with a valid log.
    if (!identify) return success;
    return client->getIdentifyData(*identify, 0);
}

} // namespace DriveKit
