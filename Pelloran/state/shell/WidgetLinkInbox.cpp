/*
 * Queues or forwards links by whether handler_ is set, a switch installHandler() makes once.
 */
#include "Pelloran/state/shell/WidgetLinkInbox.h"

namespace Pelloran {

void WidgetLinkInbox::deliver(const std::vector<std::string>& links)
{
    if (!handler_) {
        pending_.insert(pending_.end(), links.begin(), links.end());
        return;
    }
    for (const auto& link : links) handler_(link);
}

bool WidgetLinkInbox::installHandler(Handler handler)
{
    if (handler_ || !handler) return false;
    handler_ = std::move(handler);
    // Moved out before the loop, so a handler that calls deliver() cannot disturb the walk.
    const std::vector<std::string> waiting = std::move(pending_);
    pending_.clear();
    for (const auto& link : waiting) handler_(link);
    return true;
}

} // namespace Pelloran
