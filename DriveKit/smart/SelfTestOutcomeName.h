#pragma once

#include "DriveKit/smart/SelfTest.h"

#include <optional>
#include <string_view>

namespace DriveKit::SelfTest {

// The outcome's case name ("readFailure"), as documents and the log write it.
std::string_view outcomeName(Outcome outcome);
// The outcome a case name names; nothing for any other text.
std::optional<Outcome> outcomeNamed(std::string_view name);

} // namespace DriveKit::SelfTest
