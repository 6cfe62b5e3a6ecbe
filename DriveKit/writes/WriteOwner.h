#pragma once

#include "Platform/processes/ProgramLocations.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace DriveKit {

// Who wrote the bytes: the application a process belongs to, a command-line
// tool, the web engine's pages, or the system. Each owner has a stable text
// key under which the history and its files keep its bytes.
class WriteOwner {
public:
    enum class Kind { app, tool, webPages, system };

    static WriteOwner app(std::string bundlePath) { return WriteOwner(Kind::app, std::move(bundlePath)); }
    static WriteOwner tool(std::string executablePath) { return WriteOwner(Kind::tool, std::move(executablePath)); }
    static WriteOwner webPages() { return WriteOwner(Kind::webPages, {}); }
    static WriteOwner system() { return WriteOwner(Kind::system, {}); }

    // Classifies an executable path; always gives an owner. A program inside
    // an application outside the system's folders is that application; in the
    // system's folders only the system's own applications count as apps; then
    // the web engine's content processes; then the system (also for an empty
    // path, a process whose path could not be read); anything else is a tool.
    static WriteOwner fromPath(std::string_view path, const Platform::ProgramLocations& locations);
    // Classifies a process: the system's when it runs under a user the
    // platform gives to the system (on Linux, another user than the
    // desktop's), else as its executable path says.
    static WriteOwner ofProcess(std::string_view path, std::optional<std::uint32_t> user,
                                const Platform::ProgramLocations& locations);

    // The owner a key names: "system", "web", "app:<path>", "tool:<path>"
    // (the path not empty); nothing for any other text.
    static std::optional<WriteOwner> fromKey(std::string_view key);

    Kind kind() const { return kind_; }
    // The bundle path of an app, the executable path of a tool, else empty.
    const std::string& path() const { return path_; }

    std::string key() const;
    // The short name shown for an app (its bundle's last path component
    // without extension: "Safari") or a tool (its file name); nothing for
    // web pages and the system.
    std::optional<std::string> fileName() const;

    bool operator==(const WriteOwner&) const = default;
    std::strong_ordering operator<=>(const WriteOwner&) const = default;

private:
    WriteOwner(Kind kind, std::string path) : kind_(kind), path_(std::move(path)) {}

    Kind kind_;
    std::string path_;
};

} // namespace DriveKit

template <>
struct std::hash<DriveKit::WriteOwner> {
    std::size_t operator()(const DriveKit::WriteOwner& owner) const noexcept;
};
