#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/state/store/StoreTypes.h"

#include <optional>

namespace Pelloran {

// The drive is out: ejected, or being mounted again (or failing to be) after
// its eject. Nothing offers to eject it again.
inline bool isOut(const std::optional<EjectState>& state)
{
    return state && (state->kind == EjectState::Kind::ejected || state->kind == EjectState::Kind::mounting ||
                     state->kind == EjectState::Kind::mountFailed);
}

// Whether the drive is offered an eject (its button, menu item or row
// action): the program can eject, the drive can be (DriveSummary::canEject:
// a RAID set's member always can, mounted or not), and it is not out already,
// so an ejected set offers no second eject, as an ejected drive offers none.
inline bool offersEject(const DriveSummary& drive, const std::optional<EjectState>& state, bool ejectAvailable)
{
    return ejectAvailable && drive.canEject() && !isOut(state);
}

} // namespace Pelloran
