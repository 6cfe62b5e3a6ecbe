/*
 * Shrinks the process's capabilities in steps through read, change and set of the kernel's
 * capability sets. `limit` has to come first, as it alone hands out a `Privileges`; raising then
 * works within what it left permitted, and `keepOnlyCommands` removes the rest for good. The state
 * lives in the process, not in the object.
 */
#include "SmartHelper/Privileges.h"

#include "Platform/smart/ProcessCapabilities.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <cstring>

namespace SmartHelper {

namespace {

namespace Caps = Platform::ProcessCapabilities;

constexpr std::uint64_t helperCapabilities =
    Caps::bit(Caps::dacReadSearch) | Caps::bit(Caps::sysRawio) | Caps::bit(Caps::sysAdmin);

// Sets the effective set to `wanted` within what is permitted.
void makeEffective(std::uint64_t wanted)
{
    auto sets = Caps::current();
    if (!sets) return;
    // The kernel refuses an effective capability that is not permitted, so the mask turns a
    // missing one into a set without it instead of a failed call.
    sets->effective = wanted & sets->permitted;
    Caps::set(*sets);
}

} // namespace

Support::Result<Privileges, std::string> Privileges::limit()
{
    uid_t realUser = 0, effectiveUser = 0, savedUser = 0;
    gid_t realGroup = 0, effectiveGroup = 0, savedGroup = 0;
    // The saved ids count too, since a process can switch back to them.
    if (::getresuid(&realUser, &effectiveUser, &savedUser) != 0 || ::getresgid(&realGroup, &effectiveGroup, &savedGroup) != 0 ||
        realUser != effectiveUser || realUser != savedUser || realGroup != effectiveGroup || realGroup != savedGroup) {
        return Support::failure(std::string("refusing to run with user or group ids of another user"));
    }
    // Nothing this process starts (it starts nothing) could gain rights.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        return Support::failure(std::string("cannot set no_new_privs: ") + std::strerror(errno));
    }
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    auto sets = Caps::current();
    if (!sets) return Support::failure(std::string("cannot read the capability sets: ") + std::strerror(errno));
    // The mask only removes: a copy started without file capabilities stays without them, and
    // `limit` still succeeds.
    sets->permitted &= helperCapabilities;
    sets->effective = 0;
    sets->inheritable = 0;
    if (const int error = Caps::set(*sets)) {
        return Support::failure(std::string("cannot limit the capability sets: ") + std::strerror(error));
    }
    return Privileges();
}

void Privileges::raiseForOpening()
{
    makeEffective(Caps::bit(Caps::dacReadSearch));
}

bool Privileges::keepOnlyCommands(Platform::SMARTProtocol protocol)
{
    auto sets = Caps::current();
    if (!sets) return false;
    const std::uint64_t keep = Caps::bit(Caps::commandCapability(protocol));
    // Dropping from the permitted set is what makes this final; a capability lowered only in the
    // effective set could be raised again.
    sets->permitted &= keep;
    sets->effective = sets->permitted;
    sets->inheritable = 0;
    if (Caps::set(*sets) != 0) return false;
    const auto now = Caps::current();
    // Reads the sets back and looks only for surplus. A command capability that was never
    // permitted does not fail here.
    return now && (now->permitted & ~keep) == 0;
}

bool Privileges::withoutAny(const std::function<bool()>& check)
{
    const auto sets = Caps::current();
    if (!sets) return false;
    auto lowered = *sets;
    // The permitted set stays as it is, which is what allows the old effective set to be restored
    // after the check.
    lowered.effective = 0;
    if (Caps::set(lowered) != 0) return false;
    const bool answer = check();
    Caps::set(*sets); // if this fails the commands fail too: nothing is gained by it
    return answer;
}

} // namespace SmartHelper
