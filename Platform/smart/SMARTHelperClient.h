#pragma once

#include "Platform/smart/IOReturn.h"
#include "Platform/smart/SMARTHelperProtocol.h"
#include "Platform/smart/SMARTInterfaces.h"
#include "Support/Result.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// The SMART clients of a process that may not send raw drive commands itself:
// each connection is a pelloran-smart-helper process serving one disk, and
// the interfaces here send it the requests of SMARTHelperProtocol.h. The
// helper's status codes come back unchanged; a helper that does not answer in
// time gives `timeout`, one that closes the connection or answers out of turn
// gives `notResponding`.
namespace Platform {

// One running helper and the socket to it. Destroying the connection closes
// the socket, which ends the helper, and reaps its process.
class SMARTHelperConnection {
public:
    // `socket` is a connected stream socket; `process` the helper's process
    // id, or 0 when the helper is not a child process of this one.
    SMARTHelperConnection(int socket, pid_t process);
    ~SMARTHelperConnection();
    SMARTHelperConnection(const SMARTHelperConnection&) = delete;
    SMARTHelperConnection& operator=(const SMARTHelperConnection&) = delete;

    // Sends one request and waits at most `timeoutMilliseconds` for its
    // reply. After a failed exchange the connection is finished: every later
    // request gives notResponding.
    Support::Result<SMARTHelperProtocol::Reply, IOReturn> exchange(const SMARTHelperProtocol::Request& request,
                                                                   int timeoutMilliseconds);
    // True once an exchange failed.
    bool finished() const { return broken_; }

private:
    void finish();

    int socket_;
    pid_t process_;
    bool broken_ = false;
};

// Starts helpers.
class SMARTHelperLauncher {
public:
    virtual ~SMARTHelperLauncher() = default;
    // A new helper connected to this process, or why none could be started.
    virtual Support::Result<std::unique_ptr<SMARTHelperConnection>, std::string> start() const = 0;
};

// The helper the set-up installs, at a fixed path outside any user's reach.
// It is started only when the file and every folder above it belong to root
// and nobody else may write to them (so no other user can have put a program
// of their own there), and only with an empty environment and the socket as
// its standard input and output. Under tests it never starts.
class InstalledSMARTHelper final : public SMARTHelperLauncher {
public:
    static constexpr std::string_view installedPath = "/usr/local/libexec/pelloran/pelloran-smart-helper";

    explicit InstalledSMARTHelper(std::filesystem::path path = std::filesystem::path(installedPath));
    Support::Result<std::unique_ptr<SMARTHelperConnection>, std::string> start() const override;

    const std::filesystem::path& path() const { return path_; }

    // Why the program at that path may not be trusted with capabilities:
    // missing, not a plain file, a link, not owned by root, writable by its
    // group or others, set-user-ID or set-group-ID, or in a folder (up to /)
    // that is a link, not owned by root or writable by others. Nothing when it may.
    static std::optional<std::string> untrustedBecause(const std::filesystem::path& path);

private:
    std::filesystem::path path_;
};

// How long a helper may take to start and open its disk, and to answer one
// drive command (whose own limit in the helper is 10 seconds).
inline constexpr int helperOpenTimeoutMilliseconds = 5'000;
inline constexpr int helperCommandTimeoutMilliseconds = 15'000;

// The disk's SMART client through a started helper: the helper's status when
// it could not open the disk (noDevice, unsupported, notPrivileged, …), or
// the exchange's failure.
Support::Result<std::unique_ptr<ATASMARTInterface>, IOReturn>
openATAThroughHelper(std::unique_ptr<SMARTHelperConnection> connection, std::string_view disk);
Support::Result<std::unique_ptr<NVMeSMARTInterface>, IOReturn>
openNVMeThroughHelper(std::unique_ptr<SMARTHelperConnection> connection, std::string_view disk);

// Keeps a helper whose disk is open for a moment after its client is closed,
// so the commands of one drive's read, each of which opens and closes its own
// client through the shim, share one helper process instead of starting one
// each. A helper that failed an exchange is never kept; one unused for
// `keepFor` is ended at the next open. Two clients of one disk open at the
// same time each have their own helper. Safe to use from several threads.
class SMARTHelperPool {
public:
    // Why a client could not be opened: the helper's answer, or no helper.
    struct OpenFailure {
        bool helperStarted = false; // false: none could be started (`reason` says why)
        IOReturn status = IOReturnCode::notResponding;
        std::string reason;
    };

    SMARTHelperPool(std::shared_ptr<const SMARTHelperLauncher> launcher, std::chrono::milliseconds keepFor);

    Support::Result<std::unique_ptr<ATASMARTInterface>, OpenFailure> openATA(std::string_view disk);
    Support::Result<std::unique_ptr<NVMeSMARTInterface>, OpenFailure> openNVMe(std::string_view disk);

    // Helpers kept now, for tests and diagnostics.
    std::size_t keptHelpers() const;

    struct Kept; // the kept helpers, shared with the clients that will give theirs back

private:
    std::shared_ptr<const SMARTHelperLauncher> launcher_;
    std::shared_ptr<Kept> kept_;
};

} // namespace Platform
