/*
 * Passes links and requests from a newly started copy to the one already running, as one JSON
 * message and one text answer per connection. On the client side `send` wraps `deliver`, which
 * wraps `ask`; `ask` connects, writes the encoded message, ends its sending side and reads the
 * answer. On the server side a socket watch calls `serveWaiting`, which checks the peer, decodes
 * the message and passes it to one of two callbacks. Plain hand-overs are answered at once,
 * whereas an "eject" request keeps its connection open inside a `Reply`.
 */
#include "Pelloran/state/shell/InstanceChannel.h"

#include "Pelloran/state/shell/AppLink.h"
#include "Platform/Paths.h"
#include "Platform/ipc/LocalSocket.h"
#include "Platform/ipc/SocketWatch.h"
#include "Support/Logger.h"

#include <nlohmann/json.hpp>

#include <mutex>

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

// Limits the reading of a message as well as the sending of every answer.
constexpr std::chrono::milliseconds serverReadLimit{1000};
constexpr std::size_t maxAnswerBytes = 16 * 1024;
// How long a client keeps trying to reach a copy that is still starting: it
// serves its socket within moments of taking the lock. A request that waits
// long for its answer does not wait that long for a copy that is not there.
constexpr std::chrono::milliseconds connectWait{2000};

} // namespace

fs::path InstanceChannel::socketPath() { return Platform::Paths::runtimeFolder() / "instance.socket"; }

std::string InstanceChannel::encode(const Message& message)
{
    nlohmann::json json{{"links", message.links}};
    if (message.eject) {
        // Parsing without exceptions turns bad text into a discarded value. That, or any other
        // non-object, is sent as an empty object, so the message still counts as a request at the
        // other end.
        auto request = nlohmann::json::parse(*message.eject, nullptr, false);
        json["eject"] = request.is_object() ? std::move(request) : nlohmann::json::object();
    }
    // Invalid UTF-8 in a link is replaced here; the default handler would throw.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

InstanceChannel::Message InstanceChannel::handOverMessage(const std::vector<std::string>& launchLinks)
{
    Message message;
    for (const auto& link : launchLinks) {
        // `decode` rejects a whole message for one link too many or too long, so such links are
        // left out here and the others still arrive.
        if (message.links.size() < maxLinks && link.size() <= AppLink::maxLinkBytes) message.links.push_back(link);
    }
    // With no link left, a plain drive link without an id is sent, which asks the running copy to
    // open the application.
    if (message.links.empty()) message.links.push_back(AppLink{}.text());
    return message;
}

Support::Result<InstanceChannel::Message, std::string> InstanceChannel::decode(std::string_view bytes)
{
    // Checked before parsing, so an oversized message costs no parse.
    if (bytes.size() > maxMessageBytes) return Support::failure(std::string("the message is too long"));
    const auto document = nlohmann::json::parse(bytes, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return Support::failure(std::string("not a JSON object"));
    Message message;
    // A null "eject" counts as absent, while an empty object is a request. The object is kept as
    // text and its fields are not examined here.
    if (const auto eject = document.find("eject"); eject != document.end() && !eject->is_null()) {
        if (!eject->is_object()) return Support::failure(std::string("\"eject\" is not an object"));
        message.eject = eject->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    const auto links = document.find("links");
    // Links are optional, so "{}" decodes to a message with neither links nor a request. One bad
    // link further down rejects the whole message.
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
    OnRequest onRequest;
};

namespace {

// A waiting client's connection, closed when the answer is written or the reply is dropped.
class ConnectionReply final : public InstanceChannel::Reply {
public:
    explicit ConnectionReply(Platform::FileDescriptor connection) : connection_(std::move(connection)) {}
    // The first answer closes the connection and later ones do nothing; the mutex makes this hold
    // for calls from different threads. A failed send is ignored, as the client may have gone.
    void answer(const std::string& text) override
    {
        std::lock_guard lock(mutex_);
        if (!connection_.isOpen()) return;
        (void)Platform::LocalSocket::sendAll(connection_.get(), text, serverReadLimit);
        // Assigning an empty descriptor closes the connection, which ends the client's read.
        connection_ = Platform::FileDescriptor();
    }

private:
    std::mutex mutex_;
    Platform::FileDescriptor connection_;
};

} // namespace

Support::Result<std::unique_ptr<InstanceChannel::Server>, std::string>
InstanceChannel::Server::open(const fs::path& path, OnMessage onMessage, OnRequest onRequest)
{
    auto socket = Platform::LocalSocket::bind(path, Platform::LocalSocket::Kind::stream);
    if (!socket.ok()) return Support::failure(socket.error());
    auto state = std::make_unique<State>();
    state->socket = std::move(socket).value();
    state->onMessage = std::move(onMessage);
    state->onRequest = std::move(onRequest);
    auto server = std::unique_ptr<Server>(new Server(std::move(state)));
    // The watch is made last, when the socket and callbacks are in place. Its raw pointer stays
    // valid when the `unique_ptr` is returned, since the server itself does not move.
    server->watch_ = std::make_unique<Platform::SocketWatch>(server->state_->socket.get(), [raw = server.get()] {
        raw->serveWaiting();
    });
    return server;
}

InstanceChannel::Server::Server(std::unique_ptr<State> state) : state_(std::move(state)) {}

// The watch uses the state's descriptor and a raw pointer to this server, so it goes first, while
// both still exist.
InstanceChannel::Server::~Server() { watch_.reset(); }

void InstanceChannel::Server::serveWaiting()
{
    namespace Socket = Platform::LocalSocket;
    // One wake-up may stand for several clients, so connections are taken until none is waiting. A
    // refused client ends its own turn only; a failing accept ends the round.
    while (true) {
        auto accepted = Socket::accept(state_->socket.get());
        if (!accepted.ok()) {
            channelLog().error("{}", accepted.error());
            return;
        }
        if (!accepted->has_value()) return;
        Platform::FileDescriptor connection = std::move(**accepted);
        const auto peer = Socket::peerOf(connection.get());
        // Decided from the socket's peer credentials before a byte of the message is read. A peer
        // whose identity cannot be found is refused too.
        if (!peer || peer->uid != ::geteuid()) {
            if (peer) {
                channelLog().notice("refused a hand-over from uid {} (pid {})", peer->uid, peer->pid);
            } else {
                channelLog().notice("refused a hand-over from an unknown peer");
            }
            (void)Socket::sendAll(connection.get(), "refused: another user", serverReadLimit);
            continue;
        }
        // Clients are served one after another, so the limit keeps a silent one from holding up
        // the next for long.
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
        if (message->eject) {
            if (!state_->onRequest) {
                (void)Socket::sendAll(connection.get(), "refused: this copy takes no requests", serverReadLimit);
                continue;
            }
            // The connection moves into the reply, so the handler may answer after this loop has
            // gone on. If it drops the reply unanswered, the client sees the connection close.
            // Links in the same message travel with the request.
            state_->onRequest(std::move(message).value(), std::make_shared<ConnectionReply>(std::move(connection)));
            continue;
        }
        (void)Socket::sendAll(connection.get(), "ok", serverReadLimit);
        // Called after "ok" was sent, so the client does not wait for the work; "ok" means
        // accepted, not finished.
        state_->onMessage(std::move(message).value());
    }
}

Support::Result<std::string, InstanceChannel::SendFailure>
InstanceChannel::ask(const fs::path& path, const Message& message, std::chrono::milliseconds limit, Support::Clock& clock)
{
    namespace Socket = Platform::LocalSocket;
    const auto limitDuration = std::chrono::duration_cast<Support::Duration>(limit);
    // A limit of 60 s still gives up connecting after 2 s, while a limit of 500 ms allows 500 ms
    // for it.
    const auto connectDuration = std::chrono::duration_cast<Support::Duration>(std::min(limit, connectWait));
    const auto start = clock.uptime();
    // The flag set to true says that a copy was reached, which tells these failures from the one
    // at the end, where no connection was made.
    const auto reached = [](std::string description) { return Support::failure(SendFailure{true, std::move(description)}); };
    std::string lastProblem;
    while (true) {
        auto connection = Socket::connect(path);
        if (connection.ok()) {
            const auto left = [&] {
                // Connecting, sending and receiving share one limit: with 5000 ms allowed and 1200
                // ms gone, 3800 ms remain. The floor of 1 ms keeps the value positive once the
                // time is used up.
                const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(limitDuration - (clock.uptime() - start));
                return std::max(rest, std::chrono::milliseconds(1));
            };
            const auto sent = Socket::sendAll(connection->get(), encode(message), left());
            if (!sent.ok()) return reached("the running copy took no message: " + sent.error());
            ::shutdown(connection->get(), SHUT_WR);
            // The shutdown before this marks the end of the message while leaving the other
            // direction open for the answer.
            auto answer = Socket::receiveAll(connection->get(), maxAnswerBytes, left());
            if (!answer.ok()) return reached("the running copy did not answer: " + answer.error());
            // An answer without text means that the other side closed without replying, for
            // instance because its `Reply` was dropped.
            if (answer->empty()) return reached("the running copy closed the connection");
            return std::move(answer).value();
        }
        lastProblem = connection.error();
        // Tested after the attempt, so even a limit of 0 tries once. Only a failed connect is
        // retried; after a connection every outcome returns, so a message is not sent twice.
        if (clock.uptime() - start >= connectDuration) break;
        clock.sleepFor(std::chrono::milliseconds(100));
    }
    return Support::failure(SendFailure{false, "no running copy answers: " + lastProblem});
}

Support::Result<void, InstanceChannel::SendFailure> InstanceChannel::deliver(const fs::path& path, const Message& message,
                                                                            std::chrono::milliseconds limit,
                                                                            Support::Clock& clock)
{
    auto answer = ask(path, message, limit, clock);
    if (!answer.ok()) return Support::failure(answer.error());
    if (*answer == "ok") return {};
    // Other answers become part of the description: "refused: another user" reads "the running
    // copy refused: another user".
    return Support::failure(SendFailure{true, "the running copy " + *answer});
}

Support::Result<void, std::string> InstanceChannel::send(const fs::path& path, const Message& message,
                                                         std::chrono::milliseconds limit, Support::Clock& clock)
{
    auto delivered = deliver(path, message, limit, clock);
    // Keeps the description alone; a caller that must know whether a copy was reached needs
    // `deliver`.
    if (!delivered.ok()) return Support::failure(std::move(delivered.error().description));
    return {};
}

} // namespace Pelloran
