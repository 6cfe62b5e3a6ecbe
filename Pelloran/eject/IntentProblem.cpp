/*
 * Turns a problem's kind into the one sentence shown to the person. A single stored value fills
 * the gap in the sentences that name a drive.
 */
#include "Pelloran/eject/IntentProblem.h"

#include "Pelloran/catalog/PelloranText.h"

namespace Pelloran {

std::string IntentProblem::message() const
{
    switch (kind) {
    case Kind::notConnected: return formatted("%@ isn’t connected.", {value});
    case Kind::startupDisk: return formatted("%@ is the startup disk. Pelloran never ejects it.", {value});
    case Kind::cannotEject:
        if (unmounted) return formatted("%@ isn’t mounted, so it’s already safe to unplug.", {value});
        return formatted("Pelloran can’t eject %@: nothing on it is mounted.", {value});
    case Kind::partOfRAID:
        return formatted("%@ is part of a RAID set Pelloran can’t see whole, and it never ejects part of a set. Eject "
                         "the set in Finder.",
                         {value});
    case Kind::checking: return formatted("A health check is using %@. Let it finish, then eject it.", {value});
    case Kind::ejecting: return formatted("Pelloran is already ejecting %@.", {value});
    // Here the value is the whole sentence already. It is returned without a catalog lookup or
    // formatting, so a percent sign in it stays as it is.
    case Kind::ejectFailed: return value;
    case Kind::unknownDrive:
        return text("Pelloran doesn’t know that drive. Choose one of the drives Pelloran shows.");
    case Kind::appNotReady:
        return text("Pelloran needs to be open to eject a drive. Open Pelloran, then run the shortcut again.");
    }
    // Reached only by a kind that holds no listed enumerator; with no default above, a compiler
    // can warn when a new kind is left out.
    return value;
}

} // namespace Pelloran
