#pragma once

#include "Pelloran/state/intents/DriveHealthEntity.h"

#include <string>
#include <vector>

namespace Pelloran {

// What a drive-health action answers: the drives as values for scripts, and
// the sentence people read.
struct DriveAnswer {
    std::vector<DriveHealthEntity> drives;
    std::string text;
    bool live = false; // from a fresh published state (else the text says it is the last known state)

    bool operator==(const DriveAnswer&) const = default;
};

} // namespace Pelloran
