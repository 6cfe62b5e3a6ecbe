#pragma once

#include "Support/Clock.h"
#include "Support/Result.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {
class SocketWatch;
} // namespace Platform

namespace Pelloran {

// How a later launch, or the command-line front, reaches the running copy of
// the application: a stream socket in the private runtime folder, served by
// the copy that holds the single-instance lock. A message asks the running
// copy to come forward and carries the links to open. Only processes of the
// same user are served; the kernel's account of the peer decides, and a peer
// of another user is refused and logged.
//
// One message per connection: the client sends a JSON object and ends its
// side; the server answers "ok" or "refused: <why>" and closes.
//
//   {"links": ["pelloran://drive?id=…"]}
//
// A message may instead carry a request that waits for its own answer (the
// command-line front's eject): the server hands the connection to the
// request's handler, which answers when the work is done.
//
//   {"eject": {…}}
class InstanceChannel {
public:
    static constexpr std::size_t maxMessageBytes = 64 * 1024;
    static constexpr std::size_t maxLinks = 32;

    struct Message {
        std::vector<std::string> links;
        // A request answered by its handler (its JSON text, an object); none for a hand-over.
        std::optional<std::string> eject = std::nullopt;
        bool operator==(const Message&) const = default;
    };

    // The way back to a client whose request waits for its answer. Any
    // thread may answer, once; a reply dropped unanswered closes the
    // connection, which the client reads as a failure.
    class Reply {
    public:
        virtual ~Reply() = default;
        virtual void answer(const std::string& text) = 0;
    };

    // <runtime folder>/instance.socket
    static std::filesystem::path socketPath();

    static std::string encode(const Message& message);
    // Strict: an object whose "links" (optional) is an array of at most
    // `maxLinks` texts of at most AppLink::maxLinkBytes each, and whose
    // "eject" (optional) is an object; other keys are ignored. The links
    // themselves are read later, by the link handler.
    static Support::Result<Message, std::string> decode(std::string_view bytes);

    // Serves the socket on a thread of its own and hands each accepted
    // message to `onMessage` there (the caller moves it to its main thread).
    class Server {
    public:
        using OnMessage = std::function<void(Message)>;
        // Runs on the server's thread for a message with a request, which it
        // must not block on: the reply may be kept and answered later.
        using OnRequest = std::function<void(Message, std::shared_ptr<Reply>)>;
        static Support::Result<std::unique_ptr<Server>, std::string> open(const std::filesystem::path& path,
                                                                           OnMessage onMessage,
                                                                           OnRequest onRequest = {});
        ~Server();
        Server(const Server&) = delete;
        Server& operator=(const Server&) = delete;

    private:
        struct State;
        explicit Server(std::unique_ptr<State> state);
        void serveWaiting();
        std::unique_ptr<State> state_;
        std::unique_ptr<Platform::SocketWatch> watch_;
    };

    // Why a message did not arrive: no copy answered at the socket within
    // the limit (`reachedCopy` false), or a copy took the connection and then
    // failed or refused the message.
    struct SendFailure {
        bool reachedCopy = false;
        std::string description;
    };

    // Sends the message to the running copy and waits for its answer, for at
    // most `limit` in all (a copy that is still starting gets a few retries).
    static Support::Result<void, SendFailure> deliver(const std::filesystem::path& path, const Message& message,
                                                      std::chrono::milliseconds limit, Support::Clock& clock);
    // Sends a message with a request and waits for its handler's answer, for
    // at most `limit` in all.
    static Support::Result<std::string, SendFailure> ask(const std::filesystem::path& path, const Message& message,
                                                         std::chrono::milliseconds limit, Support::Clock& clock);
    // The same, with the failure as one sentence.
    static Support::Result<void, std::string> send(const std::filesystem::path& path, const Message& message,
                                                   std::chrono::milliseconds limit, Support::Clock& clock);

    // What a launch that gives way sends: its links, or with none the link that
    // only brings the running copy forward ("pelloran://drive").
    static Message handOverMessage(const std::vector<std::string>& launchLinks);
};

} // namespace Pelloran
