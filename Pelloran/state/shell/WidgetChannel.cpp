/*
 * Sends the widget process short datagrams: post() hands back the socket's result, while
 * reloadAllTimelines() drops it, so an absent widget is no error to its callers.
 */
#include "Pelloran/state/shell/WidgetChannel.h"

#include "Platform/Paths.h"
#include "Platform/ipc/LocalSocket.h"

namespace Pelloran::WidgetChannel {

std::filesystem::path socketPath() { return Platform::Paths::runtimeFolder() / "com.tamsel.pelloran.widget"; }

Support::Result<void, std::string> post(const std::filesystem::path& path, const std::string& message)
{
    return Platform::LocalSocket::sendDatagram(path, message);
}

void reloadAllTimelines() { (void)post(socketPath(), reload); }

} // namespace Pelloran::WidgetChannel
