#pragma once

#include <string>
#include <vector>

namespace Pelloran {

// The scripting actions offered ready-made, in the order people meet them:
// each is a command of the command-line front, with a short title, the
// phrases it answers to, and the action it runs.
struct PelloranShortcuts {
    enum class Action { drivesNeedingAttention, getDriveHealth, getAllDrives, openDrive, ejectDrive };

    struct Shortcut {
        Action action;
        std::string command;             // the front's subcommand
        std::string shortTitle;          // "Drives Needing Attention"
        std::string actionTitle;         // the action's own title, "Get drives needing attention"
        std::vector<std::string> phrases; // with the application's name, and "<drive>" where a drive goes
        std::string symbol;              // the icon's name
        bool namesDrive = false;         // the action takes a drive
    };

    // The five shortcuts, made anew in the current language on each call.
    // `driveToken` stands where a phrase names the drive.
    static std::vector<Shortcut> appShortcuts(const std::string& driveToken);
};

} // namespace Pelloran
