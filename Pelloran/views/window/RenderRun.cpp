/*
 * Keeps two process-wide flags that drawing code can query, and filters one kind of Qt message.
 * The flags are plain variables without locking.
 */
#include "Pelloran/views/window/RenderRun.h"

#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <cstdio>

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

// The members take the old flags before the body overwrites them, so nested scopes restore
// correctly when destroyed in reverse order.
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

namespace {

QtMessageHandler earlierHandler = nullptr;

void dropPlatformNotes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Both the type and the opening words must match, so other warnings still pass through.
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support"))) return;
    if (earlierHandler) {
        earlierHandler(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

void quietPlatformNotes()
{
    // The static makes the installation happen once. A second one would return this very handler
    // as the earlier one, and it would then call itself without end.
    static const bool installed = [] {
        earlierHandler = qInstallMessageHandler(dropPlatformNotes);
        return true;
    }();
    (void)installed;
}

} // namespace Pelloran::RenderRun
