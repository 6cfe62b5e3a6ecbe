/*
 * Opens a whole disk or a regular file read-only and answers SCSI command blocks on it. Opening
 * settles the block count, the block size and one of two routes, which then stay with the object.
 * On the SCSI route a command block goes to the kernel's generic SCSI interface; on the direct
 * route it is translated into positional reads through a DeadlineReader, or answered from the
 * stored sizes. On both routes a block is parsed as a read-only command before anything reaches
 * the device. A device found gone sets a flag that makes later commands fail at once.
 */
#include "Platform/blockdevice/HostBlockDevice.h"

#include "Platform/DiskName.h"
#include "Platform/Machine.h"
#include "Platform/blockdevice/ReadOnlyCommand.h"
#include "Platform/devicetree/SysfsValues.h"
#include "Platform/scsi/SGIO.h"
#include "Platform/smart/SenseData.h"
#include "Support/Numbers.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Platform {

namespace {

constexpr auto smallestBlock = static_cast<std::uint32_t>(BlockDevice::smallestBlockSize);

// The number comes first, in hex, then the system's text: EIO, which is 5, gives "0x00000005
// Input/output error".
std::string errnoText(int error)
{
    return fmt::format("0x{:08X} {}", static_cast<std::uint32_t>(error), std::strerror(error));
}

// The defaults stand wherever the file system gives no alignment or one that is not usable.
struct FileFacts {
    std::uint64_t totalBlocks = 0;
    std::uint32_t blockSize = smallestBlock;
    std::size_t memoryAlignment = smallestBlock;
};

// A regular file's blocks: the direct-I/O alignment the file system asks for
// when it says, else 512 bytes. A tail shorter than one block is not read.
FileFacts regularFileFacts(int fd, std::uint64_t sizeBytes)
{
    FileFacts facts;
#ifdef STATX_DIOALIGN
    struct statx info {};
    // The empty path with AT_EMPTY_PATH asks about the descriptor itself, so the answer is for the
    // file that was opened. The call can succeed without filling the field, so the mask has to be
    // checked as well.
    if (statx(fd, "", AT_EMPTY_PATH, STATX_DIOALIGN, &info) == 0 && (info.stx_mask & STATX_DIOALIGN) != 0) {
        if (BlockDevice::isUsableBlockSize(info.stx_dio_offset_align)) facts.blockSize = info.stx_dio_offset_align;
        if (info.stx_dio_mem_align > 0 && info.stx_dio_mem_align <= BlockDevice::largestBlockSize) {
            facts.memoryAlignment = info.stx_dio_mem_align;
        }
    }
#endif
    // Memory is aligned to at least one block: an offset alignment of 4096 with a memory alignment
    // of 512 gives 4096 for both.
    facts.memoryAlignment = std::max<std::size_t>(facts.memoryAlignment, facts.blockSize);
    // The division rounds down: 10000 bytes in blocks of 4096 give 2 blocks, and the last 1808
    // bytes lie outside them. An empty file gives 0 blocks.
    facts.totalBlocks = sizeBytes / facts.blockSize;
    return facts;
}

// A version number of 30000 means 3.0.0 of the sg driver, the first with the SG_IO header
// interface. A device that does not know the ioctl fails it, which sends its reads down the direct
// route.
bool hasSCSILayer(int fd)
{
    int version = 0;
    return ioctl(fd, SG_GET_VERSION_NUM, &version) == 0 && version >= 30000;
}

// Opens without blocking (a FIFO or a tape would otherwise hang the open), then
// clears O_NONBLOCK. O_DIRECT is asked for first; a file system that refuses it
// gets a plain read-only descriptor.
int openReadOnly(int directoryFd, const char* path, int extraFlags, bool& throughCache)
{
    const int base = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | extraFlags;
    throughCache = false;
    int fd = openat(directoryFd, path, base | O_DIRECT);
    // Only EINVAL, the answer of a file system without direct I/O, leads to a second try. After
    // any other error the descriptor is returned as it is, with errno still telling the caller
    // why.
    if (fd < 0 && errno == EINVAL) {
        throughCache = true;
        fd = openat(directoryFd, path, base);
    }
    if (fd < 0) return fd;
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) (void)fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// A command's time-out in whole milliseconds, from 1 ms to an hour; a time-out
// that is not a number gets a minute.
unsigned int commandMilliseconds(double timeoutSeconds)
{
    // Out-of-range values are pulled to the nearest end: 0 or a negative time-out becomes 1 ms,
    // 2.5 s becomes 2500 ms and two hours become 3600000 ms. NaN compares false with both ends and
    // passes through the clamp, so the fallback in the next line has to catch it.
    const double milliseconds = std::clamp(timeoutSeconds * 1000.0, 1.0, 3600.0 * 1000.0);
    return Support::Numbers::checkedIntegral<unsigned int>(milliseconds).value_or(60'000);
}

// Bytes in hex with single spaces between them, such as "70 00 03"; no sense bytes give an empty
// text.
std::string senseText(std::span<const std::uint8_t> sense)
{
    std::string text;
    for (const auto byte : sense) text += fmt::format("{}{:02X}", text.empty() ? "" : " ", byte);
    return text;
}

} // namespace

// Takes ownership of `fd`: the shared descriptor closes it when its last holder lets go, which may
// be a late read and not this object. `fd_` is a plain copy of the number for the ioctl calls and
// must not be closed separately.
HostBlockDevice::HostBlockDevice(int fd, Route route, std::uint64_t totalBlocks, std::uint32_t blockSize,
                                 std::size_t memoryAlignment, bool throughCache, std::string description)
    : fd_(fd), descriptor_(new int(fd),
                           [](const int* owned) {
                               close(*owned);
                               delete owned;
                           }),
      route_(route), totalBlocks_(totalBlocks), blockSize_(blockSize), memoryAlignment_(memoryAlignment),
      throughCache_(throughCache), description_(std::move(description))
{
    // Only the direct route has a reader; on the SCSI route `reader_` stays null, so code that
    // uses it must know the route first. The reader's memory is aligned to 4096 bytes or more,
    // even for a disk with 512-byte blocks.
    if (route_ == Route::directRead) {
        reader_ = std::make_unique<DeadlineReader>(descriptor_, std::max<std::size_t>(memoryAlignment_, 4096));
    }
}

// The reader goes first: a read still out keeps its own hold on the descriptor.
HostBlockDevice::~HostBlockDevice() { reader_.reset(); }

// Facts come from sysfs before the device node is touched, so a name that is no whole disk, or a
// block size that cannot be handled, is refused without opening the disk.
Support::Result<std::unique_ptr<HostBlockDevice>, HostBlockDevice::OpenFailure>
HostBlockDevice::openDisk(std::string_view name, const std::filesystem::path& sysRoot,
                          const std::filesystem::path& devRoot)
{
    // The name becomes part of paths below both roots, so it is checked before any path is built
    // from it.
    if (!DiskName::isPlain(name)) {
        return Support::failure(OpenFailure{fmt::format("\"{}\" is not a disk name", name)});
    }
    if (underTests()) return Support::failure(OpenFailure{"real disks are not opened under tests"});
    const std::string disk(name);
    const auto sysDisk = sysRoot / "block" / disk;
    // Partitions have no entry of their own directly under `block`, so a missing size here also
    // turns away a partition's name.
    const auto sectors = SysfsValues::readDecimal(sysDisk / "size");
    const auto logical = SysfsValues::readDecimal(sysDisk / "queue" / "logical_block_size");
    if (!sectors) return Support::failure(OpenFailure{disk + " is not a whole disk of this computer"});
    if (!logical || !BlockDevice::isUsableBlockSize(*logical)) {
        return Support::failure(OpenFailure{disk + " has a block size Pelloran does not read"});
    }

    const int devFd = open(devRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (devFd < 0) return Support::failure(OpenFailure{"cannot open " + devRoot.string() + ": " + errnoText(errno)});
    bool throughCache = false;
    // Opening relative to the directory with O_NOFOLLOW makes a symbolic link under that name fail
    // instead of leading to another device.
    const int fd = openReadOnly(devFd, disk.c_str(), O_NOFOLLOW, throughCache);
    // Saved before `close`, which may overwrite errno.
    const int openError = errno;
    close(devFd);
    const auto node = (devRoot / disk).string();
    if (fd < 0) return Support::failure(OpenFailure{"cannot open " + node + ": " + errnoText(openError)});
    struct stat info {};
    // Asks the open descriptor, not the path, so the answer holds for what was really opened.
    if (fstat(fd, &info) != 0 || !S_ISBLK(info.st_mode)) {
        close(fd);
        return Support::failure(OpenFailure{node + " is not a block device"});
    }
    // sysfs counts the size in 512-byte sectors whatever the logical block size.
    const auto blockSize = static_cast<std::uint32_t>(*logical);
    // For example, 8000000 sectors on a disk with 4096-byte blocks are 4096000000 bytes, so
    // 1000000 blocks.
    const std::uint64_t totalBlocks = Support::Numbers::saturatingMultiply(*sectors, std::uint64_t{512}) / blockSize;
    const auto route = hasSCSILayer(fd) ? Route::scsi : Route::directRead;
    const auto description = node + (route == Route::scsi ? " (SCSI)" : " (direct reads)");
    return std::unique_ptr<HostBlockDevice>(
        new HostBlockDevice(fd, route, totalBlocks, blockSize, blockSize, throughCache, description));
}

// Unlike `openDisk`, follows symbolic links and takes regular files as well. Sizes come from the
// descriptor by ioctl or fstat, not from sysfs.
Support::Result<std::unique_ptr<HostBlockDevice>, HostBlockDevice::OpenFailure>
HostBlockDevice::openPath(const std::filesystem::path& path)
{
    struct stat before {};
    if (stat(path.c_str(), &before) != 0) {
        return Support::failure(OpenFailure{"cannot open " + path.string() + ": " + errnoText(errno)});
    }
    // Checked before the open, because merely opening some other kinds of node, such as a tape,
    // can act on the device.
    if (!S_ISBLK(before.st_mode) && !S_ISREG(before.st_mode)) {
        return Support::failure(OpenFailure{path.string() + " is neither a block device nor a regular file"});
    }
    if (S_ISBLK(before.st_mode) && underTests()) {
        return Support::failure(OpenFailure{"real disks are not opened under tests"});
    }
    bool throughCache = false;
    const int fd = openReadOnly(AT_FDCWD, path.c_str(), 0, throughCache);
    if (fd < 0) return Support::failure(OpenFailure{"cannot open " + path.string() + ": " + errnoText(errno)});
    struct stat info {};
    // The path may have been replaced between the two calls. The branches below, and the test rule
    // above, rely on the type seen first, so a different type ends the open.
    if (fstat(fd, &info) != 0 || (info.st_mode & S_IFMT) != (before.st_mode & S_IFMT)) {
        close(fd);
        return Support::failure(OpenFailure{path.string() + " changed while it was opened"});
    }

    if (S_ISREG(info.st_mode)) {
        const auto facts = regularFileFacts(fd, static_cast<std::uint64_t>(info.st_size));
        return std::unique_ptr<HostBlockDevice>(new HostBlockDevice(fd, Route::directRead, facts.totalBlocks,
                                                                    facts.blockSize, facts.memoryAlignment,
                                                                    throughCache, path.string() + " (file)"));
    }
    std::uint64_t bytes = 0;
    int logical = 0;
    // BLKSSZGET fills a signed int, so values of 0 or less are ruled out before the cast to
    // unsigned.
    if (ioctl(fd, BLKGETSIZE64, &bytes) != 0 || ioctl(fd, BLKSSZGET, &logical) != 0 || logical <= 0 ||
        !BlockDevice::isUsableBlockSize(static_cast<std::uint64_t>(logical))) {
        close(fd);
        return Support::failure(OpenFailure{path.string() + ": the system gives no usable size or block size"});
    }
    const auto blockSize = static_cast<std::uint32_t>(logical);
    const auto route = hasSCSILayer(fd) ? Route::scsi : Route::directRead;
    const auto description = path.string() + (route == Route::scsi ? " (SCSI)" : " (direct reads)");
    return std::unique_ptr<HostBlockDevice>(
        new HostBlockDevice(fd, route, bytes / blockSize, blockSize, blockSize, throughCache, description));
}

// Lends the reader's memory, so that a later read into it through `execute` needs no copy. Empty
// on the SCSI route, where there is no reader, and for sizes that `execute` would refuse; the
// caller then brings its own buffer. After a timed-out read, ask again instead of reusing the old
// span.
std::span<std::uint8_t> HostBlockDevice::readMemory(std::size_t bytes)
{
    if (route_ != Route::directRead || bytes > maxTransferBytes) return {};
    return reader_->memory(bytes);
}

// The single entry for both routes. On success the value is the number of bytes placed in
// `dataIn`, which can be fewer than its size.
Support::Result<std::size_t, HostBlockDevice::CommandFailure>
HostBlockDevice::execute(std::span<const std::uint8_t> block, std::span<std::uint8_t> dataIn, double timeoutSeconds)
{
    // Nothing in these functions clears `gone_`, so once a disk has vanished no further command
    // reaches the descriptor, even if a disk comes back under the same name.
    if (gone_) return Support::failure(CommandFailure{CommandFailure::Kind::gone, description_ + " is gone"});
    if (dataIn.size() > maxTransferBytes) {
        return Support::failure(CommandFailure{CommandFailure::Kind::refused,
                                               fmt::format("a transfer of {} bytes is too large", dataIn.size())});
    }
    if (route_ == Route::scsi) return sendThroughSG(block, dataIn, timeoutSeconds);
    return translate(block, dataIn, timeoutSeconds);
}

// Sorts an errno into the kinds callers act on, and marks the device gone for ENODEV and ENXIO, so
// calling it changes state.
HostBlockDevice::CommandFailure HostBlockDevice::failureFromErrno(int error, std::string_view what)
{
    using Kind = CommandFailure::Kind;
    Kind kind = Kind::ioError;
    if (error == ENODEV || error == ENXIO) {
        kind = Kind::gone;
        gone_ = true;
    } else if (error == EIO || error == ENODATA || error == EILSEQ || error == EBADMSG) {
        kind = Kind::deviceError;
    } else if (error == ETIMEDOUT) {
        kind = Kind::timedOut;
    }
    return CommandFailure{kind, std::string(what) + ": " + errnoText(error)};
}

Support::Result<std::size_t, HostBlockDevice::CommandFailure>
HostBlockDevice::sendThroughSG(std::span<const std::uint8_t> block, std::span<std::uint8_t> dataIn,
                               double timeoutSeconds)
{
    using Kind = CommandFailure::Kind;
    // The gate for this route: the caller's bytes are sent as they are, but only if they parse as
    // a known read-only command.
    const auto command = ReadOnlyCommand::parse(block);
    if (!command) return Support::failure(CommandFailure{Kind::refused, "not a read-only command; not sent"});

    std::array<std::uint8_t, 32> sense{};
    const auto sent = sendSGIO(fd_, block, dataIn, sense, commandMilliseconds(timeoutSeconds));
    // This is a failure of the sending itself, told by an errno. A command that was sent but went
    // wrong comes back as an answer, which `outcomeOf` judges.
    if (!sent.ok()) return Support::failure(failureFromErrno(sent.error(), command->name()));
    const auto outcome = outcomeOf(sent.value(), std::span<const std::uint8_t>(sense.data(), sent.value().senseLength),
                                   command->name());
    // `outcomeOf` only classifies, so the lasting mark is set here.
    if (!outcome.ok() && outcome.error().kind == Kind::gone) gone_ = true;
    return outcome;
}

// Turns an answer into a byte count or a failure. The order matters: recovered errors are let
// through first, then the host's own verdicts, then the disk's check condition, and the rest is
// reported with its raw status numbers.
Support::Result<std::size_t, HostBlockDevice::CommandFailure>
HostBlockDevice::outcomeOf(const SGIOAnswer& answer, std::span<const std::uint8_t> sense, const std::string& commandName)
{
    using Kind = CommandFailure::Kind;
    if (!answer.ok) {
        // `first` must not be asked for more bytes than the span holds, hence the smaller of the
        // two lengths.
        const auto senseBytes = sense.first(std::min(sense.size(), answer.senseLength));
        const auto parsed = SenseData::parse(senseBytes);
        // RECOVERED ERROR: the disk read the data after retries; the data are good.
        const bool recovered = answer.hostStatus == 0 && answer.status == SGIOAnswer::checkCondition && parsed &&
                               parsed->senseKey == 0x01;
        if (!recovered) {
            // The host codes are tested before the status, so a time-out or a lost connection is
            // not reported as a device error because of a status that came with it.
            if (answer.hostStatus == SGIOAnswer::timedOut) {
                return Support::failure(CommandFailure{Kind::timedOut, commandName + ": no answer in time"});
            }
            if (answer.hostStatus == SGIOAnswer::noConnect) {
                return Support::failure(CommandFailure{Kind::gone, commandName + ": the disk is gone"});
            }
            if (answer.status == SGIOAnswer::checkCondition) {
                return Support::failure(CommandFailure{
                    Kind::deviceError, commandName + ": check condition, sense " + senseText(senseBytes)});
            }
            return Support::failure(CommandFailure{
                Kind::ioError, fmt::format("{}: status 0x{:02X}, host 0x{:04X}, driver 0x{:04X}", commandName,
                                           answer.status, answer.hostStatus, answer.driverStatus)});
        }
    }
    // Reached by clean answers and recovered errors alike.
    return answer.transferred;
}

// Plays the part of the SCSI layer for a disk or file without one: capacities are answered from
// the sizes found at opening, reads go to `readBlocks`, and INQUIRY fails because there is no
// identity to report.
Support::Result<std::size_t, HostBlockDevice::CommandFailure>
HostBlockDevice::translate(std::span<const std::uint8_t> block, std::span<std::uint8_t> dataIn, double timeoutSeconds)
{
    using Kind = CommandFailure::Kind;
    const auto command = ReadOnlyCommand::parse(block);
    if (!command) return Support::failure(CommandFailure{Kind::refused, "not a read-only command; not sent"});

    auto copyAnswer = [&](std::span<const std::uint8_t> answer, std::size_t allocation) {
        // Bounded by the answer, the caller's buffer and the allocation length: a 32-byte answer
        // with a 64-byte buffer and an allocation of 12 copies 12 bytes. Cutting the answer short
        // is not an error.
        const auto count = std::min({answer.size(), dataIn.size(), allocation});
        std::copy_n(answer.begin(), count, dataIn.begin());
        return count;
    };
    switch (command->kind) {
    case ReadOnlyCommand::Kind::inquiry:
        return Support::failure(CommandFailure{Kind::deviceError, "INQUIRY: this disk has no SCSI layer"});
    case ReadOnlyCommand::Kind::readCapacity10: {
        const auto answer = ReadOnlyCommand::capacity10Answer(totalBlocks_, blockSize_);
        // READ CAPACITY (10) carries no allocation length, so the answer's own size stands in for
        // it.
        return copyAnswer(answer, answer.size());
    }
    case ReadOnlyCommand::Kind::readCapacity16: {
        const auto answer = ReadOnlyCommand::capacity16Answer(totalBlocks_, blockSize_);
        return copyAnswer(answer, command->allocationBytes);
    }
    case ReadOnlyCommand::Kind::read10:
    case ReadOnlyCommand::Kind::read16:
        return readBlocks(command->lba, command->blocks, dataIn, timeoutSeconds);
    }
    return Support::failure(CommandFailure{Kind::refused, "not a read-only command; not sent"});
}

// Checks the range and the buffer before the reader is called, so a bad request fails without
// costing any time on the disk.
Support::Result<std::size_t, HostBlockDevice::CommandFailure>
HostBlockDevice::readBlocks(std::uint64_t lba, std::uint32_t blocks, std::span<std::uint8_t> dataIn,
                            double timeoutSeconds)
{
    using Kind = CommandFailure::Kind;
    const auto name = fmt::format("READ at block {}, {} blocks", lba, blocks);
    // A read of no blocks succeeds before the range check, even for an address beyond the end.
    if (blocks == 0) return std::size_t{0};
    std::uint64_t end = 0;
    // `end` is one past the last block, so it may equal the total: with 1000 blocks, 2 blocks at
    // 998 pass and 3 blocks at 998 fail. The overflow test catches addresses near the top of 64
    // bits, whose sum would wrap to a small number.
    if (__builtin_add_overflow(lba, std::uint64_t{blocks}, &end) || end > totalBlocks_) {
        return Support::failure(CommandFailure{Kind::deviceError, name + ": beyond the end of the disk"});
    }
    const auto bytes = Support::Numbers::checkedMultiply(blocks, blockSize_);
    if (!bytes || *bytes > maxTransferBytes || *bytes > dataIn.size()) {
        return Support::failure(CommandFailure{Kind::refused, name + ": the transfer does not fit the buffer"});
    }
    const auto length = static_cast<std::size_t>(*bytes);
    // lba × blockSize < totalBlocks × blockSize, which fit in 64 bits when the disk was opened.
    const auto offset = Support::Numbers::checkedMultiply(lba, blockSize_);
    // File offsets are signed, so an offset above the largest off_t cannot be passed to a read.
    if (!offset || *offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        return Support::failure(CommandFailure{Kind::deviceError, name + ": beyond the end of the disk"});
    }

    const auto limit = std::chrono::milliseconds(commandMilliseconds(timeoutSeconds));
    // Only the first `length` bytes are handed over; any buffer beyond them stays untouched.
    const auto read = reader_->read(dataIn.first(length), *offset, limit);
    if (read.ok()) return *read;
    using Reader = DeadlineReader::Failure::Kind;
    switch (read.error().kind) {
    // A time-out does not mark the device gone: the next command is tried, though its limit also
    // covers waiting for the read still out.
    case Reader::timedOut:
        return Support::failure(CommandFailure{
            Kind::timedOut, fmt::format("{}: no answer in {} ms", name, limit.count())});
    // The block count dates from the opening, so a file that has since shrunk can end before a
    // range that passed the check above.
    case Reader::endedEarly:
        return Support::failure(CommandFailure{Kind::deviceError, name + ": the disk ended early"});
    case Reader::noMemory:
        return Support::failure(CommandFailure{Kind::ioError, name + ": out of memory"});
    case Reader::failed:
        break;
    }
    // Only a read that failed with an errno gets here; ENODEV or ENXIO also marks the device gone.
    return Support::failure(failureFromErrno(read.error().error, name));
}

} // namespace Platform
