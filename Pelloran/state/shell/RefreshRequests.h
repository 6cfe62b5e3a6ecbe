#pragma once

#include "Support/Result.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Platform {
class SocketWatch;
} // namespace Platform

namespace Pelloran {

// Refresh requests of the widget and the command-line front: a datagram
// "refresh" to a socket in the private runtime folder that the application
// serves. The kernel attaches each sender's credentials; a datagram from
// another user, or with anything else in it, is dropped and logged.
namespace RefreshRequests {

inline constexpr const char* bundleIdentifier = "com.tamsel.pelloran";
inline constexpr const char* payload = "refresh";

// The channel's name: the app-group identifier (or, when that is missing,
// empty or an unexpanded build setting beginning with "$" or ".", the bundle
// identifier) followed by ".refresh". The Linux build names no app group.
std::string channelName(const std::optional<std::string>& appGroupIdentifier);

// <runtime folder>/<channel name>
std::filesystem::path socketPath(const std::optional<std::string>& appGroupIdentifier = std::nullopt);

// Posts one request; fails when no application serves the channel.
Support::Result<void, std::string> post(const std::filesystem::path& path);

// Serves the channel on a thread of its own; `onRequest` runs there for each
// request of this user (the caller moves it to its main thread).
class Listener {
public:
    static Support::Result<std::unique_ptr<Listener>, std::string> open(const std::filesystem::path& path,
                                                                         std::function<void()> onRequest);
    // Serves a channel of the same kind whose datagrams may be any of
    // `payloads`; `onMessage` receives the one that came.
    static Support::Result<std::unique_ptr<Listener>, std::string>
    open(const std::filesystem::path& path, std::vector<std::string> payloads,
         std::function<void(const std::string& payload)> onMessage);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Takes every waiting datagram; gives how many were requests of this user.
    int receiveWaiting();

private:
    struct State;
    explicit Listener(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
    std::unique_ptr<Platform::SocketWatch> watch_;
};

} // namespace RefreshRequests

} // namespace Pelloran
