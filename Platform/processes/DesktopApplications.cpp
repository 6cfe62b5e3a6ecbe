/*
 * Works out which applications a desktop offers and which of them a process path belongs to. load
 * walks the entry files of the data folders in order, takes the program from an entry's Exec
 * value, resolves it to a real path and widens that to the application's own folder where it has
 * one. The results fill a set of paths and a map of names, which applicationOf and nameOf later
 * query without touching the disk. Folder order matters, because an earlier folder's entry hides a
 * later one with the same identifier.
 */
#include "Platform/processes/DesktopApplications.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <set>
#include <unistd.h>

namespace Platform {

namespace fs = std::filesystem;

namespace {

std::string_view baseName(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// Undoes the escapes of a desktop entry's string values: \s \n \t \r \\.
std::string unescapedValue(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out.push_back(value[i]);
            continue;
        }
        switch (value[++i]) {
        case 's': out.push_back(' '); break;
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        case 'r': out.push_back('\r'); break;
        case '\\': out.push_back('\\'); break;
        default:
            // Not a value escape: the Exec quoting rules still need to see it.
            out.push_back('\\');
            out.push_back(value[i]);
        }
    }
    return out;
}

// Splits an Exec value into its arguments: spaces separate them, double quotes
// group, and inside quotes a backslash escapes " ` $ and \.
std::vector<std::string> execArguments(std::string_view exec)
{
    std::vector<std::string> arguments;
    std::string current;
    // Kept apart from current so that an empty quoted argument still counts: prog "" gives two
    // arguments, the second one empty.
    bool inArgument = false;
    bool quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '\\' && i + 1 < exec.size()) {
                current.push_back(exec[++i]);
            } else if (c == '"') {
                // Closing the quote does not end the argument: a"b c"d becomes the single argument
                // ab cd.
                quoted = false;
            } else {
                current.push_back(c);
            }
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inArgument) arguments.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else if (c == '"') {
            quoted = true;
            inArgument = true;
        } else {
            current.push_back(c);
            inArgument = true;
        }
    }
    if (inArgument) arguments.push_back(std::move(current));
    return arguments;
}

bool isTrue(std::string_view value) { return trimmed(value) == "true"; }

struct EntryApplication {
    std::string path;
    std::string name; // the entry's Name, empty when it has none
};

// The application path an entry's text names, with the entry's name, or nothing.
std::optional<EntryApplication> applicationOfEntry(std::string_view text, const DesktopApplications::Resolver& resolve)
{
    // Other groups, such as those of additional actions, can carry their own Name and Exec, which
    // must not replace the main ones.
    bool inMainGroup = false;
    std::string type;
    std::string exec;
    std::string name;
    bool hidden = false;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t end = std::min(text.find('\n', position), text.size());
        const std::string_view line = trimmed(text.substr(position, end - position));
        position = end + 1;
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        // Keys must match whole, so a translated Name[de] is skipped. A repeated Type, Exec or
        // Name takes the last value, whereas one true among the three hiding keys is enough and
        // later lines cannot undo it. Exec stays escaped here because programOfExec undoes the
        // escapes itself; doing so twice would damage backslashes.
        if (key == "Type") type = value;
        else if (key == "Exec") exec = value;
        else if (key == "Name") name = unescapedValue(value);
        else if (key == "Hidden" || key == "NoDisplay" || key == "Terminal") hidden = hidden || isTrue(value);
    }
    if (type != "Application" || hidden) return std::nullopt;
    const auto program = DesktopApplications::programOfExec(exec);
    if (!program || DesktopApplications::isLauncher(*program)) return std::nullopt;
    const auto resolved = resolve(*program);
    // The launcher test is repeated on the resolved path because a link with an ordinary name may
    // lead to an interpreter. The resolver comes from the caller, so an empty or relative answer
    // is treated like none.
    if (!resolved || resolved->empty() || resolved->front() != '/' || DesktopApplications::isLauncher(*resolved)) {
        return std::nullopt;
    }
    return EntryApplication{DesktopApplications::applicationPathOfProgram(*resolved), std::move(name)};
}

std::optional<std::string> readEntry(const fs::path& file)
{
    std::error_code error;
    const auto size = fs::file_size(file, error);
    if (error || size > DesktopApplications::maxEntryBytes) return std::nullopt;
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return std::nullopt;
    std::string text(static_cast<std::size_t>(size), '\0');
    stream.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file that shrank since its size was asked yields fewer bytes; without this the text would
    // end in zero bytes.
    text.resize(static_cast<std::size_t>(stream.gcount()));
    return text;
}

std::optional<fs::path> absoluteEnvironmentPath(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || value[0] != '/') return std::nullopt;
    return fs::path(value);
}

std::vector<std::string> splitList(std::string_view text)
{
    std::vector<std::string> parts;
    std::size_t position = 0;
    while (position <= text.size()) {
        const std::size_t end = std::min(text.find(':', position), text.size());
        if (end > position) parts.emplace_back(text.substr(position, end - position));
        position = end + 1;
    }
    return parts;
}

} // namespace

DesktopApplications::DesktopApplications(std::vector<std::string> applicationPaths)
    : paths_(std::make_move_iterator(applicationPaths.begin()), std::make_move_iterator(applicationPaths.end()))
{
}

std::optional<std::string> DesktopApplications::programOfExec(std::string_view exec)
{
    // Value escapes go first and Exec quoting second. Inside quotes, four backslashes in the file
    // become two after the first step and one after the second.
    const auto arguments = execArguments(unescapedValue(exec));
    std::size_t index = 0;
    if (!arguments.empty() && baseName(arguments[0]) == "env") {
        // env [-option…] [NAME=value…] program …; -u and -C take the next argument.
        index = 1;
        // For env -u LANG A=1 /usr/bin/app the index goes from 1 to 3 past -u and its argument,
        // then to 4 past A=1, and stops at the program. A form like --unset=LANG carries its value
        // with it and takes one step.
        while (index < arguments.size() &&
               (arguments[index].starts_with('-') || arguments[index].find('=') != std::string::npos)) {
            const std::string& option = arguments[index];
            index += (option == "-u" || option == "-C" || option == "--unset" || option == "--chdir") ? 2 : 1;
        }
    }
    // The two-step jump can pass the end, as for env -u with nothing after it. An empty quoted
    // program is refused as well.
    if (index >= arguments.size() || arguments[index].empty()) return std::nullopt;
    return arguments[index];
}

bool DesktopApplications::isLauncher(std::string_view program)
{
    static const std::set<std::string_view> names{
        "sh",      "bash",    "dash",      "zsh",       "ksh",       "mksh",     "fish",       "csh",
        "tcsh",    "busybox", "env",       "node",      "nodejs",    "gjs",      "gjs-console", "tclsh",
        "wish",    "flatpak", "snap",      "sudo",      "pkexec",    "gksu",     "gksudo",     "xdg-open",
        "gio",     "gtk-launch", "kioclient", "kioclient5", "exo-open", "wine",   "wine64",     "mono",
        "dotnet",  "qml",     "qmlscene",  "appimagelauncher",
    };
    static constexpr std::array<std::string_view, 7> families{"python", "perl", "ruby", "lua", "php", "electron", "java"};
    const std::string_view name = baseName(program);
    if (names.contains(name)) return true;
    // Prefixes catch versioned names such as python3.11, which the exact list above would miss.
    for (const std::string_view family : families) {
        if (name.starts_with(family)) return true;
    }
    return false;
}

std::string DesktopApplications::applicationPathOfProgram(std::string_view program)
{
    std::vector<std::string_view> parts;
    auto components = [&parts](std::string_view rest) {
        parts.clear();
        std::size_t position = 0;
        while (position < rest.size()) {
            const std::size_t end = std::min(rest.find('/', position), rest.size());
            if (end > position) parts.push_back(rest.substr(position, end - position));
            position = end + 1;
        }
    };
    if (program.starts_with("/opt/")) {
        components(program.substr(5));
        if (parts.size() <= 1) return std::string(program);
        // The whole folder path counts, not just its first part, so /opt/vendor/one/run and
        // /opt/vendor/two/run stay apart. A trailing bin is dropped: /opt/vendor/app/bin/run has
        // depth 3, lowered to 2, which gives /opt/vendor/app. With /opt/bin/run the depth is 1 and
        // bin stays, because dropping it would leave /opt itself as the application.
        std::size_t depth = parts.size() - 1; // the program's folder, counted below /opt
        if (depth >= 2 && (parts[depth - 1] == "bin" || parts[depth - 1] == "sbin")) --depth;
        std::string folder = "/opt";
        for (std::size_t i = 0; i < depth; ++i) folder.append("/").append(parts[i]);
        return folder;
    }
    static constexpr std::array<std::string_view, 8> sharedFolders{
        "/usr/lib/",       "/usr/lib32/",         "/usr/lib64/",      "/usr/libexec/",
        "/usr/share/",     "/usr/local/lib/",     "/usr/local/libexec/", "/usr/local/share/",
    };
    for (const std::string_view shared : sharedFolders) {
        if (!program.starts_with(shared)) continue;
        components(program.substr(shared.size()));
        std::string folder(shared);
        std::size_t first = 0;
        // A multiarch folder (x86_64-linux-gnu) holds many programs' folders.
        if (parts.size() > 1 && parts[0].find("-linux-") != std::string_view::npos) {
            // For /usr/lib/x86_64-linux-gnu/app/run the folder becomes /usr/lib/x86_64-linux-gnu/
            // and first becomes 1, so app is the candidate below.
            folder.append(parts[0]).append("/");
            first = 1;
        }
        if (parts.size() - first <= 1) return std::string(program); // the program lies in the shared folder itself
        // Some folders below lib or share hold many programs of different
        // makers (Qt's tools, every installed Java, helper programs), and a
        // folder whose programs sit in its own bin/ is a prefix of its own,
        // like /usr: neither is one application, so the program stands for itself.
        static constexpr std::array<std::string_view, 4> sharedBelow{"libexec", "jvm", "qt5", "qt6"};
        static constexpr std::array<std::string_view, 3> programFolders{"bin", "sbin", "libexec"};
        const std::string_view candidate = parts[first];
        const bool isShared = std::find(sharedBelow.begin(), sharedBelow.end(), candidate) != sharedBelow.end() ||
                              candidate.find("-linux-") != std::string_view::npos;
        // Only the exact shape candidate/bin/program counts as a prefix: /usr/lib/tool/bin/run
        // stands for itself, while /usr/lib/tool/run and /usr/lib/tool/sub/bin/run both give
        // /usr/lib/tool.
        const bool isPrefix = parts.size() - first == 3 &&
                              std::find(programFolders.begin(), programFolders.end(), parts[first + 1]) != programFolders.end();
        if (isShared || isPrefix) return std::string(program);
        return folder.append(candidate);
    }
    return std::string(program);
}

DesktopApplications DesktopApplications::load(const std::vector<fs::path>& dataFolders, const Resolver& resolve)
{
    std::vector<std::string> applications;
    std::unordered_map<std::string, std::string> names;
    std::set<std::string> seenIdentifiers; // an entry in an earlier folder hides one of the same name later
    std::size_t entries = 0;
    for (const auto& dataFolder : dataFolders) {
        const fs::path folder = dataFolder / "applications";
        std::error_code error;
        // With the error code, a missing folder ends the loop below instead of throwing, and the
        // next data folder gets its turn.
        fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
        for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
            // Entries directly in the folder have depth 0. A folder met at depth 5 is not entered.
            if (walk.depth() > 4) walk.disable_recursion_pending();
            const fs::path& file = walk->path();
            if (file.extension() != ".desktop" || !walk->is_regular_file(error)) continue;
            // Counted over all data folders and before duplicates are dropped, so the limit bounds
            // the walk itself. This break leaves one folder; the same test after the loop skips
            // the remaining ones.
            if (++entries > maxEntries) break;
            // The identifier is the path below applications with dashes for slashes, so
            // kde/app.desktop and kde-app.desktop are the same entry.
            std::string identifier = file.lexically_relative(folder).string();
            for (char& c : identifier) {
                if (c == '/') c = '-';
            }
            // The identifier is taken before the entry is read, so a hidden or unreadable file
            // still masks later ones. A user's own copy with Hidden=true can thus remove a system
            // entry.
            if (!seenIdentifiers.insert(identifier).second) continue;
            const auto text = readEntry(file);
            if (!text) continue;
            auto application = applicationOfEntry(*text, resolve);
            if (!application) continue;
            // The first entry of an application names it.
            if (!application->name.empty()) names.try_emplace(application->path, std::move(application->name));
            // The path may be moved only now, after the map above has copied it as its key.
            applications.push_back(std::move(application->path));
        }
        if (entries > maxEntries) break;
    }
    DesktopApplications loaded(std::move(applications));
    loaded.names_ = std::move(names);
    return loaded;
}

std::vector<fs::path> DesktopApplications::dataFolders()
{
    std::vector<fs::path> folders;
    // The user's folder goes first, because load lets earlier folders hide entries of later ones.
    if (auto home = absoluteEnvironmentPath("XDG_DATA_HOME")) folders.push_back(*home);
    else if (auto user = absoluteEnvironmentPath("HOME")) folders.push_back(*user / ".local" / "share");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    const std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    for (const auto& part : splitList(list)) {
        if (!part.empty() && part.front() == '/') folders.emplace_back(part);
    }
    return folders;
}

std::optional<std::string> DesktopApplications::resolveInPath(std::string_view program)
{
    std::error_code error;
    auto canonical = [&error](const fs::path& path) -> std::optional<std::string> {
        const auto real = fs::canonical(path, error);
        if (error || !fs::is_regular_file(real, error) || ::access(real.c_str(), X_OK) != 0) return std::nullopt;
        return real.string();
    };
    // A name with a slash is not searched for in PATH, and a relative one is refused, since its
    // meaning would depend on the current folder.
    if (program.find('/') != std::string_view::npos) {
        if (program.front() != '/') return std::nullopt;
        return canonical(fs::path(program));
    }
    const char* path = std::getenv("PATH");
    const std::string list = path && *path ? path : "/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games";
    for (const auto& folder : splitList(list)) {
        if (folder.empty() || folder.front() != '/') continue;
        // A folder where the program is missing, no regular file or not executable is passed over,
        // and the first usable match wins.
        if (auto found = canonical(fs::path(folder) / program)) return found;
    }
    return std::nullopt;
}

DesktopApplications DesktopApplications::forThisDesktop() { return load(dataFolders(), resolveInPath); }

std::optional<std::string> DesktopApplications::applicationOf(std::string_view path) const
{
    if (paths_.empty() || path.empty()) return std::nullopt;
    std::string candidate(path);
    // Cutting one component at a time from the end finds the longest application path first and
    // compares whole components. /opt/app/lib/helper is tried as itself, then as /opt/app/lib,
    // then as /opt/app, but /opt/app does not claim /opt/application.
    while (!candidate.empty()) {
        if (paths_.contains(candidate)) return candidate;
        const std::size_t slash = candidate.rfind('/');
        if (slash == std::string::npos || slash == 0) break;
        candidate.resize(slash);
    }
    return std::nullopt;
}

std::optional<std::string> DesktopApplications::nameOf(std::string_view applicationPath) const
{
    // Needs the exact application path, as applicationOf returns it; a path inside the application
    // is not traced upwards here.
    const auto found = names_.find(std::string(applicationPath));
    if (found == names_.end()) return std::nullopt;
    return found->second;
}

std::vector<std::string> DesktopApplications::applicationPaths() const
{
    std::vector<std::string> paths(paths_.begin(), paths_.end());
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace Platform
