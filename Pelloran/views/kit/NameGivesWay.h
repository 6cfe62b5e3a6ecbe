#pragma once

#include "Pelloran/rules/catalog/NamedSentence.h"

#include <QtCore/QString>

#include <functional>

namespace Pelloran {

// How a line of words that holds a name is shown in the room it has: whole
// when it fits (`fits` tells, for the view's font and width), else with its
// name cut at its end with "…" ("WDC WD40… needs attention"), keeping as
// much of the name as the room allows and every word of the message. Every
// view that sets such a line asks this, so the name gives way, never the
// message. A line too long even for the first letter of its name keeps that
// letter and "…", and the view cuts what is still too long as it cuts any line.
QString nameGivesWay(const NamedSentence& sentence, const std::function<bool(const QString& line)>& fits);

} // namespace Pelloran
