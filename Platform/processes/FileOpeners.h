#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Platform {

// Whether the desktop has an application that opens a kind of file, as the
// XDG desktop opens files (xdg-open, gio open, kde-open): an application
// entry (".desktop") under "<data folder>/applications" that lists the MIME
// type in its MimeType key, or a default or added association of the type in
// a mimeapps.list that names an installed entry; an association the lists
// remove does not count. Hidden entries and entries that are no application
// open nothing.
class FileOpeners {
public:
    static constexpr std::size_t maxEntryBytes = 64 * 1024;
    static constexpr std::size_t maxEntries = 20'000;

    // Folders searched: mimeapps.list in each configuration folder, then in
    // "<data folder>/applications"; entries in "<data folder>/applications".
    FileOpeners(std::vector<std::filesystem::path> configFolders, std::vector<std::filesystem::path> dataFolders);
    // This desktop's: $XDG_CONFIG_HOME (or ~/.config), $XDG_CONFIG_DIRS (or
    // /etc/xdg); the data folders of the desktop's application entries.
    static FileOpeners forThisDesktop();

    // Some application opens a file of one of these MIME types (a type and
    // the types it is a kind of, "application/json" and "text/plain").
    bool opensAny(const std::vector<std::string>& mimeTypes) const;

private:
    std::vector<std::filesystem::path> configFolders_;
    std::vector<std::filesystem::path> dataFolders_;
};

} // namespace Platform
