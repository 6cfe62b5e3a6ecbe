/*
 * Has a separate helper process carry out drive commands and presents its answers as ordinary ATA
 * and NVMe clients. InstalledSMARTHelper checks the program's file and spawns it on one end of a
 * socket pair; SMARTHelperConnection owns the other end and the process, and trades one request
 * for one reply. The pool first looks for a helper kept for the same protocol and disk, else
 * starts one and has it open the disk before building a client on it. A closing client hands its
 * connection back to the pool unless it is finished.
 */
#include "Platform/smart/SMARTHelperClient.h"

#include "Platform/Machine.h"
#include "Support/Logger.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace Platform {

namespace {

using namespace SMARTHelperProtocol;
using Clock = std::chrono::steady_clock;

const Support::Logger helperLog{"smart"};

// Where a client's helper goes when the client is closed; empty: it ends.
using GiveBack = std::function<void(std::unique_ptr<SMARTHelperConnection>)>;

// closed covers both the end of the stream and an error from poll or recv; either way no more
// bytes can be expected.
enum class Received { whole, closed, timedOut };

// Fills the whole span or fails. The deadline is a fixed moment, so a helper that trickles single
// bytes cannot stretch the wait. An empty span is whole at once, even past the deadline, which
// suits replies without a payload.
Received receiveAll(int socket, std::span<std::uint8_t> into, Clock::time_point deadline)
{
    std::size_t done = 0;
    while (done < into.size()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return Received::timedOut;
        pollfd wanted{socket, POLLIN, 0};
        // The cap keeps the conversion to int within range. With 90,000 ms left the first poll
        // waits at most 60,000, and the loop then works out the rest afresh.
        const int ready = ::poll(&wanted, 1, static_cast<int>(std::min<long long>(left, 60'000)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return Received::closed;
        if (ready == 0) continue; // the deadline decides
        const ssize_t got = ::recv(socket, into.data() + done, into.size() - done, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) return Received::closed;
        done += static_cast<std::size_t>(got);
    }
    return Received::whole;
}

bool sendAll(int socket, std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL: a helper that went away must not take this process down with SIGPIPE.
        const ssize_t sent = ::send(socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

// With WNOHANG a process that is still running gives 0 from waitpid and so false here; with
// options 0 the call blocks until the process has ended.
bool reaped(pid_t process, int options)
{
    int status = 0;
    pid_t result = 0;
    do {
        result = ::waitpid(process, &status, options);
    } while (result < 0 && errno == EINTR);
    // ECHILD: someone else reaped it (or SIGCHLD is ignored): it is gone either way.
    return result == process || (result < 0 && errno == ECHILD);
}

// Stops a helper. One stuck in a drive command cannot die before the kernel
// gives the command up; it is reaped on a thread of its own so the caller
// does not wait for that.
void stopHelper(pid_t process)
{
    ::kill(process, SIGKILL);
    // The thread holds just the process number, so it can outlive the connection that started the
    // helper. The number cannot pass to another process before the helper is reaped.
    if (!reaped(process, WNOHANG)) std::thread([process] { reaped(process, 0); }).detach();
}

// Waits until `process` has ended or `deadline` passes, without reaping it.
// A pidfd tells the moment the helper exits; a helper exits a few hundred
// microseconds after its input closes, so polling in whole milliseconds
// would make every drive read wait for a tick that is mostly idle. Without
// pidfds (an old kernel) it falls back to short sleeps.
void awaitExit(pid_t process, Clock::time_point deadline)
{
#ifdef SYS_pidfd_open
    const int handle = static_cast<int>(::syscall(SYS_pidfd_open, process, 0));
    if (handle >= 0) {
        // Returning early does no harm: the destructor's loop checks both the process and the
        // deadline again after each call.
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) break;
            pollfd exited{handle, POLLIN, 0};
            const int ready = ::poll(&exited, 1, static_cast<int>(std::min<long long>(left, 1000)));
            if (ready > 0 || (ready < 0 && errno != EINTR)) break;
        }
        ::close(handle);
        return;
    }
#endif
    // One short sleep per call is enough, since the caller loops until the helper is reaped or the
    // deadline passes.
    if (Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// An ATA SMART client whose commands a helper carries out.
class HelperATAInterface final : public ATASMARTInterface {
public:
    HelperATAInterface(std::unique_ptr<SMARTHelperConnection> connection, GiveBack giveBack)
        : connection_(std::move(connection)), giveBack_(std::move(giveBack))
    {
    }
    ~HelperATAInterface() override
    {
        // A usable connection moves to the pool with its disk still open in the helper. Otherwise
        // it stays in connection_, whose own destructor then ends the helper.
        if (giveBack_ && !connection_->finished()) giveBack_(std::move(connection_));
    }

    IOReturn smartReturnStatus(bool& thresholdExceeded) override
    {
        const auto reply = ask(Operation::ataReturnStatus);
        if (!reply.ok()) return reply.error();
        // Written on success alone; on a failure the caller's value stays as it was, as with the
        // in-process client.
        if (reply->status == IOReturnCode::success) thresholdExceeded = reply->thresholdExceeded;
        return reply->status;
    }

    IOReturn smartReadData(std::span<std::uint8_t, 512> page) override { return readInto(Operation::ataReadData, 0, page); }

    IOReturn smartReadDataThresholds(std::span<std::uint8_t, 512> page) override
    {
        return readInto(Operation::ataReadThresholds, 0, page);
    }

    IOReturn smartExecuteOffLineImmediate(bool extendedTest) override
    {
        const auto reply = ask(Operation::ataSelfTest, extendedTest ? extendedSelfTest : shortSelfTest);
        return reply.ok() ? reply->status : reply.error();
    }

    IOReturn smartReadLogAtAddress(std::uint32_t address, std::span<std::uint8_t> buffer) override
    {
        // The helper reads the self-test log only, one block of it.
        if (address != selfTestLogAddress || buffer.size() != 512) return IOReturnCode::notPermitted;
        return readInto(Operation::ataReadLog, selfTestLogAddress, buffer);
    }

    IOReturn checkPowerMode(std::uint8_t& mode) override
    {
        const auto reply = ask(Operation::ataCheckPowerMode);
        if (!reply.ok()) return reply.error();
        if (reply->status == IOReturnCode::success) mode = reply->powerMode;
        return reply->status;
    }

    IOReturn getATAIdentifyData(std::span<std::uint8_t> buffer, std::uint32_t& reportedSize) override
    {
        if (buffer.size() < 512) return IOReturnCode::badArgument;
        const auto reply = ask(Operation::ataIdentify);
        if (!reply.ok()) return reply.error();
        if (reply->status != IOReturnCode::success) return reply->status;
        std::copy(reply->payload.begin(), reply->payload.end(), buffer.begin());
        reportedSize = reply->reportedSize;
        return reply->status;
    }

private:
    // Failure has two layers. An error in the Result means the exchange itself broke down and the
    // connection is finished; a status inside the reply is the helper's answer, after which the
    // connection can go on being used.
    Support::Result<Reply, IOReturn> ask(Operation operation, std::uint8_t argument = 0)
    {
        return connection_->exchange(Request::of(operation, argument), helperCommandTimeoutMilliseconds);
    }

    IOReturn readInto(Operation operation, std::uint8_t argument, std::span<std::uint8_t> destination)
    {
        const auto reply = ask(operation, argument);
        if (!reply.ok()) return reply.error();
        if (reply->status == IOReturnCode::success) {
            // The smaller size bounds the copy: a 512-byte payload for a 4096-byte destination
            // would fill the first 512 bytes and leave the rest untouched.
            std::copy_n(reply->payload.begin(), std::min(destination.size(), reply->payload.size()), destination.begin());
        }
        return reply->status;
    }

    std::unique_ptr<SMARTHelperConnection> connection_;
    GiveBack giveBack_;
};

// The NVMe counterpart of HelperATAInterface, with the same rules for handing back the connection
// and for the two layers of failure.
class HelperNVMeInterface final : public NVMeSMARTInterface {
public:
    HelperNVMeInterface(std::unique_ptr<SMARTHelperConnection> connection, GiveBack giveBack)
        : connection_(std::move(connection)), giveBack_(std::move(giveBack))
    {
    }
    ~HelperNVMeInterface() override
    {
        if (giveBack_ && !connection_->finished()) giveBack_(std::move(connection_));
    }

    IOReturn smartReadData(std::span<std::uint8_t, 512> log) override
    {
        return readInto(Operation::nvmeReadLog, nvmeHealthLog, log);
    }

    IOReturn getIdentifyData(std::span<std::uint8_t, 4096> identify, std::uint32_t namespaceID) override
    {
        // The helper reads the controller's Identify data only.
        if (namespaceID != 0) return IOReturnCode::notPermitted;
        return readInto(Operation::nvmeIdentify, nvmeIdentifyController, identify);
    }

private:
    IOReturn readInto(Operation operation, std::uint8_t argument, std::span<std::uint8_t> destination)
    {
        const auto reply = connection_->exchange(Request::of(operation, argument), helperCommandTimeoutMilliseconds);
        if (!reply.ok()) return reply.error();
        if (reply->status == IOReturnCode::success) {
            std::copy_n(reply->payload.begin(), std::min(destination.size(), reply->payload.size()), destination.begin());
        }
        return reply->status;
    }

    std::unique_ptr<SMARTHelperConnection> connection_;
    GiveBack giveBack_;
};

// Asks a freshly started helper to open the disk, which has to succeed before a client is built on
// the connection. Success means the helper accepted the disk; an exchange failure comes back as
// its own code.
IOReturn openHelperDisk(SMARTHelperConnection& connection, SMARTProtocol protocol, std::string_view disk)
{
    if (disk.size() > maxDiskNameLength) return IOReturnCode::noDevice;
    const auto request = Request::open(protocol, disk);
    // Encoding the request and parsing it back applies the protocol's own rules to the name here,
    // so a bad name costs no round trip and leaves the connection usable.
    if (!parseRequest(encode(request)).ok()) return IOReturnCode::noDevice; // not a disk name: nothing to ask
    const auto reply = connection.exchange(request, helperOpenTimeoutMilliseconds);
    return reply.ok() ? reply->status : reply.error();
}

std::string describeMode(const struct stat& info)
{
    // The mask leaves at most four octal digits, so eight bytes suffice: st_mode 0100775 becomes
    // "0775".
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return text;
}

} // namespace

// Takes ownership of both: the socket will be closed and the process reaped by this object.
SMARTHelperConnection::SMARTHelperConnection(int socket, pid_t process) : socket_(socket), process_(process) {}

SMARTHelperConnection::~SMARTHelperConnection()
{
    // Closing comes before waiting because the end of its input is what tells the helper to exit;
    // with the socket still open the wait would run to its deadline.
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
    // After finish() the process number is 0 and there is nothing left to wait for.
    if (process_ <= 0) return;
    // A helper whose input closed finishes its command and exits; one that
    // does not within two seconds is stopped.
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (!reaped(process_, WNOHANG)) {
        if (Clock::now() >= deadline) {
            stopHelper(process_);
            break;
        }
        awaitExit(process_, deadline);
    }
    process_ = 0;
}

// Ends the connection for good after a failed exchange. Unlike the destructor it kills the helper
// at once, without the two-second grace. Resetting both members makes a second call, and the later
// destructor, do nothing more to them.
void SMARTHelperConnection::finish()
{
    broken_ = true;
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
    if (process_ > 0) stopHelper(process_);
    process_ = 0;
}

// Sends one request and reads its reply as a fixed-size header, then a payload of the length the
// header gives. Each failure past the first check finishes the connection: a late or half-read
// answer would otherwise be taken for the reply to the next request.
Support::Result<Reply, IOReturn> SMARTHelperConnection::exchange(const Request& request, int timeoutMilliseconds)
{
    if (broken_) return Support::failure(IOReturnCode::notResponding);
    // One deadline covers header and payload together: with 10,000 ms allowed, a header that took
    // 9,000 leaves 1,000 for the payload.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    const auto bytes = encode(request);
    if (!sendAll(socket_, bytes)) {
        helperLog.error("the smart helper went away before a request");
        finish();
        return Support::failure(IOReturnCode::notResponding);
    }
    std::array<std::uint8_t, replyHeaderSize> headerBytes{};
    auto received = receiveAll(socket_, headerBytes, deadline);
    if (received == Received::timedOut) {
        helperLog.error("the smart helper did not answer within {} ms", timeoutMilliseconds);
        finish();
        return Support::failure(IOReturnCode::timeout);
    }
    if (received == Received::closed) {
        helperLog.error("the smart helper ended without answering");
        finish();
        return Support::failure(IOReturnCode::notResponding);
    }
    // The header is checked against the operation just asked for, so an answer to something else
    // is refused before its payload length is used.
    const auto header = parseReplyHeader(headerBytes, request.operation);
    if (!header.ok()) {
        helperLog.error("the smart helper answered out of turn: {}", header.error());
        finish();
        return Support::failure(IOReturnCode::notResponding);
    }
    Reply reply{header->operation, header->status, header->thresholdExceeded, header->reportedSize,
                std::vector<std::uint8_t>(header->payloadLength), header->powerMode};
    // Exactly payloadLength bytes are read, which leaves the stream at the start of the next
    // reply.
    received = receiveAll(socket_, reply.payload, deadline);
    if (received != Received::whole) {
        helperLog.error("the smart helper's answer broke off");
        finish();
        return Support::failure(received == Received::timedOut ? IOReturnCode::timeout : IOReturnCode::notResponding);
    }
    return reply;
}

InstalledSMARTHelper::InstalledSMARTHelper(std::filesystem::path path) : path_(std::move(path)) {}

// Returns the first reason found against starting this file, or nothing when every check passes.
// lstat looks at the path itself, so a symbolic link in the last place is refused as not a plain
// file.
std::optional<std::string> InstalledSMARTHelper::untrustedBecause(const std::filesystem::path& path)
{
    if (!path.is_absolute()) return path.string() + " is not an absolute path";
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return path.string() + ": " + std::strerror(errno);
    if (!S_ISREG(info.st_mode)) return path.string() + " is not a plain file";
    if (info.st_uid != 0) return path.string() + " does not belong to root";
    // Either write bit is enough to refuse: mode 0775 has the group's and fails, 0755 has neither
    // and passes.
    if (info.st_mode & (S_IWGRP | S_IWOTH)) return path.string() + " may be changed by others (mode " + describeMode(info) + ")";
    if (info.st_mode & (S_ISUID | S_ISGID)) return path.string() + " is set-user-ID or set-group-ID";
    // The folders matter as much as the file, since whoever may write to one can replace what lies
    // in it. For /usr/libexec/helper the loop visits /usr/libexec, /usr and /.
    for (auto folder = path.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        if (::lstat(folder.c_str(), &info) != 0) return folder.string() + ": " + std::strerror(errno);
        if (!S_ISDIR(info.st_mode)) return folder.string() + " is not a folder";
        if (info.st_uid != 0) return folder.string() + " does not belong to root";
        if (info.st_mode & (S_IWGRP | S_IWOTH)) {
            return folder.string() + " may be changed by others (mode " + describeMode(info) + ")";
        }
        // The root folder is its own parent, so without this the loop would not end.
        if (folder == folder.parent_path()) break;
    }
    return std::nullopt;
}

Support::Result<std::unique_ptr<SMARTHelperConnection>, std::string> InstalledSMARTHelper::start() const
{
    if (underTests()) return Support::failure(std::string("the installed smart helper is not started under tests"));
    // Checked on each start, so a change to the file or its folders since the last helper counts.
    if (const auto reason = untrustedBecause(path_)) return Support::failure("not starting the smart helper: " + *reason);

    // sockets[0] stays here and sockets[1] goes to the helper. The local copy of the latter is
    // closed after the spawn; while it stayed open, recv here would not see the stream end when
    // the helper exits.
    int sockets[2] = {-1, -1};
    // Close-on-exec keeps this process's end out of other programs it starts. A copy held there
    // would keep the helper's input open after the connection is closed. The duplicates made by
    // dup2 below do not carry the flag and so survive the exec.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        return Support::failure(std::string("no socket for the smart helper: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The helper's end becomes its standard input and output; it inherits no other descriptor.
    posix_spawn_file_actions_adddup2(&actions, sockets[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Blocked and ignored signals are inherited across exec. An empty mask and the default SIGPIPE
    // action give the helper the same start whatever the calling thread has set.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const std::string program = path_.string();
    char* const arguments[] = {const_cast<char*>("pelloran-smart-helper"), nullptr};
    char* const environment[] = {nullptr}; // the helper reads nothing from its environment
    pid_t process = 0;
    const int spawned = ::posix_spawn(&process, program.c_str(), &actions, &attributes, arguments, environment);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(sockets[1]);
    // posix_spawn returns the error number instead of setting errno, hence strerror(spawned).
    if (spawned != 0) {
        ::close(sockets[0]);
        return Support::failure("cannot start " + program + ": " + std::strerror(spawned));
    }
    return std::make_unique<SMARTHelperConnection>(sockets[0], process);
}

// Builds a client on a connection the caller started. With an empty GiveBack the helper ends with
// the client; when the open fails, the connection is destroyed on return and the helper ends
// there.
Support::Result<std::unique_ptr<ATASMARTInterface>, IOReturn>
openATAThroughHelper(std::unique_ptr<SMARTHelperConnection> connection, std::string_view disk)
{
    const IOReturn status = openHelperDisk(*connection, SMARTProtocol::ata, disk);
    if (status != IOReturnCode::success) return Support::failure(status);
    return std::unique_ptr<ATASMARTInterface>(std::make_unique<HelperATAInterface>(std::move(connection), GiveBack()));
}

// As openATAThroughHelper, for the NVMe protocol.
Support::Result<std::unique_ptr<NVMeSMARTInterface>, IOReturn>
openNVMeThroughHelper(std::unique_ptr<SMARTHelperConnection> connection, std::string_view disk)
{
    const IOReturn status = openHelperDisk(*connection, SMARTProtocol::nvme, disk);
    if (status != IOReturnCode::success) return Support::failure(status);
    return std::unique_ptr<NVMeSMARTInterface>(std::make_unique<HelperNVMeInterface>(std::move(connection), GiveBack()));
}

// The kept helpers, held through a shared pointer by the pool and by each open client's GiveBack,
// so a client may close after the pool is gone. The protocol is part of the key because a helper
// opened its disk for one protocol.
struct SMARTHelperPool::Kept {
    using Key = std::pair<SMARTProtocol, std::string>;
    struct Entry {
        std::unique_ptr<SMARTHelperConnection> connection;
        Clock::time_point since;
    };

    explicit Kept(std::chrono::milliseconds keep) : keepFor(keep) {}

    // The kept helper of the disk, if any. Helpers kept too long are ended
    // (outside the lock: ending one waits for its process).
    std::unique_ptr<SMARTHelperConnection> take(const Key& key)
    {
        std::vector<std::unique_ptr<SMARTHelperConnection>> ended;
        std::unique_ptr<SMARTHelperConnection> found;
        {
            const std::lock_guard lock(mutex);
            endExpired(ended);
            if (const auto entry = entries.find(key); entry != entries.end()) {
                // The entry leaves the map with its connection, so a kept helper serves one client
                // at a time. A second client opened meanwhile for the same disk gets a helper of
                // its own.
                found = std::move(entry->second.connection);
                entries.erase(entry);
            }
        }
        return found;
    }

    void giveBack(const Key& key, std::unique_ptr<SMARTHelperConnection> connection)
    {
        // Declared before the lock on purpose: locals are destroyed in reverse order, so the mutex
        // is released before the connections in here are ended, which can take up to two seconds
        // each.
        std::vector<std::unique_ptr<SMARTHelperConnection>> ended;
        const std::lock_guard lock(mutex);
        endExpired(ended);
        // A keep time of zero or less turns keeping off. Of two clients on one disk, the first to
        // close has its helper kept and the other's is ended.
        if (keepFor.count() <= 0 || entries.count(key)) {
            ended.push_back(std::move(connection)); // one kept helper per disk is enough
            return;
        }
        // The keep time runs from the hand-back, not from the helper's start.
        entries.emplace(key, Entry{std::move(connection), Clock::now()});
    }

    // Moves expired connections out for the caller to destroy; the mutex must be held. With a keep
    // time of 3000 ms, a helper handed back 2999 ms ago stays and one of 3000 ms goes.
    void endExpired(std::vector<std::unique_ptr<SMARTHelperConnection>>& ended)
    {
        const auto now = Clock::now();
        for (auto entry = entries.begin(); entry != entries.end();) {
            if (now - entry->second.since < keepFor) {
                ++entry;
                continue;
            }
            ended.push_back(std::move(entry->second.connection));
            entry = entries.erase(entry);
        }
    }

    mutable std::mutex mutex;
    const std::chrono::milliseconds keepFor;
    std::map<Key, Entry> entries;
};

namespace {

// Gets a client from a kept helper or a new one. A kept helper already has the disk open, so the
// open request is sent to new ones alone.
template <class Interface, class Helper>
Support::Result<std::unique_ptr<Interface>, SMARTHelperPool::OpenFailure>
openPooled(const SMARTHelperLauncher& launcher, const std::shared_ptr<SMARTHelperPool::Kept>& kept, SMARTProtocol protocol,
           std::string_view disk)
{
    SMARTHelperPool::Kept::Key key{protocol, std::string(disk)};
    auto connection = kept->take(key);
    if (!connection) {
        auto started = launcher.start();
        // false tells the caller that no helper ran, which lets HostSMARTNode fall back to opening
        // the node itself. After a start, a refused open is reported with true and its status is
        // final.
        if (!started.ok()) return Support::failure(SMARTHelperPool::OpenFailure{false, IOReturnCode::notResponding, started.error()});
        connection = std::move(started).value();
        const IOReturn status = openHelperDisk(*connection, protocol, disk);
        if (status != IOReturnCode::success) return Support::failure(SMARTHelperPool::OpenFailure{true, status, {}});
    }
    // The lambda shares ownership of the map and copies the key, so it depends on neither the pool
    // nor the disk name passed in.
    GiveBack giveBack = [kept, key](std::unique_ptr<SMARTHelperConnection> used) { kept->giveBack(key, std::move(used)); };
    return std::unique_ptr<Interface>(std::make_unique<Helper>(std::move(connection), std::move(giveBack)));
}

} // namespace

// The launcher must not be null, as the open methods dereference it; HostSMARTClients creates a
// pool only when it has one.
SMARTHelperPool::SMARTHelperPool(std::shared_ptr<const SMARTHelperLauncher> launcher, std::chrono::milliseconds keepFor)
    : launcher_(std::move(launcher)), kept_(std::make_shared<Kept>(keepFor))
{
}

Support::Result<std::unique_ptr<ATASMARTInterface>, SMARTHelperPool::OpenFailure> SMARTHelperPool::openATA(std::string_view disk)
{
    return openPooled<ATASMARTInterface, HelperATAInterface>(*launcher_, kept_, SMARTProtocol::ata, disk);
}

Support::Result<std::unique_ptr<NVMeSMARTInterface>, SMARTHelperPool::OpenFailure> SMARTHelperPool::openNVMe(std::string_view disk)
{
    return openPooled<NVMeSMARTInterface, HelperNVMeInterface>(*launcher_, kept_, SMARTProtocol::nvme, disk);
}

// Counts entries in the map, including any whose time has run out but which no later take or
// giveBack has yet removed. Helpers in use by a client are not in it.
std::size_t SMARTHelperPool::keptHelpers() const
{
    const std::lock_guard lock(kept_->mutex);
    return kept_->entries.size();
}

} // namespace Platform
