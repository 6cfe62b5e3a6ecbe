#pragma once

#include "Pelloran/rules/catalog/NamedSentence.h"
#include "Pelloran/rules/model/DriveSummary.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Texts that the Settings page, the About page, the menu-bar panel and its
// icon, the notification primer and the sidebar share. Pure functions of
// their arguments and the current language and locale; the Mac's words on
// the host come out in their host renderings.
namespace Pelloran::CommonWording {

// The menu-bar panel's title for its drives: the worst drive that reports
// health by name when it needs attention or a look, else all healthy (with
// how many have limited info), else "Health info limited". A drive's name in
// it gives way where the line is short of room.
NamedSentence panelTitle(const std::vector<DriveSummary>& drives);
// The line under it: "3 drives · checked 5 minutes ago", `checked` worded by the caller.
std::string panelSubtitle(std::int64_t count, const std::string& checked);

// "91% life left".
std::string lifeLeft(std::int64_t percent);
// The status half of a panel row: life left, else the tier's word, else for a
// limited drive what its read and write error counts say.
std::string rowStatus(const DriveSummary& drive);

// Help of a RAID set's Eject button and of a member's, from the set's name
// and its number of member drives (0 when not known): ejecting a member
// ejects the whole set.
std::string raidSetEjectHelp(const std::string& name, std::int64_t count);
std::string raidMemberEjectHelp(const std::string& name, std::int64_t count);

// What notifications are about, to follow "when" inside a sentence (lower case).
std::string notificationScope();

// The menu-bar item's name for screen readers, from the internal SSD's score
// and whether a drive needs attention.
std::string menuBarAccessibilityName(std::optional<std::int64_t> score, bool attention);

// Help under Settings, Checking, Check every; `usbHandOver`: USB drives can be handed over here.
std::string checkEveryHelp(bool usbHandOver);
// "40 readings".
std::string readingCount(std::int64_t count);

// Fixed texts, looked up once per language.
std::string openAtLoginHelp();   // Settings, General, Open at login
std::string loginApprovalHelp(); // the same, when the system wants the user's approval
std::string checkUSBHelp();      // Settings, Checking, Check USB drives
std::string worseHelp();         // Settings, Notifications, A drive's status gets worse
std::string readsOnlyText();     // About page, Reads only
// About page, How it reads your drives, USB drives; `usbHandOver`: the hand-over is offered here.
std::string usbReadingText(bool usbHandOver);

} // namespace Pelloran::CommonWording
