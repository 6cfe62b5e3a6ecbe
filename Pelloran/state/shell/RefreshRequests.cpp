/*
 * Carries short fixed messages between processes of one user over a datagram socket. Sender and
 * listener meet because both derive the socket's path from the same channel name. An open listener
 * pairs the bound socket with a watch, whose callback drains the socket and hands each accepted
 * message to the handler. A datagram counts only when its sender's user id matches this process
 * and its bytes equal one of the expected payloads.
 */
#include "Pelloran/state/shell/RefreshRequests.h"

#include "Platform/Paths.h"
#include "Platform/ipc/LocalSocket.h"
#include "Platform/ipc/SocketWatch.h"
#include "Support/Logger.h"

#include <unistd.h>

#include <algorithm>

namespace Pelloran::RefreshRequests {

namespace {

const Support::Logger& requestLog()
{
    static const Support::Logger logger{"refresh"};
    return logger;
}

constexpr std::size_t maxDatagramBytes = 64;

} // namespace

std::string channelName(const std::optional<std::string>& appGroupIdentifier)
{
    // The test for emptiness must precede the two front() calls, which are undefined on an empty
    // string.
    const bool usable = appGroupIdentifier && !appGroupIdentifier->empty() && appGroupIdentifier->front() != '$' &&
                        appGroupIdentifier->front() != '.';
    return (usable ? *appGroupIdentifier : std::string(bundleIdentifier)) + ".refresh";
}

std::filesystem::path socketPath(const std::optional<std::string>& appGroupIdentifier)
{
    return Platform::Paths::runtimeFolder() / channelName(appGroupIdentifier);
}

Support::Result<void, std::string> post(const std::filesystem::path& path)
{
    return Platform::LocalSocket::sendDatagram(path, payload);
}

struct Listener::State {
    Platform::FileDescriptor socket;
    std::vector<std::string> payloads;
    std::function<void(const std::string&)> onMessage;
};

Support::Result<std::unique_ptr<Listener>, std::string> Listener::open(const std::filesystem::path& path,
                                                                       std::function<void()> onRequest)
{
    // The one-payload form is the general one with a single accepted text, so the handler has no
    // need of the string it gets. An empty function would throw when called, hence the test.
    return open(path, {payload}, [onRequest = std::move(onRequest)](const std::string&) {
        if (onRequest) onRequest();
    });
}

Support::Result<std::unique_ptr<Listener>, std::string>
Listener::open(const std::filesystem::path& path, std::vector<std::string> payloads,
               std::function<void(const std::string& payload)> onMessage)
{
    auto socket = Platform::LocalSocket::bind(path, Platform::LocalSocket::Kind::datagram);
    if (!socket.ok()) return Support::failure(socket.error());
    auto state = std::make_unique<State>();
    state->socket = std::move(socket).value();
    state->payloads = std::move(payloads);
    state->onMessage = std::move(onMessage);
    auto listener = std::unique_ptr<Listener>(new Listener(std::move(state)));
    // The watch comes last because its callback uses the listener through a raw pointer and reads
    // the state, so both must exist first. The pointer stays valid when the unique_ptr is
    // returned, since only ownership moves.
    listener->watch_ = std::make_unique<Platform::SocketWatch>(listener->state_->socket.get(),
                                                               [raw = listener.get()] { raw->receiveWaiting(); });
    return listener;
}

Listener::Listener(std::unique_ptr<State> state) : state_(std::move(state)) {}

// The watch goes first, while the state and socket that its callback uses still exist.
Listener::~Listener() { watch_.reset(); }

int Listener::receiveWaiting()
{
    int requests = 0;
    // One wake-up may stand for several datagrams, so the loop reads until the socket reports none
    // waiting. A receive error also ends it, and the requests already handled still count.
    while (true) {
        auto received = Platform::LocalSocket::receiveDatagram(state_->socket.get(), maxDatagramBytes);
        if (!received.ok()) {
            requestLog().error("refresh requests: {}", received.error());
            return requests;
        }
        if (!received->has_value()) return requests;
        const auto& datagram = **received;
        // The sender is judged before the contents; a datagram without credentials is refused just
        // like one from another user.
        if (!datagram.sender || datagram.sender->uid != ::geteuid()) {
            if (datagram.sender) {
                requestLog().notice("refused a refresh request from uid {} (pid {})", datagram.sender->uid,
                                    datagram.sender->pid);
            } else {
                requestLog().notice("refused a refresh request without credentials");
            }
            continue;
        }
        const bool known =
            std::find(state_->payloads.begin(), state_->payloads.end(), datagram.bytes) != state_->payloads.end();
        // A cut datagram is dropped even if the part that arrived matches a payload.
        if (datagram.truncated || !known) {
            requestLog().notice("dropped a malformed refresh request of {} bytes", datagram.bytes.size());
            continue;
        }
        ++requests;
        if (state_->onMessage) state_->onMessage(datagram.bytes);
    }
}

} // namespace Pelloran::RefreshRequests
