/*
 * Supplies two translated sentences about missing permission to read health data: one gives the
 * reason, the other the remedy.
 */
#include "DriveKit/smart/SMARTPermission.h"

#include "DriveKit/text/DriveKitText.h"

namespace DriveKit {

std::string smartPermissionReason()
{
    return text("Pelloran needs permission to read this drive's health data.");
}

std::string smartPermissionAdvice()
{
    return text("Run Pelloran's set-up (tools/start) once: it installs the helper that reads drive health, asking for your password.");
}

} // namespace DriveKit
