#pragma once

#include "Platform/login/LoginItem.h"

#include <filesystem>

namespace Platform {

// Starts the application at login through an XDG autostart entry,
// <autostart folder>/pelloran.desktop, whose command is the program with the
// login argument. Turning it off removes the entry.
class AutostartLoginItem final : public LoginItem {
public:
    AutostartLoginItem(std::filesystem::path executable, std::filesystem::path folder);

    // The running program (/proc/self/exe), into the user's autostart folder.
    static AutostartLoginItem forThisProgram();

    bool isEnabled() const override;
    Support::Result<void, std::string> setEnabled(bool enabled) override;

    std::filesystem::path entryPath() const { return folder_ / "pelloran.desktop"; }

private:
    std::filesystem::path executable_;
    std::filesystem::path folder_;
};

} // namespace Platform
