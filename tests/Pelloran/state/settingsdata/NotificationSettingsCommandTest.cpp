#include "Pelloran/state/settingsdata/NotificationSettingsCommand.h"

#include <gtest/gtest.h>

#include <set>

using namespace Pelloran;
using NotificationSettingsCommand::Command;

TEST(NotificationSettingsCommand, EachDesktopOpensItsOwnSettingsAtTheirNotificationsPage)
{
    // Only the programs installed here count; the first that is wins.
    const std::set<std::string> installed{"gnome-control-center", "systemsettings5", "xfce4-notifyd-config",
                                          "cinnamon-settings", "mate-notification-properties"};
    const auto find = [&](std::string_view program) -> std::optional<std::string> {
        if (!installed.contains(std::string(program))) return std::nullopt;
        return "/usr/bin/" + std::string(program);
    };
    struct Case {
        const char* desktop; // XDG_CURRENT_DESKTOP
        std::optional<Command> command;
    };
    const std::vector<Case> cases{
        {"GNOME", Command{"/usr/bin/gnome-control-center", {"notifications"}}},
        {"ubuntu:GNOME", Command{"/usr/bin/gnome-control-center", {"notifications"}}},
        // Budgie's own program is not installed: GNOME's, named second, is used.
        {"Budgie:GNOME", Command{"/usr/bin/gnome-control-center", {"notifications"}}},
        // Plasma 6's program is missing here, Plasma 5's is there.
        {"KDE", Command{"/usr/bin/systemsettings5", {"kcm_notifications"}}},
        {"kde", Command{"/usr/bin/systemsettings5", {"kcm_notifications"}}},
        {"XFCE", Command{"/usr/bin/xfce4-notifyd-config", {}}},
        {"X-Cinnamon", Command{"/usr/bin/cinnamon-settings", {"notifications"}}},
        {"MATE", Command{"/usr/bin/mate-notification-properties", {}}},
        {"LXQt", std::nullopt},       // known, but its program is not installed
        {"Hyprland", std::nullopt},   // a desktop without such settings
        {"", std::nullopt},           // no desktop named
        {"::", std::nullopt},         // names without content
        {"GNOME; rm -rf ~", std::nullopt}, // a name is only ever looked up in the table
    };
    for (const Case& c : cases) EXPECT_EQ(NotificationSettingsCommand::choose(c.desktop, find), c.command) << c.desktop;
}

TEST(NotificationSettingsCommand, CandidatesFollowTheDesktopListOnceEach)
{
    EXPECT_EQ(NotificationSettingsCommand::candidates("Unity:GNOME"),
              (std::vector<Command>{{"gnome-control-center", {"notifications"}}}))
        << "the same program named by two desktops is tried once";
    EXPECT_EQ(NotificationSettingsCommand::candidates("KDE"),
              (std::vector<Command>{{"systemsettings", {"kcm_notifications"}}, {"systemsettings5", {"kcm_notifications"}}}));
    EXPECT_TRUE(NotificationSettingsCommand::candidates("Sway").empty());
}
