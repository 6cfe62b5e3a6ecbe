/*
 * Hands both UTF-8 questions straight to the Support library, so no rules live here.
 */
#include "DriveKit/writes/Utf8Text.h"

#include "Support/Utf8.h"

namespace DriveKit::Utf8Text {

bool isValid(std::string_view bytes) { return Support::Utf8::isValid(bytes); }

std::string repaired(std::string_view bytes) { return Support::Utf8::repaired(bytes); }

} // namespace DriveKit::Utf8Text
