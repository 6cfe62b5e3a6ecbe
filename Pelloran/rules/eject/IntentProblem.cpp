/*
 * Gives a problem its two texts: a sentence in the user's language, chosen by kind with the stored
 * value put into it, and a fixed name for programs. The names live in one table that is searched
 * in both directions, so a name written by one side is read back as the same kind by the other.
 * Nothing here changes state.
 */
#include "Pelloran/rules/eject/IntentProblem.h"

#include "Pelloran/rules/catalog/PelloranText.h"

#include <array>
#include <utility>

namespace Pelloran {

namespace {

// Each kind needs its row here, and the count of 10 has to grow with a new one. A kind without a
// row would be written as "unknownDrive", and its own name would not be read back.
constexpr std::array<std::pair<IntentProblem::Kind, std::string_view>, 10> kindNames{{
    {IntentProblem::Kind::notConnected, "notConnected"},
    {IntentProblem::Kind::startupDisk, "startupDisk"},
    {IntentProblem::Kind::cannotEject, "cannotEject"},
    {IntentProblem::Kind::partOfRAID, "partOfRAID"},
    {IntentProblem::Kind::checking, "checking"},
    {IntentProblem::Kind::ejecting, "ejecting"},
    {IntentProblem::Kind::ejectFailed, "ejectFailed"},
    {IntentProblem::Kind::unknownDrive, "unknownDrive"},
    {IntentProblem::Kind::appNotReady, "appNotReady"},
    {IntentProblem::Kind::ambiguousDrive, "ambiguousDrive"},
}};

} // namespace

// The view points at a string literal, so it stays valid after the problem itself is gone.
std::string_view IntentProblem::rawValue() const
{
    for (const auto& [candidate, raw] : kindNames) {
        if (candidate == kind) return raw;
    }
    return "unknownDrive";
}

// The match is exact, case included: "checking" gives its kind, while "Checking" or an empty text
// gives none.
std::optional<IntentProblem::Kind> IntentProblem::kindFromRawValue(std::string_view text)
{
    for (const auto& [candidate, raw] : kindNames) {
        if (raw == text) return candidate;
    }
    return std::nullopt;
}

std::string IntentProblem::message() const
{
    switch (kind) {
    case Kind::notConnected: return formatted("%@ isn’t connected.", {value});
    case Kind::startupDisk: return formatted("%@ is the startup disk. Pelloran never ejects it.", {value});
    case Kind::cannotEject:
        // The same kind covers two situations: with the flag set, the drive is already unmounted
        // and the sentence says it can be unplugged.
        if (unmounted) return formatted("%@ isn’t mounted, so it’s already safe to unplug.", {value});
        return formatted("Pelloran can’t eject %@: nothing on it is mounted.", {value});
    case Kind::partOfRAID:
        return formatted("%@ is part of a RAID set Pelloran can’t see whole, and it never ejects part of a set. Eject "
                         "the set in Finder.",
                         {value});
    case Kind::checking: return formatted("A health check is using %@. Let it finish, then eject it.", {value});
    case Kind::ejecting: return formatted("Pelloran is already ejecting %@.", {value});
    // The value is already a whole sentence here, so it is neither looked up nor used as a format.
    case Kind::ejectFailed: return value;
    case Kind::unknownDrive:
        return text("Pelloran doesn’t know that drive. Choose one of the drives Pelloran shows.");
    case Kind::appNotReady:
        return text("Pelloran needs to be open to eject a drive. Open Pelloran, then run the shortcut again.");
    case Kind::ambiguousDrive:
        return formatted("Several drives answer to that id: %@. Pelloran ejects none of them; name one by its own id.",
                         {value});
    }
    return value;
}

} // namespace Pelloran
