/*
 * Writes a patterned 1 MiB image, builds a simulated machine whose enclosure keeps its disk in
 * that image, and compares what the captured drive reads with the pattern. The loop runs once over
 * Bulk-Only and once over UAS, with a new machine, clock, host and capture each time. The capacity
 * is read first, because the last block and block size it reports set the read length, the
 * addresses tried and the file offsets compared.
 */
#include "USBRig.h"

#include <filesystem>
#include <fstream>
#include <string>

using USBRig::Bytes;

namespace {

// Each byte the low byte of (its offset × 7 + 3): a block from the wrong place shows.
std::uint8_t patterned(std::size_t offset) { return static_cast<std::uint8_t>((offset * 7 + 3) & 0xFF); }

// Packs a READ(10) block: the address goes high byte first into bytes 2 to 5, the block count into
// bytes 7 and 8. For lba 2032 (0x7F0) and 16 blocks those are 00 00 07 F0 and 00 10.
Bytes read10(std::uint32_t lba, std::uint16_t blocks)
{
    return {0x28, 0, static_cast<std::uint8_t>(lba >> 24), static_cast<std::uint8_t>(lba >> 16),
            static_cast<std::uint8_t>(lba >> 8), static_cast<std::uint8_t>(lba), 0,
            static_cast<std::uint8_t>(blocks >> 8), static_cast<std::uint8_t>(blocks), 0};
}

} // namespace

// An enclosure whose disk is a file serves the file's bytes over either
// transport: into memory the capture lends, into the caller's own, and as a
// copy; read after read, each from its own place.
TEST(CapturedUSBDrive, AFileBackedDiskServesTheFilesBytes)
{
    TestSupport::TemporaryFolder folder;
    constexpr std::size_t fileBytes = 1024 * 1024;
    {
        std::string content(fileBytes, '\0');
        for (std::size_t i = 0; i < fileBytes; ++i) content[i] = static_cast<char>(patterned(i));
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the machine that names the image is built.
        std::ofstream(folder / "disk.img", std::ios::binary) << content;
    }
    for (const char* settings : {R"("settings": ["bulkOnly"])", R"("settings": ["bulkOnly", "uas"], "currentSetting": 1)"}) {
        SCOPED_TRACE(settings);
        const std::string text = R"({"format": "pelloran-machine", "version": 1, "name": "file-backed",
          "smart": {"disk6": {"protocol": "ata", "identify": "file:../pages/ata/ssd-identify.hex",
                              "data": "file:../pages/ata/ssd-data.hex"}},
          "blockDevices": {"disk6": {"file": ")" + (folder / "disk.img").string() + R"("}},
          "usbHost": {"devices": )" + USBRig::enclosure(settings) + "}}";
        auto machine = Platform::SimulatedMachine::parse(text, TestSupport::fixturePath("machines/usb-test.json"));
        ASSERT_TRUE(machine.ok()) << machine.error().description;
        Support::ManualClock clock;
        Platform::SimulatedUSBHost host(machine.value(), clock);
        ASSERT_TRUE(host.problems().empty()) << ::testing::PrintToString(host.problems());
        DriveKit::CapturedUSBDrive::Options options;
        options.clock = &clock;
        options.isRoot = [] { return true; };
        auto captured = DriveKit::CapturedUSBDrive::capture(host, USBRig::location, options);
        ASSERT_TRUE(captured.ok()) << captured.error().description();
        auto& drive = *captured.value();
        EXPECT_EQ(drive.usesUAS(), std::string(settings).find("uas") != std::string::npos);

        const auto capacity = drive.command(Bytes{0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8, 4);
        ASSERT_TRUE(capacity.ok()) << capacity.error().description;
        // Widened to 32 bits before the shift: a plain byte would become a signed int, and 0x80 or
        // more shifted by 24 would run into its sign bit.
        const std::uint32_t lastBlock = (std::uint32_t{(*capacity)[0]} << 24) | (std::uint32_t{(*capacity)[1]} << 16) |
                                        (std::uint32_t{(*capacity)[2]} << 8) | (*capacity)[3];
        const std::uint32_t blockSize = (std::uint32_t{(*capacity)[4]} << 24) | (std::uint32_t{(*capacity)[5]} << 16) |
                                        (std::uint32_t{(*capacity)[6]} << 8) | (*capacity)[7];
        ASSERT_GT(blockSize, 0u);
        // Added in 64 bits, since a last block of 0xFFFFFFFF would otherwise wrap to 0. With
        // 512-byte blocks, (2047 + 1) × 512 gives the 1048576 bytes.
        ASSERT_EQ((std::uint64_t{lastBlock} + 1) * blockSize, fileBytes);

        constexpr std::uint16_t blocks = 16;
        const std::size_t length = std::size_t{blocks} * blockSize;
        // A failed ASSERT leaves the lambda alone, so a mismatch reports one byte and the test
        // goes on with the next read.
        const auto expectFile = [&](std::span<const std::uint8_t> got, std::uint32_t lba) {
            ASSERT_EQ(got.size(), length);
            for (std::size_t i = 0; i < length; ++i) {
                const std::size_t offset = std::size_t{lba} * blockSize + i;
                ASSERT_EQ(got[i], patterned(offset)) << "byte " << offset;
            }
        };
        // The third address makes the read end exactly on the last block: with a last block of
        // 2047 it is 2032, covering 2032 to 2047.
        for (const std::uint32_t lba : {0u, 7u, lastBlock + 1 - blocks}) {
            SCOPED_TRACE(lba);
            // The lent span may be longer than asked for, hence first(length) below. Its bytes are
            // compared before the next command is sent, as the memory stays the capture's.
            const auto lent = drive.readMemory(length);
            ASSERT_GE(lent.size(), length);
            const auto intoLent = drive.commandInto(read10(lba, blocks), lent.first(length), 4);
            ASSERT_TRUE(intoLent.ok()) << intoLent.error().description;
            EXPECT_EQ(*intoLent, static_cast<std::int64_t>(length));
            expectFile(lent.first(length), lba);

            Bytes own(length);
            ASSERT_TRUE(drive.commandInto(read10(lba, blocks), own, 4).ok());
            expectFile(own, lba);
            const auto copied = drive.command(read10(lba, blocks), static_cast<std::int64_t>(length), 4);
            ASSERT_TRUE(copied.ok());
            expectFile(*copied, lba);
        }
        // Past the end the drive refuses, and still reads afterwards.
        EXPECT_FALSE(drive.command(read10(lastBlock + 1, 1), blockSize, 4).ok());
        EXPECT_TRUE(drive.command(read10(0, 1), blockSize, 4).ok());
        drive.release();
    }
}
