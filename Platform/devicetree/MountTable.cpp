/*
 * Parses mountinfo text into a list of mounts and finds the one a path lies on. Each line is cut
 * into fields, checked and decoded on its own, and a line that fails a check is skipped without
 * ending the parse. The list keeps the order of the text, which the path lookup relies on to
 * choose between mounts at the same place.
 */
#include "Platform/devicetree/MountTable.h"

#include "Platform/MountConventions.h"
#include "Platform/devicetree/DeviceText.h"

#include <charconv>

namespace Platform {

namespace {

// Runs of spaces count as one separator, so no field is empty. The fields are views into the line
// and live only as long as its text.
std::vector<std::string_view> split(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && line[at] == ' ') ++at;
        if (at >= line.size()) break;
        const std::size_t end = line.find(' ', at);
        const std::size_t stop = end == std::string_view::npos ? line.size() : end;
        fields.push_back(line.substr(at, stop - at));
        at = stop;
    }
    return fields;
}

// Succeeds only when the whole text is a decimal number that fits: "8" gives 8, while "8a", "-1"
// and empty text give nothing.
std::optional<unsigned> number(std::string_view text)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

} // namespace

MountTable MountTable::parse(std::string_view text)
{
    MountTable table;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string_view line = text.substr(at, end == std::string_view::npos ? text.size() - at : end - at);
        // Advancing before the checks lets every continue below go on to the next line.
        at = end == std::string_view::npos ? text.size() : end + 1;

        const auto fields = split(line);
        // id parent major:minor root mount-point options [optional…] - type source super-options
        if (fields.size() < 10) continue;
        // Optional fields start at index 6 and vary in number. With one of them the "-" is at 7,
        // the type at 8 and the source at 9.
        std::size_t separator = 6;
        while (separator < fields.size() && fields[separator] != "-") ++separator;
        // Also catches a line without a "-", where the search stops at the field count.
        if (separator + 2 >= fields.size()) continue;
        const auto colon = fields[2].find(':');
        if (colon == std::string_view::npos) continue;
        const auto major = number(fields[2].substr(0, colon));
        const auto minor = number(fields[2].substr(colon + 1));
        if (!major || !minor) continue;
        Mount mount;
        mount.major = *major;
        mount.minor = *minor;
        // Decoding waits until after the split, because an escaped space (\040) would otherwise
        // cut a path in two.
        mount.root = decodeOctalEscapes(fields[3]);
        mount.mountPoint = decodeOctalEscapes(fields[4]);
        mount.fileSystem = decodeOctalEscapes(fields[separator + 1]);
        mount.source = decodeOctalEscapes(fields[separator + 2]);
        if (mount.mountPoint.empty() || mount.mountPoint.front() != '/') continue;
        table.mounts_.push_back(std::move(mount));
    }
    return table;
}

const MountTable::Mount* MountTable::holding(std::string_view path) const
{
    const Mount* best = nullptr;
    for (const auto& mount : mounts_) {
        if (!MountConventions::lies(path, mount.mountPoint)) continue;
        if (!best || mount.mountPoint.size() >= best->mountPoint.size()) best = &mount;
    }
    return best;
}

} // namespace Platform
