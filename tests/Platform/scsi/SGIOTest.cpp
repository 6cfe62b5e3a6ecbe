/*
 * Checks the two refusals sendSGIO can give without a disk: its own EINVAL for a command block
 * that is empty or longer than the interface takes, and the kernel's error for a descriptor that
 * is no SCSI device.
 */
#include "Platform/scsi/SGIO.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

namespace {

constexpr std::array<std::uint8_t, 6> inquiry{0x12, 0, 0, 0, 36, 0};

TEST(SGIO, RefusesBlocksTheInterfaceCannotTakeBeforeAskingTheKernel)
{
    // No descriptor is touched for these: -1 would give EBADF if it were.
    std::array<std::uint8_t, 36> data{};
    std::array<std::uint8_t, 32> sense{};
    const std::vector<std::uint8_t> tooLong(33, 0);
    for (const auto& block : {std::vector<std::uint8_t>{}, tooLong}) {
        const auto sent = Platform::sendSGIO(-1, block, data, sense, 1000);
        ASSERT_FALSE(sent.ok()) << block.size();
        EXPECT_EQ(sent.error(), EINVAL) << block.size();
    }
}

TEST(SGIO, ReportsTheKernelsRefusalOfSomethingThatIsNotADisk)
{
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::array<std::uint8_t, 36> data{};
    std::array<std::uint8_t, 32> sense{};
    const auto sent = Platform::sendSGIO(fd, inquiry, data, sense, 1000);
    ::close(fd);
    // Comes after the close, because a failing ASSERT leaves the test at once and would leak the
    // descriptor.
    ASSERT_FALSE(sent.ok());
    EXPECT_NE(sent.error(), 0);
    EXPECT_NE(sent.error(), EINTR);
}

} // namespace
