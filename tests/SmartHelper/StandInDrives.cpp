/*
 * Answers SMART commands from scripted data instead of hardware. Access finds a Drive by disk name
 * and protocol, then wraps a copy of it in an ATA or NVMe object. A command there records its
 * name, looks up the scripted status, and hands out data on success alone. The copies share one
 * asked record, which is how a test sees what a session sent. Launcher puts a real session over
 * such drives on a thread of its own for each connection.
 */
#include "StandInDrives.h"

#include "Platform/smart/HexPage.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace StandIn {

namespace {

using Platform::IOReturn;
namespace Code = Platform::IOReturnCode;

class ATA final : public Platform::ATASMARTInterface {
public:
    explicit ATA(Drive drive) : drive_(std::move(drive)) {}

    IOReturn smartReturnStatus(bool& thresholdExceeded) override
    {
        const IOReturn status = note("returnStatus");
        // On a scripted failure the caller's variable keeps the value it had.
        if (status == Code::success) thresholdExceeded = drive_.thresholdExceeded;
        return status;
    }
    IOReturn smartReadData(std::span<std::uint8_t, 512> page) override { return fill("readData", page); }
    IOReturn smartReadDataThresholds(std::span<std::uint8_t, 512> page) override { return fill("readThresholds", page); }
    IOReturn smartExecuteOffLineImmediate(bool extendedTest) override
    {
        const IOReturn status = note("selfTest");
        // Recorded whatever the status, so a self-test scripted to fail leaves an entry too.
        drive_.asked->selfTests.push_back(extendedTest);
        return status;
    }
    IOReturn smartReadLogAtAddress(std::uint32_t address, std::span<std::uint8_t> buffer) override
    {
        // The address goes into the record but does not choose the page: every address is answered
        // with the "readLog" page.
        drive_.asked->logAddresses.push_back(address);
        return fill("readLog", buffer);
    }
    IOReturn checkPowerMode(std::uint8_t& mode) override
    {
        const IOReturn status = note("checkPowerMode");
        if (status == Code::success) mode = drive_.powerMode;
        return status;
    }
    IOReturn getATAIdentifyData(std::span<std::uint8_t> buffer, std::uint32_t& reportedSize) override
    {
        // Needs a buffer of at least 512 bytes. The size reported comes from identifySize, so a
        // test can script one that differs from the 512 bytes copied.
        const IOReturn status = fill("identify", buffer.first(512));
        if (status == Code::success) reportedSize = drive_.identifySize;
        return status;
    }

private:
    // Records before looking up the status, so failed commands appear in the record as well, in
    // the order they came.
    IOReturn note(const std::string& operation)
    {
        drive_.asked->operations.push_back(operation);
        return drive_.statusOf(operation);
    }
    // pageOf returns exactly buffer.size() bytes, so the copy fills the buffer and cannot run past
    // it. On failure the buffer is left untouched.
    IOReturn fill(const std::string& operation, std::span<std::uint8_t> buffer)
    {
        const IOReturn status = note(operation);
        if (status == Code::success) {
            const auto page = drive_.pageOf(operation, buffer.size());
            std::copy(page.begin(), page.end(), buffer.begin());
        }
        return status;
    }

    Drive drive_;
};

class NVMe final : public Platform::NVMeSMARTInterface {
public:
    explicit NVMe(Drive drive) : drive_(std::move(drive)) {}

    IOReturn smartReadData(std::span<std::uint8_t, 512> log) override { return fill("nvmeLog", log); }
    IOReturn getIdentifyData(std::span<std::uint8_t, 4096> identify, std::uint32_t namespaceID) override
    {
        // Refused before fill runs, so a request for another namespace leaves no entry in the
        // record.
        if (namespaceID != 0) return Code::badArgument;
        return fill("nvmeIdentify", identify);
    }

private:
    IOReturn fill(const std::string& operation, std::span<std::uint8_t> buffer)
    {
        drive_.asked->operations.push_back(operation);
        const IOReturn status = drive_.statusOf(operation);
        if (status == Code::success) {
            const auto page = drive_.pageOf(operation, buffer.size());
            std::copy(page.begin(), page.end(), buffer.begin());
        }
        return status;
    }

    Drive drive_;
};

} // namespace

// A page that fails to load marks the test as failed but lets it go on with an empty page, which
// pageOf then pads with zeros.
std::vector<std::uint8_t> fixturePage(const std::string& name)
{
    auto loaded = Platform::HexPage::load(TestSupport::fixturePath("pages/" + name));
    EXPECT_TRUE(loaded.ok()) << name;
    return loaded.ok() ? loaded.value() : std::vector<std::uint8_t>{};
}

Drive sataDrive(const std::string& kind, bool withSelfTestLog)
{
    Drive drive;
    drive.pages = {{"identify", fixturePage("ata/" + kind + "-identify.hex")},
                   {"readData", fixturePage("ata/" + kind + "-data.hex")},
                   {"readThresholds", fixturePage("ata/" + kind + "-thresholds.hex")}};
    // Without this page the log read still succeeds, with pageOf's 5Ah filler as its content.
    if (withSelfTestLog) drive.pages["readLog"] = fixturePage("ata/selftest-log.hex");
    return drive;
}

std::vector<std::uint8_t> Drive::pageOf(const std::string& operation, std::size_t size) const
{
    const auto found = pages.find(operation);
    if (found == pages.end()) return std::vector<std::uint8_t>(size, 0x5A);
    // A copy, so resizing leaves the scripted page whole. A 600-byte page asked for at 512 loses
    // its last 88 bytes; a 500-byte one gains 12 zeros.
    auto page = found->second;
    page.resize(size, 0);
    return page;
}

IOReturn Drive::statusOf(const std::string& operation) const
{
    const auto found = failures.find(operation);
    return found == failures.end() ? Code::success : found->second;
}

Support::Result<Platform::HostDiskNode, IOReturn> Access::locate(std::string_view disk, Platform::SMARTProtocol protocol)
{
    const auto found = drives_.find(std::string(disk));
    // An unknown name and a known disk of the other protocol give the same answer.
    if (found == drives_.end() || found->second.protocol != protocol) return Support::failure(Code::noDevice);
    Platform::HostDiskNode node;
    node.protocol = protocol;
    node.disk = std::string(disk);
    node.devicePath = "/stand-in/" + node.disk;
    return node;
}

Support::Result<std::unique_ptr<Platform::ATASMARTInterface>, IOReturn> Access::openATA(const Platform::HostDiskNode& node)
{
    // at() throws for a name not in the map, so the node should be one that locate returned.
    const auto& drive = drives_.at(node.disk);
    // Scripting "open" to fail gives a disk that can be located but not opened.
    if (const IOReturn status = drive.statusOf("open"); status != Code::success) return Support::failure(status);
    return std::unique_ptr<Platform::ATASMARTInterface>(std::make_unique<ATA>(drive));
}

Support::Result<std::unique_ptr<Platform::NVMeSMARTInterface>, IOReturn> Access::openNVMe(const Platform::HostDiskNode& node)
{
    const auto& drive = drives_.at(node.disk);
    if (const IOReturn status = drive.statusOf("open"); status != Code::success) return Support::failure(status);
    return std::unique_ptr<Platform::NVMeSMARTInterface>(std::make_unique<NVMe>(drive));
}

bool Access::callerMayRead(const Platform::HostDiskNode& node)
{
    return drives_.at(node.disk).callerMayRead;
}

// Destroying a std::thread that is still joinable ends the program, so each one is joined first.
// The list is read without the lock, so no start may still be running.
Launcher::~Launcher()
{
    // Each session ends when its connection closes.
    for (auto& session : sessions_) session.join();
}

Support::Result<std::unique_ptr<Platform::SMARTHelperConnection>, std::string> Launcher::start() const
{
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return Support::failure(std::string("socketpair"));
    const std::lock_guard lock(mutex_);
    // The thread gets its own copies of the descriptor and the drives, because the sockets array
    // is gone once start returns.
    sessions_.emplace_back([end = sockets[1], drives = drives_] {
        Access access(drives);
        SmartHelper::Session session(access);
        SmartHelper::serve(session, end, end, std::chrono::seconds(10));
        ::close(end);
    });
    return std::make_unique<Platform::SMARTHelperConnection>(sockets[0], 0);
}

int Launcher::started() const
{
    const std::lock_guard lock(mutex_);
    // Finished sessions stay in the list until the launcher is destroyed, so this counts all those
    // started so far.
    return static_cast<int>(sessions_.size());
}

} // namespace StandIn
