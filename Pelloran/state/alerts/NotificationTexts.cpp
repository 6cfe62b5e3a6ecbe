/*
 * Puts the notifications into words and posts two kinds of them. The text functions build a title
 * and body from plain values, and the note functions add an id and a number of hours.
 * `driveChecked` and `driveEjected` test their preference and pass the result to the notifier. The
 * worse, hot and space notes are only built here, and no preference is read for them.
 */
#include "Pelloran/state/alerts/NotificationTexts.h"

#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"

namespace Pelloran::NotificationTexts {

namespace {

// The tier's display name ("Healthy", …), as the tier badges show it.
std::string tierName(Tier tier) { return text("tier." + std::string(rawValue(tier))); }

} // namespace

// `readOnly` changes the title of a failed drive only. The switch has no default; the bare name is
// returned for a value outside the enumerators.
std::string tierTitle(const std::string& name, Tier tier, bool readOnly)
{
    switch (tier) {
    case Tier::healthy: return formatted("%@ is healthy", {name});
    case Tier::watch: return formatted("%@ is worth watching", {name});
    case Tier::warning: return formatted("%@ needs care", {name});
    case Tier::failing: return formatted("%@ needs attention", {name});
    case Tier::failed: return readOnly ? formatted("%@ is read-only", {name}) : formatted("%@ has failed", {name});
    case Tier::limited: return formatted("%@ is connected", {name});
    }
    return name;
}

// Uses whichever of the two facts are there. With neither it returns nothing, and `checkedNote`
// then falls back to the drive's own line.
std::optional<std::string> lifeLine(std::optional<std::int64_t> lifeLeft, const std::optional<std::string>& forecast)
{
    if (lifeLeft && forecast) {
        return formatted("%@ of its rated life left, %@ at your usage.", {DriveKit::LocalFormat::percent(*lifeLeft), *forecast});
    }
    if (lifeLeft) return formatted("%@ of its rated life left.", {DriveKit::LocalFormat::percent(*lifeLeft)});
    if (forecast) return formatted("Lasts %@ at your usage.", {*forecast});
    return std::nullopt;
}

Text hotNoteText(const std::string& name, std::int64_t celsius)
{
    return {formatted("%@ is running hot", {name}),
            formatted("It's at %@. Give it some air, or pause big copies for a while.",
                      {DriveKit::LocalFormat::celsius(celsius)})};
}

Text spaceNoteText(const std::string& volume, const std::string& freeText, std::int64_t percent, DriveKind kind)
{
    // Thunderbolt drives count as solid state here; every other kind besides the internal SSD gets
    // the general advice about room.
    const bool solidState = kind == DriveKind::internalSSD || kind == DriveKind::thunderbolt;
    const std::string reason = solidState ? text("SSDs slow down and wear faster when they're nearly full.")
                                          : text("Free up some room before new files stop fitting.");
    return {formatted("%@ is almost full", {volume}),
            formatted("Only %@ free (%@). %@", {freeText, DriveKit::LocalFormat::percent(percent), reason})};
}

Text ejectedNoteText(const std::string& name, std::int64_t count)
{
    std::string body;
    // A count of 0 or 1 takes the single-drive wording, 2 says "Both", and 3 gives "All 3 drives".
    if (count < 2) {
        body = text("It's safe to unplug now.");
    } else if (count == 2) {
        body = text("Both drives are safe to unplug now.");
    } else {
        body = formattedPlural("All %lld drives are safe to unplug now.", static_cast<std::uint64_t>(count), {count});
    }
    return {formatted("%@ ejected", {name}), body};
}

Notifier::Note worseNote(const DriveFacts& drive, Tier former)
{
    Notifier::Note note;
    // The tier is part of the id, so a drive that sinks further gets a different id from its
    // earlier note, while the same drop reported again repeats the old one.
    note.id = "worse." + drive.id + "." + std::string(rawValue(drive.tier));
    note.title = tierTitle(drive.name, drive.tier, drive.readOnly == true);
    note.body = formatted("From %@ to %@. %@", {tierName(former), tierName(drive.tier), drive.line});
    note.hours = 24;
    return note;
}

Notifier::Note checkedNote(const DriveFacts& drive, bool offersUSBCheck)
{
    Notifier::Note note;
    note.id = "checked." + drive.id;
    note.hours = 0;
    if (drive.tier != Tier::limited) {
        note.title = tierTitle(drive.name, drive.tier, drive.readOnly == true);
        // The drive's line is the fallback for when neither rated life nor a forecast is known.
        note.body = lifeLine(drive.lifeLeft, drive.forecast).value_or(drive.line);
    } else {
        // Life and forecast are left out for a limited drive even if they are set; the body is the
        // offer of a USB check or the drive's own line.
        note.title = formatted("%@ is connected", {drive.name});
        note.body = offersUSBCheck ? text("Open Pelloran to check its health over USB.") : drive.line;
    }
    return note;
}

Notifier::Note hotNote(const std::string& driveID, const std::string& name, std::int64_t celsius)
{
    const Text words = hotNoteText(name, celsius);
    // The braces fill Note by position: id, title, body, hours. Reordering its members would mix
    // the values up here, in `spaceNote` and in `driveEjected`, while `worseNote` and
    // `checkedNote` assign by name.
    return {"hot." + driveID, words.title, words.body, 6};
}

Notifier::Note spaceNote(const std::string& volume, const std::string& freeText, std::int64_t percent, DriveKind kind)
{
    const Text words = spaceNoteText(volume, freeText, percent, kind);
    return {"space." + volume, words.title, words.body, 24};
}

// The id comes from the caller and not from `drive.id`, so a note can carry the same key as the
// tier memory (`AlertPlan::Worse::key`).
DriveFacts factsOf(const DriveSummary& drive, const std::string& id)
{
    DriveFacts facts;
    facts.id = id;
    facts.name = drive.name;
    facts.tier = drive.tier;
    facts.line = drive.line;
    facts.readOnly = drive.readOnly;
    facts.lifeLeft = drive.lifeLeft;
    // The forecast is turned into text here, so the note functions need no DriveSummary; without
    // one the field stays as it was and `lifeLine` leaves that part out.
    if (drive.forecast) facts.forecast = drive.forecast->text();
    return facts;
}

void driveChecked(Notifier& notifier, const Prefs& prefs, const DriveFacts& drive, bool offersUSBCheck)
{
    if (!prefs.notifyChecked()) return;
    notifier.post(checkedNote(drive, offersUSBCheck));
}

// `name` and `count` describe the eject as a whole: for a set of three, one note goes out under
// the name passed in, with a count of 3.
void driveEjected(Notifier& notifier, const Prefs& prefs, const std::string& name, std::int64_t count)
{
    if (!prefs.notifyEjected()) return;
    const Text words = ejectedNoteText(name, count);
    notifier.post({"ejected." + name, words.title, words.body, 0});
}

} // namespace Pelloran::NotificationTexts
