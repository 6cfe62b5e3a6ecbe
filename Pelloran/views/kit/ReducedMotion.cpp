/*
 * Holds one flag for the process, off at first; a scoped change remembers the value it found, so
 * nested scopes must end in reverse order.
 */
#include "Pelloran/views/kit/ReducedMotion.h"

namespace Pelloran {

namespace {

bool reducedMotionSetting = false;

} // namespace

bool reducesMotion() { return reducedMotionSetting; }

void setReducesMotion(bool reduce) { reducedMotionSetting = reduce; }

ScopedReducedMotion::ScopedReducedMotion(bool reduce) : previous_(reducedMotionSetting) { reducedMotionSetting = reduce; }

ScopedReducedMotion::~ScopedReducedMotion() { reducedMotionSetting = previous_; }

} // namespace Pelloran
