/*
 * Makes a renamed copy of a drive and leaves the source drive untouched.
 */
#include "DriveKit/model/Drive.h"

namespace DriveKit {

Drive Drive::named(std::string name, std::optional<bool> solidState) const
{
    Drive copy = *this;
    copy.model = std::move(name);
    if (solidState) copy.isSolidState = solidState;
    return copy;
}

} // namespace DriveKit
