/*
 * Fetches the log and Identify pages of one drive and hands them to NVMeHealth::parse. Finding the
 * node, reading and parsing run in that order, and the first step that fails decides the Failure
 * returned.
 */
#include "DriveKit/smart/nvme/NVMeReader.h"

#include "DriveKit/commands/DriveCommands.h"

#include <array>

namespace DriveKit {

std::string NVMeReader::Failure::description() const
{
    switch (kind_) {
    case Kind::ioError: return "NVMe SMART read failed (IOReturn " + Platform::ioReturnText(code_) + ").";
    case Kind::noSMARTService: return "This drive doesn't expose NVMe SMART.";
    }
    return {};
}

Support::Result<NVMeHealth, NVMeReader::Failure> NVMeReader::read(const Platform::SMARTClients& clients,
                                                                  std::string_view bsdName)
{
    const auto node = clients.findNode(bsdName, Platform::SMARTProtocol::nvme);
    if (!node) return Support::failure(Failure::noSMARTService());
    std::array<std::uint8_t, NVMeHealth::logBytes> log{};
    std::array<std::uint8_t, NVMeHealth::identifyBytes> identify{};
    const IOReturn code = pelr_nvme_read(*node, log, &identify);
    // One call fills both buffers, so on an error neither is parsed and their zeros never pass for
    // readings.
    if (code != Platform::IOReturnCode::success) return Support::failure(Failure::ioError(code));
    auto health = NVMeHealth::parse(log, std::span<const std::uint8_t>(identify));
    // The log buffer has exactly the size parse demands, so this only guards the dereference
    // below.
    if (!health) return Support::failure(Failure::ioError(Platform::IOReturnCode::error));
    return std::move(*health);
}

} // namespace DriveKit
