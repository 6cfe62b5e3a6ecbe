/*
 * Builds the table of shortcuts that the command-line front uses both to find the action behind a
 * subcommand and to write its help. Titles and phrases are looked up while the table is built, and
 * no state is kept between calls. The two phrase helpers fill in the application's name and, where
 * a phrase names a drive, the caller's drive token.
 */
#include "Pelloran/state/intents/PelloranShortcuts.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/state/intents/DrivesNeedingAttentionIntent.h"
#include "Pelloran/state/intents/EjectDriveIntent.h"
#include "Pelloran/state/intents/GetAllDrivesIntent.h"
#include "Pelloran/state/intents/GetDriveHealthIntent.h"
#include "Pelloran/state/intents/OpenDriveIntent.h"

namespace Pelloran {

namespace {

constexpr const char* applicationName = "Pelloran";

std::string phrase(const char* key) { return formatted(key, {std::string(applicationName)}); }
// The drive is argument 1 and the application argument 2; the keys number their places, so a
// translation may swap them. With the token "<drive>", "Open %1$@ in %2$@" becomes "Open <drive>
// in Pelloran".
std::string drivePhrase(const char* key, const std::string& drive)
{
    return formatted(key, {drive, std::string(applicationName)});
}

} // namespace

std::vector<PelloranShortcuts::Shortcut> PelloranShortcuts::appShortcuts(const std::string& driveToken)
{
    // The command words bypass text(), so scripts can use the same ones in every language. The
    // last field decides whether the front demands exactly one operand or refuses operands.
    return {
        {Action::drivesNeedingAttention, "attention", text("Drives Needing Attention"),
         DrivesNeedingAttentionIntent::title(),
         {phrase("Check my drives with %@"), phrase("Which drives need attention in %@"),
          phrase("Get drives needing attention in %@")},
         "exclamationmark.triangle", false},
        {Action::getDriveHealth, "health", text("Drive Health"), GetDriveHealthIntent::title(),
         {phrase("Get drive health in %@"), drivePhrase("Get the health of %1$@ in %2$@", driveToken),
          drivePhrase("How is %1$@ doing in %2$@", driveToken)},
         "waveform.path.ecg", true},
        {Action::getAllDrives, "all", text("All Drives"), GetAllDrivesIntent::title(),
         {phrase("Get all drives in %@"), phrase("List my drives in %@")},
         "externaldrive", false},
        {Action::openDrive, "open", text("Open Drive"), OpenDriveIntent::title(),
         {drivePhrase("Open %1$@ in %2$@", driveToken), phrase("Show a drive in %@")},
         "macwindow", true},
        {Action::ejectDrive, "eject", text("Eject Drive"), EjectDriveIntent::title(),
         {drivePhrase("Eject %1$@ with %2$@", driveToken), phrase("Eject a drive with %@")},
         "eject", true},
    };
}

} // namespace Pelloran
