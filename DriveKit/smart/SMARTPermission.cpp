#include "DriveKit/smart/SMARTPermission.h"

#include "DriveKit/text/DriveKitText.h"

namespace DriveKit {

std::string smartPermissionReason()
{
    return text("Pelloran needs permission to read this drive's health data.");
}

} // namespace DriveKit
