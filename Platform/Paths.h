#pragma once

#include "Support/Result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

// Where the system keeps its files. PELLORAN_HOME moves every folder under one
// root (tests always set it); otherwise the XDG folders are used, under $HOME
// or, when HOME is not set, the home the password database gives the user.
namespace Platform::Paths {

std::filesystem::path configFolder();   // settings: $XDG_CONFIG_HOME/pelloran
std::filesystem::path dataFolder();     // application support: $XDG_DATA_HOME/pelloran (kept 0700)
std::filesystem::path groupContainer(); // files shared with the widget: <data>/group
std::filesystem::path runtimeFolder();  // lock and sockets: $XDG_RUNTIME_DIR/pelloran (see below without it)
std::filesystem::path autostartFolder(); // entries started at login: $XDG_CONFIG_HOME/autostart

// The runtime folder where no XDG_RUNTIME_DIR is set (a login without
// logind, su): "pelloran-<uid>" in the shared temporary folder, unless another
// user holds that name (a folder of theirs, a link, a file) or this user's
// processes went to the fallback before; then `fallback`, a folder under the
// person's home ($XDG_CACHE_HOME/pelloran/runtime-<host>), and the log says
// so. Every process of the user (the application, the writes service, the
// widgets, the scripting front) asks the same files and so finds the same
// folder. runtimeFolder() passes the shared temporary folder /tmp.
std::filesystem::path runtimeFolderWithoutXDG(const std::filesystem::path& sharedTemporary,
                                              const std::filesystem::path& fallback);

// The user's home folder: $HOME, else the one the password database gives
// this user, else "/nonexistent" (no account at all).
std::filesystem::path homeFolder();

// The home folder the password database gives the user; nothing when it has
// no entry or the entry names no absolute folder.
std::optional<std::filesystem::path> passwordDatabaseHome(uid_t uid);

// Makes the folder (and its parents) when missing and checks that it is a real
// folder, not a link, owned by this user and closed to others (mode 0700,
// which is set on a folder this call makes or that this user owns).
Support::Result<void, std::string> ensurePrivateFolder(const std::filesystem::path& folder);

} // namespace Platform::Paths
