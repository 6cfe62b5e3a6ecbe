/*
 * Builds one SG_IO request from the caller's spans, runs it and translates the kernel's reply.
 * Success means only that the ioctl went through: a command the device rejected also comes back as
 * an answer, so callers must check its status fields.
 */
#include "Platform/scsi/SGIO.h"

#include <scsi/sg.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>

namespace Platform {

Support::Result<SGIOAnswer, int> sendSGIO(int fd, std::span<const std::uint8_t> block, std::span<std::uint8_t> dataIn,
                                          std::span<std::uint8_t> sense, unsigned timeoutMilliseconds)
{
    std::array<unsigned char, 32> cdb{};
    if (block.empty() || block.size() > cdb.size() || dataIn.size() > std::numeric_limits<unsigned int>::max()) {
        return Support::failure(EINVAL);
    }
    std::copy(block.begin(), block.end(), cdb.begin());

    sg_io_hdr_t header{};
    header.interface_id = 'S';
    header.dxfer_direction = dataIn.empty() ? SG_DXFER_NONE : SG_DXFER_FROM_DEV;
    header.cmd_len = static_cast<unsigned char>(block.size());
    header.cmdp = cdb.data();
    // The header's field holds one byte, so longer buffers are capped; without the cap a 256-byte
    // buffer would be cast to 0.
    header.mx_sb_len = static_cast<unsigned char>(std::min<std::size_t>(sense.size(), 255));
    header.sbp = sense.empty() ? nullptr : sense.data();
    header.dxfer_len = static_cast<unsigned int>(dataIn.size());
    header.dxferp = dataIn.empty() ? nullptr : dataIn.data();
    header.timeout = timeoutMilliseconds;

    int result = 0;
    do {
        result = ::ioctl(fd, SG_IO, &header);
    } while (result < 0 && errno == EINTR);
    if (result < 0) return Support::failure(errno);

    SGIOAnswer answer;
    answer.status = header.status;
    answer.hostStatus = header.host_status;
    answer.driverStatus = header.driver_status;
    answer.ok = (header.info & SG_INFO_OK_MASK) == SG_INFO_OK;
    answer.senseLength = std::min<std::size_t>(header.sb_len_wr, header.mx_sb_len);
    // The residual is what was asked for but not moved: 512 asked with 112 left gives 400.
    // Clamping keeps the result between 0 and the buffer's length.
    const auto residual = std::clamp<long long>(header.resid, 0, header.dxfer_len);
    answer.transferred = static_cast<std::size_t>(header.dxfer_len - residual);
    return answer;
}

} // namespace Platform
