/*
 * Refuses a drive name in two stages, first by its form and then by whether discovery lists it,
 * and puts a refusal into words. Both checks return the name held by the matching drive record, so
 * callers go on with that one.
 */
#include "DriveKit/discovery/DriveNameCheck.h"

#include "DriveKit/discovery/Discovery.h"
#include "Platform/DiskName.h"

#include <algorithm>

namespace DriveKit {

bool DriveNameCheck::isWellFormed(std::string_view name) { return Platform::DiskName::isPlain(name); }

std::string DriveNameCheck::describe(Problem problem, std::string_view name)
{
    // The refused name is shown only when it is plain; anything else could be a path or control text.
    std::string shown = "the given name";
    if (isWellFormed(name)) {
        shown = '"';
        shown.append(name);
        shown.push_back('"');
    }
    switch (problem) {
    case Problem::malformed: return "the drive name is not a plain disk name (letters a-z and digits only)";
    case Problem::notDiscovered: return "no attached drive is called " + shown;
    }
    // Reached only by a value outside the enumeration, since each problem returns above.
    return "the drive name was refused";
}

Support::Result<std::string, DriveNameCheck::Problem> DriveNameCheck::check(std::string_view name,
                                                                           const std::vector<Drive>& drives)
{
    if (!isWellFormed(name)) return Support::failure(Problem::malformed);
    // The comparison is exact, and the first drive with the name is taken.
    const auto found = std::find_if(drives.begin(), drives.end(), [&](const Drive& drive) { return drive.bsdName == name; });
    if (found == drives.end()) return Support::failure(Problem::notDiscovered);
    // The discovered drive's own name, not the caller's text.
    return found->bsdName;
}

Support::Result<std::string, DriveNameCheck::Problem> DriveNameCheck::check(std::string_view name,
                                                                           const Discovery& discovery)
{
    // The form is tested first, so a malformed name returns before the device tree is read.
    if (!isWellFormed(name)) return Support::failure(Problem::malformed);
    auto drive = discovery.drive(name);
    if (!drive) return Support::failure(Problem::notDiscovered);
    return drive->bsdName;
}

} // namespace DriveKit
