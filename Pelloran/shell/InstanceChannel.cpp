/*
 * Hands the links of a second launch over to the copy that already runs, through a local stream
 * socket. The sender connects, writes one JSON object, closes its writing side and waits for a
 * short answer; the server checks who is calling, decodes the message, answers and passes it to
 * its callback. Both sides keep the same limits on the number and length of links. The answer is
 * "ok" or a text that says why the message was refused.
 */
#include "Pelloran/shell/InstanceChannel.h"

#include "Pelloran/shell/AppLink.h"
#include "Platform/Paths.h"
#include "Platform/ipc/LocalSocket.h"
#include "Platform/ipc/SocketWatch.h"
#include "Support/Logger.h"

#include <nlohmann/json.hpp>

#include <sys/socket.h>
#include <unistd.h>

namespace Pelloran {

namespace fs = std::filesystem;

namespace {

const Support::Logger& channelLog()
{
    static const Support::Logger logger{"instance"};
    return logger;
}

// Given to each receive and send on an accepted connection. Connections are served one after
// another, so a silent sender holds up those behind it for this long at a time.
constexpr std::chrono::milliseconds serverReadLimit{1000};
constexpr std::size_t maxAnswerBytes = 512;

} // namespace

fs::path InstanceChannel::socketPath() { return Platform::Paths::runtimeFolder() / "instance.socket"; }

// Bytes that are not valid UTF-8 are replaced; with the default handler, dump would throw on them.
std::string InstanceChannel::encode(const Message& message)
{
    return nlohmann::json{{"links", message.links}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Leaves out links that are too long and those beyond the maximum, since decode would refuse the
// whole message for one of them. If none remains, the text of a default AppLink goes instead, so
// the message is never empty.
InstanceChannel::Message InstanceChannel::handOverMessage(const std::vector<std::string>& launchLinks)
{
    Message message;
    for (const auto& link : launchLinks) {
        if (message.links.size() < maxLinks && link.size() <= AppLink::maxLinkBytes) message.links.push_back(link);
    }
    if (message.links.empty()) message.links.push_back(AppLink{}.text());
    return message;
}

// All or nothing: one bad link fails the message. A missing or null "links" is accepted and gives
// a message without links.
Support::Result<InstanceChannel::Message, std::string> InstanceChannel::decode(std::string_view bytes)
{
    // Checked before parsing, so the parser never works on more than the limit.
    if (bytes.size() > maxMessageBytes) return Support::failure(std::string("the message is too long"));
    // With exceptions turned off, malformed text comes back as a discarded value.
    const auto document = nlohmann::json::parse(bytes, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return Support::failure(std::string("not a JSON object"));
    Message message;
    const auto links = document.find("links");
    if (links == document.end() || links->is_null()) return message;
    if (!links->is_array()) return Support::failure(std::string("\"links\" is not a list"));
    if (links->size() > maxLinks) return Support::failure("more than " + std::to_string(maxLinks) + " links");
    for (const auto& link : *links) {
        if (!link.is_string()) return Support::failure(std::string("a link is not a text"));
        const auto& text = link.get_ref<const std::string&>();
        if (text.size() > AppLink::maxLinkBytes) return Support::failure(std::string("a link is too long"));
        message.links.push_back(text);
    }
    return message;
}

struct InstanceChannel::Server::State {
    Platform::FileDescriptor socket;
    OnMessage onMessage;
};

// Fails when the socket cannot be bound; otherwise the server listens for as long as the returned
// object lives.
Support::Result<std::unique_ptr<InstanceChannel::Server>, std::string>
InstanceChannel::Server::open(const fs::path& path, OnMessage onMessage)
{
    auto socket = Platform::LocalSocket::bind(path, Platform::LocalSocket::Kind::stream);
    if (!socket.ok()) return Support::failure(socket.error());
    auto state = std::make_unique<State>();
    state->socket = std::move(socket).value();
    state->onMessage = std::move(onMessage);
    auto server = std::unique_ptr<Server>(new Server(std::move(state)));
    // Made last, when the server already holds its socket and callback. The callback keeps a plain
    // pointer, so the server must stay at this address, which the unique_ptr provides.
    server->watch_ = std::make_unique<Platform::SocketWatch>(server->state_->socket.get(), [raw = server.get()] {
        raw->serveWaiting();
    });
    return server;
}

InstanceChannel::Server::Server(std::unique_ptr<State> state) : state_(std::move(state)) {}

// The watch goes first, as it uses the socket in state_ and calls into this object.
InstanceChannel::Server::~Server() { watch_.reset(); }

void InstanceChannel::Server::serveWaiting()
{
    namespace Socket = Platform::LocalSocket;
    // Takes every waiting connection in one call and returns when none is left or accepting fails.
    // A refused sender does not stop the loop.
    while (true) {
        auto accepted = Socket::accept(state_->socket.get());
        if (!accepted.ok()) {
            channelLog().error("{}", accepted.error());
            return;
        }
        if (!accepted->has_value()) return;
        const Platform::FileDescriptor connection = std::move(**accepted);
        const auto peer = Socket::peerOf(connection.get());
        // Only the same user may hand over links. This is settled before a byte of the message is
        // read, and a peer that cannot be identified is refused too.
        if (!peer || peer->uid != ::geteuid()) {
            if (peer) {
                channelLog().notice("refused a hand-over from uid {} (pid {})", peer->uid, peer->pid);
            } else {
                channelLog().notice("refused a hand-over from an unknown peer");
            }
            (void)Socket::sendAll(connection.get(), "refused: another user", serverReadLimit);
            continue;
        }
        auto bytes = Socket::receiveAll(connection.get(), maxMessageBytes, serverReadLimit);
        if (!bytes.ok()) {
            channelLog().notice("dropped a hand-over: {}", bytes.error());
            (void)Socket::sendAll(connection.get(), "refused: " + bytes.error(), serverReadLimit);
            continue;
        }
        auto message = decode(*bytes);
        if (!message.ok()) {
            channelLog().notice("dropped a hand-over: {}", message.error());
            (void)Socket::sendAll(connection.get(), "refused: " + message.error(), serverReadLimit);
            continue;
        }
        (void)Socket::sendAll(connection.get(), "ok", serverReadLimit);
        // Called after the answer, so the sender does not wait for the handling: "ok" means the
        // message was accepted, not that its links were opened.
        state_->onMessage(std::move(message).value());
    }
}

// Only connecting is retried, so a copy that opens its socket within the limit is still reached;
// once connected, any failure is final. With a limit of 250 ms and connections that fail at once,
// tries come at about 0, 100, 200 and 300 ms.
Support::Result<void, std::string> InstanceChannel::send(const fs::path& path, const Message& message,
                                                         std::chrono::milliseconds limit, Support::Clock& clock)
{
    namespace Socket = Platform::LocalSocket;
    const auto limitDuration = std::chrono::duration_cast<Support::Duration>(limit);
    const auto start = clock.uptime();
    std::string lastProblem;
    while (true) {
        auto connection = Socket::connect(path);
        if (connection.ok()) {
            // May have dropped to zero or below by now, so at least 1 ms is passed on.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limitDuration - (clock.uptime() - start));
            const auto sent = Socket::sendAll(connection->get(), encode(message), std::max(left, std::chrono::milliseconds(1)));
            if (!sent.ok()) return Support::failure("the running copy took no message: " + sent.error());
            ::shutdown(connection->get(), SHUT_WR);
            // The message has no length or end mark; closing the writing side just before is what
            // tells the server it is complete. Without that both sides would wait for each other
            // until a limit ran out.
            const auto answer = Socket::receiveAll(connection->get(), maxAnswerBytes, std::max(left, std::chrono::milliseconds(1)));
            if (!answer.ok()) return Support::failure("the running copy did not answer: " + answer.error());
            if (*answer == "ok") return {};
            // An empty answer means the connection ended before the server said anything.
            return Support::failure("the running copy " + (answer->empty() ? std::string("closed the connection") : *answer));
        }
        lastProblem = connection.error();
        if (clock.uptime() - start >= limitDuration) break;
        clock.sleepFor(std::chrono::milliseconds(100));
    }
    return Support::failure("no running copy answers: " + lastProblem);
}

} // namespace Pelloran
