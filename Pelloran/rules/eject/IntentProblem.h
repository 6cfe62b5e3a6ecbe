#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Pelloran {

// The one error of the scripting actions: why an action could not do what it
// was asked, with a message for the person who ran it. The eject job raises
// most cases; the health actions raise `unknownDrive`.
struct IntentProblem {
    enum class Kind {
        notConnected, // the drive to eject is not among the drives the app shows
        startupDisk,  // the drive is the computer's own disk, or holds the boot volume
        cannotEject,  // nothing on the drive can be ejected (`unmounted`: nothing on it is mounted any more)
        partOfRAID,   // the drive belongs to a RAID set the app cannot see whole
        checking,     // a USB health check holds the drive
        ejecting,     // an eject of it is already under way
        ejectFailed,  // the system refused or did not answer; `value` is shown as it is
        unknownDrive, // the action names a drive the catalog does not hold
        appNotReady,  // the app's drive list was not ready for an eject
        ambiguousDrive, // several drives answer to the id; `value` lists them, each with its own id
    };
    Kind kind = Kind::unknownDrive;
    std::string value;     // the drive's (or set's) name; for `ejectFailed` the message
    bool unmounted = false; // `cannotEject` only

    static IntentProblem notConnected(std::string name) { return {Kind::notConnected, std::move(name), false}; }
    static IntentProblem startupDisk(std::string name) { return {Kind::startupDisk, std::move(name), false}; }
    static IntentProblem cannotEject(std::string name, bool unmounted)
    {
        return {Kind::cannotEject, std::move(name), unmounted};
    }
    static IntentProblem partOfRAID(std::string name) { return {Kind::partOfRAID, std::move(name), false}; }
    static IntentProblem checking(std::string name) { return {Kind::checking, std::move(name), false}; }
    static IntentProblem ejecting(std::string name) { return {Kind::ejecting, std::move(name), false}; }
    static IntentProblem ejectFailed(std::string message) { return {Kind::ejectFailed, std::move(message), false}; }
    static IntentProblem unknownDrive() { return {Kind::unknownDrive, {}, false}; }
    static IntentProblem appNotReady() { return {Kind::appNotReady, {}, false}; }
    static IntentProblem ambiguousDrive(std::string candidates)
    {
        return {Kind::ambiguousDrive, std::move(candidates), false};
    }

    // The message in the current language; `ejectFailed` shows its own unchanged.
    std::string message() const;

    // The case's name ("notConnected", …), for scripts and for the channel
    // between the command-line front and the application.
    std::string_view rawValue() const;
    static std::optional<Kind> kindFromRawValue(std::string_view text);

    bool operator==(const IntentProblem&) const = default;
};

} // namespace Pelloran
