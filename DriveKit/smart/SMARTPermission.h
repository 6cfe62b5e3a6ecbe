#pragma once

#include <string>

namespace DriveKit {

// Why a drive reads as limited when this process may not send it SMART
// commands, in the user's language. Shown with the drive, never retried on its own.
std::string smartPermissionReason();
// What the user does about it, in the user's language: install the SMART
// helper once through the set-up.
std::string smartPermissionAdvice();

} // namespace DriveKit
