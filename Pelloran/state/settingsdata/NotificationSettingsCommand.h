#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Pelloran {

// The command that opens a Linux desktop's own notification settings. It is
// run directly (never through a shell) with a fixed argument list; nothing
// of it comes from outside but the desktop's name, which only picks a row of
// the table.
namespace NotificationSettingsCommand {

struct Command {
    std::string program; // a bare name from the table, or its resolved path
    std::vector<std::string> arguments;

    bool operator==(const Command&) const = default;
};

// The commands to try, best first, for XDG_CURRENT_DESKTOP: a colon-separated
// list of desktop names, most specific first ("Budgie:GNOME"), compared
// without regard to case. Empty for a desktop the table does not know.
std::vector<Command> candidates(std::string_view currentDesktop);

// Where a program is installed: its absolute path, or none.
using Finder = std::function<std::optional<std::string>(std::string_view program)>;

// The first candidate whose program is installed, with its path resolved.
std::optional<Command> choose(std::string_view currentDesktop, const Finder& find);

} // namespace NotificationSettingsCommand

} // namespace Pelloran
