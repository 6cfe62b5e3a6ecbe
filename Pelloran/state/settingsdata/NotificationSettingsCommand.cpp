/*
 * Maps the desktop names in a colon-separated list to settings programs and picks the first one
 * that is installed. The list is split and lowered, each name is looked up in a fixed table, and
 * the matching rows become commands in the order of the names, then of the rows. choose passes
 * each program name to the caller's finder, so nothing here touches the file system.
 */
#include "Pelloran/state/settingsdata/NotificationSettingsCommand.h"

#include <array>
#include <cctype>

namespace Pelloran::NotificationSettingsCommand {

namespace {

struct Row {
    std::string_view desktop; // as XDG_CURRENT_DESKTOP names it, lower case
    std::string_view program;
    std::string_view argument; // empty: none
};

// Each desktop's own settings program, opened at its notifications page.
// Plasma 6 calls its program systemsettings, Plasma 5 systemsettings5.
constexpr std::array<Row, 11> table{{
    {"gnome", "gnome-control-center", "notifications"},
    {"unity", "gnome-control-center", "notifications"},
    {"ubuntu", "gnome-control-center", "notifications"},
    {"budgie", "budgie-control-center", "notifications"},
    {"kde", "systemsettings", "kcm_notifications"},
    {"kde", "systemsettings5", "kcm_notifications"},
    {"xfce", "xfce4-notifyd-config", ""},
    {"x-cinnamon", "cinnamon-settings", "notifications"},
    {"cinnamon", "cinnamon-settings", "notifications"},
    {"mate", "mate-notification-properties", ""},
    {"lxqt", "lxqt-config-notificationd", ""},
}};

std::string lowered(std::string_view text)
{
    std::string out;
    // The cast matters because tolower is undefined for a negative value, which a non-ASCII byte
    // can be where char is signed.
    for (const char character : text) out += char(std::tolower(static_cast<unsigned char>(character)));
    return out;
}

std::vector<std::string> desktops(std::string_view list)
{
    std::vector<std::string> names;
    while (!list.empty()) {
        const auto colon = list.find(':');
        const auto name = list.substr(0, colon);
        if (!name.empty()) names.push_back(lowered(name));
        // Without a further colon, substr has already taken the rest. Leaving here is necessary:
        // npos + 1 wraps to 0, so remove_prefix would drop nothing and the loop would never end.
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
    return names;
}

} // namespace

std::vector<Command> candidates(std::string_view currentDesktop)
{
    std::vector<Command> commands;
    for (const auto& desktop : desktops(currentDesktop)) {
        for (const Row& row : table) {
            // The scan goes on after a match because a desktop can have several rows: "kde" yields
            // systemsettings and then systemsettings5.
            if (row.desktop != desktop) continue;
            Command command{std::string(row.program), {}};
            if (!row.argument.empty()) command.arguments.emplace_back(row.argument);
            // Different names can lead to the same command: "ubuntu:GNOME" matches two rows but
            // yields gnome-control-center once, at its earlier place.
            bool seen = false;
            for (const auto& earlier : commands) seen |= earlier == command;
            if (!seen) commands.push_back(std::move(command));
        }
    }
    return commands;
}

std::optional<Command> choose(std::string_view currentDesktop, const Finder& find)
{
    for (auto command : candidates(currentDesktop)) {
        if (const auto path = find(command.program)) {
            // Only the program is replaced by its path; the arguments from the table stay as they
            // are.
            command.program = *path;
            return command;
        }
    }
    return std::nullopt;
}

} // namespace Pelloran::NotificationSettingsCommand
