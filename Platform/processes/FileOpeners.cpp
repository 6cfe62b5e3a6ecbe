/*
 * Decides whether the desktop has an installed application that opens at least one of the given
 * MIME types. opensAny first collects the application entries of the data folders by desktop id,
 * then the associations from the mimeapps.list files, and only then combines the two; nothing is
 * kept between calls. A type counts as opened when a list names an installed entry for it or the
 * entry itself claims it, unless that association was removed. The parsing helpers are shared by
 * entries and lists, which both consist of groups of key = value lines.
 */
#include "Platform/processes/FileOpeners.h"

#include "Platform/processes/DesktopApplications.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string_view>

namespace Platform {

namespace fs = std::filesystem;

namespace {
namespace opener {

std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// The ";"-separated items of a list value ("a.desktop;b.desktop;").
std::vector<std::string> items(std::string_view value)
{
    std::vector<std::string> out;
    std::size_t position = 0;
    while (position < value.size()) {
        const std::size_t end = std::min(value.find(';', position), value.size());
        const std::string_view item = trim(value.substr(position, end - position));
        if (!item.empty()) out.emplace_back(item);
        position = end + 1;
    }
    return out;
}

std::optional<std::string> readSmallFile(const fs::path& file)
{
    std::error_code error;
    // Tested before opening, since a size means little for anything but a regular file and opening
    // a pipe could block.
    if (!fs::is_regular_file(file, error)) return std::nullopt;
    const auto size = fs::file_size(file, error);
    if (error || size > FileOpeners::maxEntryBytes) return std::nullopt;
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return std::nullopt;
    std::string text(static_cast<std::size_t>(size), '\0');
    stream.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(stream.gcount()));
    return text;
}

// Each key = value line of a key file, with the group it stands in.
template <class Visit>
void eachValue(std::string_view text, Visit visit)
{
    // Holds the header with its brackets, and is empty for lines before the first header. The
    // three views handed to visit point into text, so a visitor has to copy what it keeps.
    std::string_view group;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t end = std::min(text.find('\n', position), text.size());
        const std::string_view line = trim(text.substr(position, end - position));
        position = end + 1;
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            group = line;
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        visit(group, trim(line.substr(0, equals)), trim(line.substr(equals + 1)));
    }
}

// The MIME types an application entry lists; nothing when it is hidden or no application.
std::optional<std::vector<std::string>> typesOfEntry(std::string_view text)
{
    std::string type;
    bool hidden = false;
    std::vector<std::string> types;
    eachValue(text, [&](std::string_view group, std::string_view key, std::string_view value) {
        if (group != "[Desktop Entry]") return;
        if (key == "Type") type = value;
        else if (key == "Hidden") hidden = value == "true";
        else if (key == "MimeType") types = items(value);
    });
    // An application without MimeType gives an empty list, not nothing, because a mimeapps.list
    // may still name it. NoDisplay is not looked at, so an entry left out of menus can still
    // count.
    if (type != "Application" || hidden) return std::nullopt;
    return types;
}

std::optional<fs::path> environmentFolder(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || value[0] != '/') return std::nullopt;
    return fs::path(value);
}

} // namespace opener
} // namespace

FileOpeners::FileOpeners(std::vector<fs::path> configFolders, std::vector<fs::path> dataFolders)
    : configFolders_(std::move(configFolders)), dataFolders_(std::move(dataFolders))
{
}

FileOpeners FileOpeners::forThisDesktop()
{
    std::vector<fs::path> config;
    if (auto home = opener::environmentFolder("XDG_CONFIG_HOME")) config.push_back(*home);
    else if (auto user = opener::environmentFolder("HOME")) config.push_back(*user / ".config");
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    std::string_view list = dirs && *dirs ? dirs : "/etc/xdg";
    while (!list.empty()) {
        const std::size_t colon = std::min(list.find(':'), list.size());
        const std::string_view part = list.substr(0, colon);
        if (!part.empty() && part.front() == '/') config.emplace_back(part);
        // Without a colon the minimum keeps the cut within the list: for /etc/xdg, colon is 8 and
        // colon + 1 is 9, but 8 characters are removed and the loop ends.
        list.remove_prefix(std::min(colon + 1, list.size()));
    }
    return FileOpeners(std::move(config), DesktopApplications::dataFolders());
}

bool FileOpeners::opensAny(const std::vector<std::string>& mimeTypes) const
{
    const std::set<std::string> wanted(mimeTypes.begin(), mimeTypes.end());
    // With no type to look for the answer is settled before the disk is read.
    if (wanted.empty()) return false;

    // The installed entries by their desktop id ("org.gnome.Evince.desktop";
    // "kde-okular.desktop" for kde/okular.desktop): an earlier folder's entry
    // hides a later one of the same id.
    std::map<std::string, std::optional<std::vector<std::string>>> entries;
    std::size_t seen = 0;
    for (const auto& dataFolder : dataFolders_) {
        const fs::path folder = dataFolder / "applications";
        std::error_code error;
        fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
        // The count runs on across the data folders, so once it reaches the limit the later walks
        // stop at once.
        for (; !error && walk != fs::recursive_directory_iterator() && seen < maxEntries; walk.increment(error)) {
            if (walk.depth() > 4) walk.disable_recursion_pending();
            const fs::path& file = walk->path();
            if (file.extension() != ".desktop") continue;
            ++seen;
            std::string id = file.lexically_relative(folder).string();
            std::replace(id.begin(), id.end(), '/', '-');
            if (entries.count(id) > 0) continue;
            const auto text = opener::readSmallFile(file);
            // A hidden entry is stored with an empty optional and keeps its id, so it still masks
            // a later folder's entry. A file that could not be read is not stored and leaves the
            // id free.
            if (text) entries.emplace(std::move(id), opener::typesOfEntry(*text));
        }
    }

    // The associations of the mimeapps.list files, most important first.
    std::vector<fs::path> lists;
    for (const auto& folder : configFolders_) lists.push_back(folder / "mimeapps.list");
    for (const auto& folder : dataFolders_) lists.push_back(folder / "applications" / "mimeapps.list");
    std::set<std::pair<std::string, std::string>> removed; // (type, desktop id)
    std::set<std::pair<std::string, std::string>> named;   // defaults and added associations
    for (const auto& file : lists) {
        const auto text = opener::readSmallFile(file);
        if (!text) continue;
        opener::eachValue(*text, [&](std::string_view group, std::string_view key, std::string_view value) {
            const std::string type(key);
            // Types that were not asked for are dropped here, so both sets hold only wanted types
            // and the loop over named need not test them again.
            if (wanted.count(type) == 0) return;
            for (auto& id : opener::items(value)) {
                if (group == "[Removed Associations]") removed.emplace(type, std::move(id));
                else if (group == "[Default Applications]" || group == "[Added Associations]") named.emplace(type, std::move(id));
            }
        });
    }

    // A hidden entry, or one that is no application, opens nothing, even where a list names it.
    const auto opens = [&](const std::string& type, const std::string& id) {
        const auto entry = entries.find(id);
        // A named entry need not list the type itself; it is enough that it is an installed,
        // unhidden application and not removed for this type.
        return entry != entries.end() && entry->second && removed.count({type, id}) == 0;
    };
    for (const auto& [type, id] : named) {
        if (opens(type, id)) return true;
    }
    for (const auto& [id, types] : entries) {
        if (!types) continue;
        for (const auto& type : *types) {
            // A removal concerns one type: if viewer.desktop lists image/png and text/plain and
            // only image/png is removed, it still counts for text/plain.
            if (wanted.count(type) > 0 && opens(type, id)) return true;
        }
    }
    return false;
}

} // namespace Platform
