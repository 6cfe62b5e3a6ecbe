/*
 * Opens plain files and disk names as read-only block devices and talks to them in raw SCSI
 * command blocks. A test writes an image whose bytes are known, opens it with openPath, hands
 * blocks to execute and compares the returned bytes, or the kind of failure, with what the image
 * implies. The same file covers the checks on disk names, the per-disk read limit found under a
 * sysfs-like folder, and the step that turns an SG_IO answer into a byte count or a failure.
 * Temporary folders stand for /sys and hold the images, so no real disk is needed.
 */
#include "Platform/blockdevice/HostBlockDevice.h"
#include "Platform/blockdevice/HostBlockDevices.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

using namespace Platform;
using Kind = BlockDevice::CommandFailure::Kind;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A file whose every byte names its 512-byte block (the block number's low byte).
std::filesystem::path makeDiskFile(const TestSupport::TemporaryFolder& folder, std::size_t blocks, std::size_t tail = 0)
{
    // The stream closes when the function returns, so the file is complete before a caller opens
    // it. Its length is blocks * 512 + tail.
    const auto path = folder / "disk.img";
    std::ofstream out(path, std::ios::binary);
    for (std::size_t block = 0; block < blocks; ++block) {
        // The low byte repeats after 256 blocks: block 299 is filled with 43, the same as block
        // 43.
        const std::string bytes(512, static_cast<char>(block & 0xFF));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    out.write(std::string(tail, 'x').data(), static_cast<std::streamsize>(tail));
    return path;
}

// Builds a READ (16) block: the address goes big-endian into bytes 2 to 9, the block count into
// bytes 10 to 13. The loops start at the low byte, so i = 0 fills byte 9 and byte 13; a count of 2
// ends up as 0, 0, 0, 2.
Bytes read16Block(std::uint64_t lba, std::uint32_t blocks)
{
    Bytes block(16, 0);
    block[0] = 0x88;
    for (int i = 0; i < 8; ++i) block[static_cast<std::size_t>(9 - i)] = static_cast<std::uint8_t>(lba >> (8 * i));
    for (int i = 0; i < 4; ++i) block[static_cast<std::size_t>(13 - i)] = static_cast<std::uint8_t>(blocks >> (8 * i));
    return block;
}

} // namespace

// The expectations are computed from the block size the device reports, because that size depends
// on where the temporary folder lies.
TEST(HostBlockDevice, TranslatesReadsOfAFileIntoAlignedReads)
{
    TestSupport::TemporaryFolder folder;
    // The file is 300 * 512 + 100 = 153700 bytes: 300 blocks of 512, or 37 blocks of 4096 with the
    // remainder cut off.
    auto opened = HostBlockDevice::openPath(makeDiskFile(folder, 300, 100));
    ASSERT_TRUE(opened.ok()) << opened.error().description;
    auto& device = *opened.value();
    EXPECT_EQ(device.route(), HostBlockDevice::Route::directRead);
    // The file system decides the block size for direct reads; the 100-byte tail is never a block.
    const auto blockSize = device.blockSize();
    EXPECT_EQ(device.totalBlocks(), (300 * 512 + 100) / blockSize);

    // READ CAPACITY (16) gives the last address, not the count, big-endian in bytes 0 to 7, and
    // the block size in bytes 8 to 11. With 512-byte blocks the last address is 299 = 0x012B, so
    // byte 7 is 0x2B, byte 6 is 0x01 and byte 10 is 0x02.
    Bytes capacity(32);
    ASSERT_EQ(*device.execute(Bytes{0x9E, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0}, capacity, 4), 32u);
    const std::uint64_t last = device.totalBlocks() - 1;
    EXPECT_EQ(capacity[7], static_cast<std::uint8_t>(last));
    EXPECT_EQ(capacity[6], static_cast<std::uint8_t>(last >> 8));
    EXPECT_EQ(capacity[10], static_cast<std::uint8_t>(blockSize >> 8));

    // Read into memory that is deliberately not aligned: the device bounces it.
    const std::uint64_t lba = 4096 / blockSize; // byte 4096, block 8 of the file
    // The spare byte lets the span start one past the allocation's aligned start and still hold
    // two full blocks.
    Bytes storage(2 * blockSize + 1);
    std::span<std::uint8_t> misaligned(storage.data() + 1, 2 * blockSize);
    const auto answer = device.execute(read16Block(lba, 2), misaligned, 10);
    ASSERT_TRUE(answer.ok()) << answer.error().description;
    EXPECT_EQ(*answer, 2u * blockSize);
    EXPECT_EQ(misaligned[0], 8);
    // The last byte read tells its 512-byte block in the image: with a device block of 512 it is
    // byte 5119, in block 9; with 4096 it is byte 12287, in block 23.
    EXPECT_EQ(misaligned[2 * blockSize - 1], static_cast<std::uint8_t>((4096 + 2 * blockSize - 1) / 512));

    // READ (10) the same way.
    Bytes ten(blockSize);
    // The address fits in byte 5 alone: it is 8 for 512-byte blocks and 1 for 4096-byte blocks.
    // Byte 8 asks for one block.
    const Bytes read10{0x28, 0, 0, 0, 0, static_cast<std::uint8_t>(lba), 0, 0, 1, 0};
    ASSERT_TRUE(device.execute(read10, ten, 10).ok());
    EXPECT_EQ(ten[0], 8);

    // Into the memory the device lends for it, where the data stay.
    const auto lent = device.readMemory(2 * blockSize);
    ASSERT_EQ(lent.size(), 2u * blockSize);
    ASSERT_TRUE(device.execute(read16Block(lba, 2), lent, 10).ok());
    EXPECT_EQ(lent[0], 8);
    EXPECT_EQ(lent[2 * blockSize - 1], static_cast<std::uint8_t>((4096 + 2 * blockSize - 1) / 512));
    // A request over the transfer limit gets an empty span rather than a shorter one, so a caller
    // has to look at the size before using the memory.
    EXPECT_TRUE(device.readMemory(BlockDevice::maxTransferBytes + 1).empty());
}

// Two kinds of failure are kept apart: refused for a command that is not a permitted read or does
// not fit the buffer, deviceError for a permitted command that the disk itself cannot answer.
TEST(HostBlockDevice, RefusesWritesAndReadsOutsideTheDisk)
{
    TestSupport::TemporaryFolder folder;
    const auto path = makeDiskFile(folder, 128);
    const auto contents = TestSupport::readFile(path);
    auto opened = HostBlockDevice::openPath(path);
    ASSERT_TRUE(opened.ok());
    auto& device = *opened.value();
    // Room for four blocks, so the five-block read below is inside the disk yet too large for the
    // buffer.
    Bytes data(4 * device.blockSize());
    struct Case {
        Bytes block;
        Kind kind;
    };
    // In the wrapping case, an address of 2^64 - 1 plus 2 blocks comes to 1 in 64 bits. A check
    // that merely compared that sum with the disk's size would let it through.
    const Case cases[] = {
        {{0x2A, 0, 0, 0, 0, 0, 0, 0, 1, 0}, Kind::refused},                      // WRITE (10)
        {{0x8A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}, Kind::refused},    // WRITE (16)
        {{0x85, 0x08, 0x0E, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xEC, 0}, Kind::refused}, // pass-through
        {read16Block(device.totalBlocks(), 1), Kind::deviceError},               // one past the end
        {read16Block(~std::uint64_t{0}, 2), Kind::deviceError},                  // lba + blocks wraps
        {read16Block(0, 5), Kind::refused},                                      // more than the buffer holds
        {{0x12, 0, 0, 0, 36, 0}, Kind::deviceError},                             // no SCSI layer to ask
    };
    for (const auto& c : cases) {
        const auto answer = device.execute(c.block, data, 10);
        ASSERT_FALSE(answer.ok()) << int(c.block[0]);
        EXPECT_EQ(answer.error().kind, c.kind) << answer.error().description;
    }
    // The file is as it was: nothing was written.
    EXPECT_EQ(TestSupport::readFile(path), contents);
}

TEST(HostBlockDevice, OpensOnlyFilesAndDisksAndNeverADiskUnderTests)
{
    TestSupport::TemporaryFolder folder;
    EXPECT_FALSE(HostBlockDevice::openPath(folder.path()).ok()); // a directory
    EXPECT_FALSE(HostBlockDevice::openPath(folder / "missing").ok());
    const auto fifo = folder / "fifo";
    // Opening a FIFO for reading normally blocks until a writer appears. Mode 0600 lets the owner
    // open it, so permissions are not what causes the refusal.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(HostBlockDevice::openPath(fifo).ok()); // refused without hanging on the open
    EXPECT_FALSE(HostBlockDevice::openPath("/dev/null").ok()); // a character device

    // The tests run with PELLORAN_UNDER_TESTS set: no real disk opens, by name or by path.
    for (const auto* name : {"sda", "vda", "nvme0n1"}) {
        const auto disk = HostBlockDevice::openDisk(name);
        ASSERT_FALSE(disk.ok());
        EXPECT_EQ(disk.error().description, "real disks are not opened under tests");
    }
    // Names that could leave /dev or /sys are refused before any path is made.
    for (const auto* name : {"../sda", "sda/../../etc", ".", "", "SDA", "sd-a"}) {
        const auto disk = HostBlockDevice::openDisk(name);
        ASSERT_FALSE(disk.ok());
        EXPECT_NE(disk.error().description, "real disks are not opened under tests") << name;
    }
}

TEST(HostBlockDevices, ReadLimitComesFromTheQueueOfTheDisk)
{
    TestSupport::TemporaryFolder sys;
    // Lays out block/<disk>/queue/max_sectors_kb below the temporary folder, as sysfs does.
    auto writeLimit = [&](const std::string& disk, const std::string& value) {
        std::filesystem::create_directories(sys / ("block/" + disk + "/queue"));
        TestSupport::writeFile(sys / ("block/" + disk + "/queue/max_sectors_kb"), value);
    };
    writeLimit("sda", "1280\n");
    writeLimit("sdb", "0\n");
    writeLimit("sdc", "lots\n");
    const HostBlockDevices devices(sys.path(), sys.path());
    // The value is in units of 1024 bytes and its trailing newline is accepted: 1280 becomes
    // 1310720 bytes. A zero, a word or a missing file gives no limit at all, not a limit of zero.
    EXPECT_EQ(devices.maxReadBytes("sda"), 1280 * 1024);
    EXPECT_EQ(devices.maxReadBytes("sdb"), std::nullopt);
    EXPECT_EQ(devices.maxReadBytes("sdc"), std::nullopt);
    EXPECT_EQ(devices.maxReadBytes("sdz"), std::nullopt);
    // Taken as a path below block/, this name would lead back to sda's existing file, so the empty
    // result comes from refusing the name.
    EXPECT_EQ(devices.maxReadBytes("../block/sda"), std::nullopt);
}

// outcomeOf needs no open device, so made-up answers can cover cases that a working disk would
// hardly produce.
TEST(HostBlockDevice, WhatAnSGIOAnswerMeans)
{
    // Fixed-format sense (0x70) holds its key in byte 2: 1 is a recovered error, 3 a medium error.
    // Descriptor format (0x72) holds the key in byte 1, so both layouts have to be read.
    const Bytes recovered{0x70, 0, 0x01, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x17, 0x01, 0, 0, 0, 0};
    const Bytes mediumError{0x70, 0, 0x03, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x11, 0x00, 0, 0, 0, 0};
    const Bytes recoveredDescriptor{0x72, 0x01, 0x17, 0x01, 0, 0, 0, 0};
    // When bytes is set the read must succeed with that count, and kind and says are not looked
    // at.
    struct Case {
        const char* name;
        SGIOAnswer answer;
        Bytes sense;
        std::optional<std::size_t> bytes; // read, or else
        Kind kind;
        const char* says;
    };
    const auto answer = [](bool ok, std::uint8_t status, std::uint16_t host, std::size_t senseLength, std::size_t moved) {
        SGIOAnswer a;
        a.ok = ok;
        a.status = status;
        a.hostStatus = host;
        a.senseLength = senseLength;
        a.transferred = moved;
        return a;
    };
    // A check condition (status 0x02) still counts as a good read if its sense says recovered and
    // the host status is 0. With host status 0x07 the same sense is a failure, since the transfer
    // itself cannot be relied on.
    const Case cases[] = {
        {"a good read", answer(true, 0, 0, 0, 65536), {}, 65536, Kind::ioError, ""},
        {"a short read gives what came", answer(true, 0, 0, 0, 2048), {}, 2048, Kind::ioError, ""},
        {"recovered after retries", answer(false, 0x02, 0, 18, 4096), recovered, 4096, Kind::ioError, ""},
        {"recovered, descriptor sense", answer(false, 0x02, 0, 8, 4096), recoveredDescriptor, 4096, Kind::ioError, ""},
        {"recovered sense but a host error", answer(false, 0x02, 0x07, 18, 4096), recovered, std::nullopt,
         Kind::deviceError, "READ (10): check condition, sense 70 00 01"},
        {"host error alone", answer(false, 0, 0x07, 0, 0), {}, std::nullopt, Kind::ioError,
         "READ (10): status 0x00, host 0x0007"},
        {"medium error", answer(false, 0x02, 0, 18, 0), mediumError, std::nullopt, Kind::deviceError,
         "READ (10): check condition, sense"},
        {"timed out", answer(false, 0, 0x03, 0, 0), {}, std::nullopt, Kind::timedOut, "no answer in time"},
        {"unplugged", answer(false, 0, 0x01, 0, 0), {}, std::nullopt, Kind::gone, "the disk is gone"},
        {"busy", answer(false, 0x08, 0, 0, 0), {}, std::nullopt, Kind::ioError, "status 0x08"},
        // The kernel's sense length is not trusted past the caller's buffer.
        {"sense longer than the buffer", answer(false, 0x02, 0, 255, 0), mediumError, std::nullopt, Kind::deviceError,
         "check condition"},
    };
    for (const auto& c : cases) {
        const auto outcome = HostBlockDevice::outcomeOf(c.answer, c.sense, "READ (10)");
        if (c.bytes) {
            ASSERT_TRUE(outcome.ok()) << c.name << ": " << outcome.error().description;
            EXPECT_EQ(outcome.value(), *c.bytes) << c.name;
        } else {
            ASSERT_FALSE(outcome.ok()) << c.name;
            EXPECT_EQ(outcome.error().kind, c.kind) << c.name;
            EXPECT_NE(outcome.error().description.find(c.says), std::string::npos)
                << c.name << ": " << outcome.error().description;
        }
    }
}
