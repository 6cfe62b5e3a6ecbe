#pragma once

#include "Support/Result.h"

#include <filesystem>
#include <string>

// Where the system keeps its files. PELLORAN_HOME moves every folder under one
// root (tests always set it); otherwise the XDG folders are used.
namespace Platform::Paths {

std::filesystem::path configFolder();   // settings: $XDG_CONFIG_HOME/pelloran
std::filesystem::path dataFolder();     // application support: $XDG_DATA_HOME/pelloran
std::filesystem::path groupContainer(); // files shared with the widget: <data>/group
std::filesystem::path runtimeFolder();  // lock and sockets: $XDG_RUNTIME_DIR/pelloran
std::filesystem::path autostartFolder(); // entries started at login: $XDG_CONFIG_HOME/autostart

// Makes the folder (and its parents) when missing and checks that it is a real
// folder, not a link, owned by this user and closed to others (mode 0700,
// which is set on a folder this call makes or that this user owns).
Support::Result<void, std::string> ensurePrivateFolder(const std::filesystem::path& folder);

} // namespace Platform::Paths
