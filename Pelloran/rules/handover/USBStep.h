#pragma once

#include <string>

namespace Pelloran {

// The steps of a USB hand-over, in the order of a run.
enum class USBStep {
    unmounting,           // the check has started; nothing has been handed over yet
    waitingForAssignment, // the guide delay passed and the drive has not been handed over
    reading,              // the drive was handed over and is being read
    returning,            // the drive is being given back
};

// The step's case name, as the usb log writes it.
std::string stepName(USBStep step);

} // namespace Pelloran
