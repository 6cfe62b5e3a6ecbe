/*
 * Opens a disk's device node and sends it SMART commands from this process. openNode yields an
 * owned descriptor once it has checked what was opened; ataInterface or nvmeInterface then takes
 * it over for the life of the client. ATA methods go through send, which picks the transfer
 * direction and lets blocks_ choose the block form, to sendBlock for the SG_IO call; NVMe methods
 * go through admin to one ioctl. Both routes turn errno values and device statuses into IOReturn
 * codes.
 */
#include "Platform/smart/HostSMARTDevice.h"

#include "Platform/scsi/SGIO.h"
#include "Platform/smart/ATAPassThrough.h"

#include <fcntl.h>
#include <linux/nvme_ioctl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

namespace Platform::HostSMARTDevice {

namespace {

// Given to the kernel with each SG_IO and NVMe command, so one command is allowed ten seconds.
constexpr unsigned commandTimeoutMilliseconds = 10'000;

// Output arguments are written on success alone, so a caller's earlier values survive a failed
// command.
class HostATAInterface final : public ATASMARTInterface {
public:
    HostATAInterface(std::unique_ptr<OpenNode> file, bool overUSB) : file_(std::move(file)), blocks_(overUSB) {}

    IOReturn smartReturnStatus(bool& thresholdExceeded) override
    {
        std::optional<ATARegisters> registers;
        const IOReturn status = send(ATAPassThrough::smartReturnStatus(), {}, registers, nullptr);
        if (status != IOReturnCode::success) return status;
        // A translation that ignores CK_COND returns no registers: the answer is unknown.
        if (!registers) return IOReturnCode::unsupported;
        // The registers may hold no recognisable verdict; that becomes an error, since reporting
        // either a pass or a failure would be a guess.
        const auto exceeded = ATAPassThrough::thresholdExceeded(*registers);
        if (!exceeded) return IOReturnCode::error;
        thresholdExceeded = *exceeded;
        return IOReturnCode::success;
    }

    IOReturn smartReadData(std::span<std::uint8_t, 512> page) override
    {
        return readInto(ATAPassThrough::smartReadData(), page);
    }

    IOReturn smartReadDataThresholds(std::span<std::uint8_t, 512> page) override
    {
        return readInto(ATAPassThrough::smartReadThresholds(), page);
    }

    IOReturn smartExecuteOffLineImmediate(bool extendedTest) override
    {
        std::optional<ATARegisters> registers;
        return send(ATAPassThrough::smartExecuteOffLineImmediate(extendedTest), {}, registers, nullptr);
    }

    IOReturn smartReadLogAtAddress(std::uint32_t address, std::span<std::uint8_t> buffer) override
    {
        // Whole 512-byte blocks, 1 to 255 of them, of a log address that fits a byte.
        if (address > 0xFF || buffer.empty() || buffer.size() % 512 != 0 || buffer.size() / 512 > 255) {
            return IOReturnCode::badArgument;
        }
        // The check above makes both narrowing casts lossless: 1024 bytes give 2 blocks, and the
        // upper limit of 255 * 512 = 130560 bytes still fits the one-byte count.
        const auto blocks = static_cast<std::uint8_t>(buffer.size() / 512);
        return readInto(ATAPassThrough::smartReadLog(static_cast<std::uint8_t>(address), blocks), buffer);
    }

    IOReturn checkPowerMode(std::uint8_t& mode) override
    {
        std::optional<ATARegisters> registers;
        const IOReturn status = send(ATAPassThrough::checkPowerMode(), {}, registers, nullptr);
        if (status != IOReturnCode::success) return status;
        // The answer is the count register: without the registers there is none.
        if (!registers) return IOReturnCode::unsupported;
        mode = registers->count;
        return IOReturnCode::success;
    }

    IOReturn getATAIdentifyData(std::span<std::uint8_t> buffer, std::uint32_t& reportedSize) override
    {
        if (buffer.size() < 512) return IOReturnCode::badArgument;
        // A page of exactly 512 bytes is requested whatever the buffer's size; bytes of a larger
        // buffer past the first 512 stay as they were.
        std::array<std::uint8_t, 512> page{};
        std::optional<ATARegisters> registers;
        std::size_t transferred = 0;
        const IOReturn status = send(ATAPassThrough::identifyDevice(), page, registers, &transferred);
        if (status != IOReturnCode::success) return status;
        std::copy(page.begin(), page.end(), buffer.begin());
        // The count sendSGIO reported for the transfer, which sendBlock stored through the
        // pointer; it is not the buffer's size.
        reportedSize = static_cast<std::uint32_t>(transferred);
        return status;
    }

private:
    IOReturn readInto(const ATAPassThrough::Command& command, std::span<std::uint8_t> destination)
    {
        // The data lands in a zeroed scratch buffer first, because a command may fail after part
        // of it has arrived.
        std::vector<std::uint8_t> bytes(destination.size(), 0);
        std::optional<ATARegisters> registers;
        const IOReturn status = send(command, bytes, registers, nullptr);
        if (status == IOReturnCode::success) std::copy(bytes.begin(), bytes.end(), destination.begin());
        return status;
    }

    // One command in the block this disk takes (ATAPassThrough::BlockChoice);
    // `data` is empty for a non-data command.
    IOReturn send(const ATAPassThrough::Command& command, std::span<std::uint8_t> data,
                  std::optional<ATARegisters>& registers, std::size_t* transferred)
    {
        // Direction follows from the buffer alone, so a read command passed with empty data would
        // be sent as a non-data command.
        const auto transfer = data.empty() ? ATAPassThrough::Transfer::none : ATAPassThrough::Transfer::fromDevice;
        const auto outcome = blocks_.send(command, transfer, [&](std::span<const std::uint8_t> block) {
            return sendBlock(block, data, transferred);
        });
        registers = outcome.registers;
        return outcome.status;
    }

    // One SG_IO round trip.
    ATAPassThrough::Outcome sendBlock(std::span<const std::uint8_t> block, std::span<std::uint8_t> data,
                                      std::size_t* transferred)
    {
        std::array<std::uint8_t, 32> sense{};
        const auto sent = sendSGIO(file_->fd(), block, data, sense, commandTimeoutMilliseconds);
        // The call itself failed, so there is no device status or sense data to interpret.
        if (!sent.ok()) return {ioReturnFromErrno(sent.error()), std::nullopt};
        const SGIOAnswer& answer = sent.value();
        if (transferred) *transferred = answer.transferred;
        return ATAPassThrough::interpret(ATAPassThrough::Answer{
            answer.status, answer.hostStatus, answer.driverStatus,
            std::span<const std::uint8_t>(sense.data(), answer.senseLength)});
    }

    std::unique_ptr<OpenNode> file_;
    ATAPassThrough::BlockChoice blocks_;
};

class HostNVMeInterface final : public NVMeSMARTInterface {
public:
    explicit HostNVMeInterface(std::unique_ptr<OpenNode> file) : file_(std::move(file)) {}

    IOReturn smartReadData(std::span<std::uint8_t, 512> log) override
    {
        std::array<std::uint8_t, 512> page{};
        constexpr std::uint32_t numberOfDwordsLower = 512 / 4 - 1;
        // The dword count is zero-based and sits in the upper half of cdw10: 512 / 4 - 1 = 127, or
        // 0x7F, which with log 0x02 gives 0x007F0002.
        const IOReturn status = admin(0x02, 0xFFFF'FFFFu, (numberOfDwordsLower << 16) | 0x02, page);
        if (status == IOReturnCode::success) std::copy(page.begin(), page.end(), log.begin());
        return status;
    }

    // The caller's buffer is itself the transfer target here, so its contents count only after
    // success.
    IOReturn getIdentifyData(std::span<std::uint8_t, 4096> identify, std::uint32_t namespaceID) override
    {
        // Namespace 0: CNS 01h, the controller; any other: CNS 00h, that namespace.
        return admin(0x06, namespaceID, namespaceID == 0 ? 0x01 : 0x00, identify);
    }

private:
    IOReturn admin(std::uint8_t opcode, std::uint32_t nsid, std::uint32_t cdw10, std::span<std::uint8_t> data)
    {
        nvme_admin_cmd command{};
        command.opcode = opcode;
        command.nsid = nsid;
        command.addr = reinterpret_cast<std::uintptr_t>(data.data());
        command.data_len = static_cast<std::uint32_t>(data.size());
        command.cdw10 = cdw10;
        command.timeout_ms = commandTimeoutMilliseconds;
        // Three outcomes: below zero the ioctl failed and errno tells why, zero is success, and
        // above zero it is the drive's own completion status.
        const int result = ::ioctl(file_->fd(), NVME_IOCTL_ADMIN_CMD, &command);
        if (result < 0) return ioReturnFromErrno(errno);
        if (result == 0) return IOReturnCode::success;
        // An NVMe completion status: generic "invalid opcode" or "invalid field" means unsupported.
        const int type = (result >> 8) & 0x7;
        const int code = result & 0xFF;
        // Type sits in bits 8 to 10 and code in the low byte, so higher flag bits drop out: 0x4002
        // gives type 0, code 0x02, hence unsupported, while 0x0102 gives type 1 and deviceError.
        if (type == 0 && (code == 0x01 || code == 0x02)) return IOReturnCode::unsupported;
        return IOReturnCode::deviceError;
    }

    std::unique_ptr<OpenNode> file_;
};

} // namespace

OpenNode::~OpenNode()
{
    if (fd_ >= 0) ::close(fd_);
}

Support::Result<std::unique_ptr<OpenNode>, IOReturn> openNode(const HostDiskNode& node)
{
    // Non-blocking so an empty card reader does not hang the open; never
    // following a link, the path is built from a checked name.
    const int fd = ::open(node.devicePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return Support::failure(ioReturnFromErrno(errno));
    // Owned from here on, so the failure returns below close the descriptor.
    auto open = std::make_unique<OpenNode>(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISBLK(info.st_mode)) return Support::failure(IOReturnCode::noDevice);
    // Compares the opened descriptor, not the path, so a name that has passed to another disk
    // since the lookup is caught. Without a recorded device number only the block-device check
    // above applies.
    if (node.deviceNumber && (::major(info.st_rdev) != node.deviceNumber->major ||
                              ::minor(info.st_rdev) != node.deviceNumber->minor)) {
        return Support::failure(IOReturnCode::noDevice);
    }
    return open;
}

std::unique_ptr<ATASMARTInterface> ataInterface(std::unique_ptr<OpenNode> node, bool overUSB)
{
    return std::make_unique<HostATAInterface>(std::move(node), overUSB);
}

std::unique_ptr<NVMeSMARTInterface> nvmeInterface(std::unique_ptr<OpenNode> node)
{
    return std::make_unique<HostNVMeInterface>(std::move(node));
}

} // namespace Platform::HostSMARTDevice
