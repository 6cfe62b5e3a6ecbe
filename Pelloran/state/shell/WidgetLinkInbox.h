#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Pelloran {

// The application's inbox of its own links. A link can arrive (a click on the
// widget, a second launch handing over, the command-line front) before the
// application is ready to act on it; it waits here until the handler is
// installed, then everything goes straight to the handler. Links are not
// inspected here: the handler decides what a link means. Main thread only.
class WidgetLinkInbox {
public:
    using Handler = std::function<void(const std::string& link)>;

    // To the handler, in the order given, when it is installed; else queued.
    void deliver(const std::vector<std::string>& links);
    // Installs the handler once and hands it the links that waited, oldest
    // first. A second handler is refused (false): the first stays.
    bool installHandler(Handler handler);

    bool hasHandler() const { return static_cast<bool>(handler_); }
    const std::vector<std::string>& pending() const { return pending_; }

private:
    std::vector<std::string> pending_;
    Handler handler_;
};

} // namespace Pelloran
