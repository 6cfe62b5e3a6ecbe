#pragma once

#include "Pelloran/rules/handover/CheckProblem.h"
#include "Pelloran/rules/handover/USBStep.h"

#include <variant>

namespace Pelloran {

// Where a USB health read stands: at a step, or stopped with a problem.
using USBReadState = std::variant<USBStep, CheckProblem>;

} // namespace Pelloran
