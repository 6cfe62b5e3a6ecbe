#pragma once

#include "Support/Result.h"

#include <filesystem>
#include <string>

namespace Pelloran {

// The desktop widget process's own channel: a datagram socket in the private
// runtime folder that only this user's processes reach (the kernel's account
// of each sender is checked). The application posts "reload" whenever the
// files the widget reads have changed (its "reload the widget timelines");
// a second start of the widget process posts "gallery" to the running one,
// which then offers its widget gallery, or "hello" to find out whether one runs.
namespace WidgetChannel {

inline constexpr const char* reload = "reload";
inline constexpr const char* gallery = "gallery";
inline constexpr const char* hello = "hello";

// <runtime folder>/com.tamsel.pelloran.widget
std::filesystem::path socketPath();

// Posts one message; fails when no widget process serves the channel. Never waits.
Support::Result<void, std::string> post(const std::filesystem::path& path, const std::string& message);

// The application's reload of every widget: nothing happens when no widget runs.
void reloadAllTimelines();

} // namespace WidgetChannel

} // namespace Pelloran
