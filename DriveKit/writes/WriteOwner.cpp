/*
 * Sorts whoever writes to the drive into four kinds of owner, and turns an owner into text and
 * back. ofProcess tests the user first and leaves the rest to fromPath, where the first matching
 * rule wins, so the order of the tests is part of the result. key and fromKey share one spelling
 * and have to change together.
 */
#include "DriveKit/writes/WriteOwner.h"
#include "Support/Hash.h"

namespace DriveKit {

namespace {

// The last component of a path, trailing slashes aside ("/a/b/" gives "b", "/" gives "/").
std::string_view lastPathComponent(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    // Without this the root's only slash, at index 0, would leave an empty name.
    if (path == "/") return path;
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The name without its extension: "Safari.app" gives "Safari"; a leading dot starts no extension.
std::string_view withoutExtension(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    // Only the last extension goes: "a.b.app" gives "a.b".
    if (dot == std::string_view::npos || dot == 0) return name;
    return name.substr(0, dot);
}

} // namespace

WriteOwner WriteOwner::fromPath(std::string_view path, const Platform::ProgramLocations& locations)
{
    const bool isSystem = locations.isSystemPath(path);
    const auto application = locations.applicationOf(path);
    if (application && !isSystem) return app(*application);
    if (application && isSystem && locations.isSystemApplication(path)) return app(*application);
    // Comes before the system test, or web content inside the system's folders would count as
    // system. An application in those folders that is not the system's own also falls through to
    // here.
    if (locations.isWebContent(path)) return webPages();
    if (path.empty() || isSystem) return system();
    return tool(std::string(path));
}

WriteOwner WriteOwner::ofProcess(std::string_view path, std::optional<std::uint32_t> user,
                                 const Platform::ProgramLocations& locations)
{
    if (locations.isSystemUser(user)) return system();
    return fromPath(path, locations);
}

std::optional<WriteOwner> WriteOwner::fromKey(std::string_view key)
{
    if (key == "system") return system();
    if (key == "web") return webPages();
    constexpr std::string_view appPrefix = "app:";
    constexpr std::string_view toolPrefix = "tool:";
    // "app:/x/Y.app" loses its first four characters; a bare "app:" fails the size test and ends
    // as nullopt.
    if (key.starts_with(appPrefix) && key.size() > appPrefix.size()) return app(std::string(key.substr(appPrefix.size())));
    if (key.starts_with(toolPrefix) && key.size() > toolPrefix.size()) {
        return tool(std::string(key.substr(toolPrefix.size())));
    }
    return std::nullopt;
}

std::string WriteOwner::key() const
{
    switch (kind_) {
    case Kind::app: return "app:" + path_;
    case Kind::tool: return "tool:" + path_;
    case Kind::webPages: return "web";
    case Kind::system: return "system";
    }
    return "system";
}

std::optional<std::string> WriteOwner::fileName() const
{
    switch (kind_) {
    case Kind::app: return std::string(withoutExtension(lastPathComponent(path_)));
    // A tool keeps its extension: "/opt/run.sh" gives "run.sh".
    case Kind::tool: return std::string(lastPathComponent(path_));
    case Kind::webPages:
    case Kind::system: return std::nullopt;
    }
    return std::nullopt;
}

} // namespace DriveKit

std::size_t std::hash<DriveKit::WriteOwner>::operator()(const DriveKit::WriteOwner& owner) const noexcept
{
    // Uses the same two fields as the defaulted ==, so equal owners hash alike.
    return Support::hashValues(owner.path(), owner.kind());
}
