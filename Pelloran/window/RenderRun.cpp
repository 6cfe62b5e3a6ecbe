/*
 * Holds two process-wide flags, both false until set. Scoped replaces both for its lifetime and
 * puts the earlier values back on destruction, so nested scopes must end in reverse order.
 */
#include "Pelloran/window/RenderRun.h"

namespace Pelloran::RenderRun {

namespace {

bool& activeFlag()
{
    static bool flag = false;
    return flag;
}

bool& storeShotFlag()
{
    static bool flag = false;
    return flag;
}

} // namespace

bool active() { return activeFlag(); }
void setActive() { activeFlag() = true; }
bool storeShot() { return storeShotFlag(); }
void setStoreShot(bool on) { storeShotFlag() = on; }

Scoped::Scoped(bool active, bool storeShot) : active_(activeFlag()), storeShot_(storeShotFlag())
{
    activeFlag() = active;
    storeShotFlag() = storeShot;
}

Scoped::~Scoped()
{
    activeFlag() = active_;
    storeShotFlag() = storeShot_;
}

} // namespace Pelloran::RenderRun
