/*
 * Sends a refresh request over a socket: channel() works out the path from the app group, and
 * perform() posts there and discards the result.
 */
#include "Pelloran/state/widgetmodel/RefreshWidgetIntent.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/state/shell/RefreshRequests.h"

namespace Pelloran {

std::string RefreshWidgetIntent::title() { return text("Refresh now"); }

std::filesystem::path RefreshWidgetIntent::channel() const { return RefreshRequests::socketPath(appGroupIdentifier); }

void RefreshWidgetIntent::perform() const { (void)RefreshRequests::post(channel()); }

} // namespace Pelloran
