#pragma once

// Qt defines `slots` as a keyword macro, which would eat the `slots` members
// of the writes history and the river. The application declares no Qt slot
// with that keyword (Q_SLOTS is the spelling that stays), so it goes: include
// this before any header of the writes record in Qt code.
#include <QtCore/qobjectdefs.h>

#undef slots
