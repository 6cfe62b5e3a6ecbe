#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace Pelloran {

// The one failure of the scripting actions, shown to the person in place of
// an answer. The drive-health actions raise `unknownDrive`; the eject action
// and the eject job raise the others. Each case carries what its sentence
// needs.
struct IntentProblem {
    enum class Kind {
        notConnected, // the drive to eject is not among the drives the application shows
        startupDisk,  // the computer starts from it
        cannotEject,  // nothing on it can be ejected (`unmounted`: nothing is mounted any more)
        partOfRAID,   // part of a RAID set the application cannot see whole
        checking,     // a USB health check holds it
        ejecting,     // an eject of it (or of its RAID set) is under way
        ejectFailed,  // the system refused or did not answer; `message` is shown as it is
        unknownDrive, // no drive answers to the name the action was given
        appNotReady,  // the application's drive list was not ready for an eject
    };

    Kind kind = Kind::unknownDrive;
    std::string name;     // the drive's (or RAID set's) name, for the cases that name one
    bool unmounted = false; // cannotEject only
    std::string message;  // ejectFailed only

    static IntentProblem notConnected(std::string name) { return made(Kind::notConnected, std::move(name)); }
    static IntentProblem startupDisk(std::string name) { return made(Kind::startupDisk, std::move(name)); }
    static IntentProblem cannotEject(std::string name, bool unmounted)
    {
        auto problem = made(Kind::cannotEject, std::move(name));
        problem.unmounted = unmounted;
        return problem;
    }
    static IntentProblem partOfRAID(std::string name) { return made(Kind::partOfRAID, std::move(name)); }
    static IntentProblem checking(std::string name) { return made(Kind::checking, std::move(name)); }
    static IntentProblem ejecting(std::string name) { return made(Kind::ejecting, std::move(name)); }
    static IntentProblem ejectFailed(std::string message)
    {
        auto problem = made(Kind::ejectFailed, {});
        problem.message = std::move(message);
        return problem;
    }
    static IntentProblem unknownDrive() { return made(Kind::unknownDrive, {}); }
    static IntentProblem appNotReady() { return made(Kind::appNotReady, {}); }

    // The sentence the person reads, in the current language; `ejectFailed`
    // gives its message unchanged.
    std::string localizedMessage() const;

    // The case's name ("notConnected", …), for scripts and the channel to the application.
    std::string_view rawValue() const;
    static std::optional<Kind> kindFromRawValue(std::string_view text);

    bool operator==(const IntentProblem&) const = default;

private:
    static IntentProblem made(Kind kind, std::string name)
    {
        IntentProblem problem;
        problem.kind = kind;
        problem.name = std::move(name);
        return problem;
    }
};

} // namespace Pelloran
