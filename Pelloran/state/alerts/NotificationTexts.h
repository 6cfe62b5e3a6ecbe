#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/Tier.h"
#include "Pelloran/state/shell/Notifier.h"
#include "Pelloran/state/shell/Prefs.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Pelloran {

// The notifications the application posts, with their texts in the user's
// language: a drive got worse, runs hot, a volume is almost full, a plugged-in
// drive was checked, a drive was ejected. Names are inserted as plain text.
namespace NotificationTexts {

using DriveKind = DriveSummary::Kind;

struct Text {
    std::string title;
    std::string body;
    bool operator==(const Text&) const = default;
};

// What a note says of a drive.
struct DriveFacts {
    std::string id;
    std::string name;
    Tier tier = Tier::healthy;
    std::string line;                    // the drive's one-line summary
    std::optional<bool> readOnly;        // a failed drive that only reads
    std::optional<std::int64_t> lifeLeft; // percent of rated life left
    std::optional<std::string> forecast; // how long it lasts at the user's rate, as text
};

// What a note says of the drive, under the id it is known by.
DriveFacts factsOf(const DriveSummary& drive, const std::string& id);

// "%@ is healthy", "%@ needs care", …; a failed drive that reads only "%@ is read-only".
std::string tierTitle(const std::string& name, Tier tier, bool readOnly);
// The life left and the forecast, whichever are known; nothing when neither is.
std::optional<std::string> lifeLine(std::optional<std::int64_t> lifeLeft, const std::optional<std::string>& forecast);

Text hotNoteText(const std::string& name, std::int64_t celsius);
// `freeText` is the free space already written out ("4.2 GB").
Text spaceNoteText(const std::string& volume, const std::string& freeText, std::int64_t percent, DriveKind kind);
Text ejectedNoteText(const std::string& name, std::int64_t count);

// "worse.<id>.<tier>", at most once a day.
Notifier::Note worseNote(const DriveFacts& drive, Tier former);
// "checked.<id>", no limit.
Notifier::Note checkedNote(const DriveFacts& drive, bool offersUSBCheck);
// "hot.<id>", at most every 6 hours.
Notifier::Note hotNote(const std::string& driveID, const std::string& name, std::int64_t celsius);
// "space.<volume>", at most once a day.
Notifier::Note spaceNote(const std::string& volume, const std::string& freeText, std::int64_t percent, DriveKind kind);

// Posts the checked note when the user wants it.
void driveChecked(Notifier& notifier, const Prefs& prefs, const DriveFacts& drive, bool offersUSBCheck);
// Posts "ejected.<name>" when the user wants it.
void driveEjected(Notifier& notifier, const Prefs& prefs, const std::string& name, std::int64_t count);

} // namespace NotificationTexts

} // namespace Pelloran
