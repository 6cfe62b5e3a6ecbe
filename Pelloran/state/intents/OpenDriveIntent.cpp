#include "Pelloran/state/intents/OpenDriveIntent.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/state/shell/DetachedProgram.h"
#include "Pelloran/state/widgetmodel/DeepLink.h"

#include <chrono>
#include <filesystem>

namespace Pelloran {

namespace {

// Long enough for a copy that is binding its channel right now; a copy that
// starts later finds this one's launch and takes its link.
constexpr std::chrono::milliseconds runningCopyWait{500};

// The application installed beside this program (both live in one build or
// install folder), found from this program's own path, not from the search path.
std::filesystem::path applicationBesideThisProgram()
{
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    const auto candidate = self.parent_path() / "pelloran";
    if (!std::filesystem::is_regular_file(candidate, error)) return {};
    return candidate;
}

} // namespace

std::string OpenDriveIntent::title() { return text("Open drive in Pelloran"); }

OpenDriveIntent::Delivery OpenDriveIntent::Delivery::standard(Support::Clock& clock)
{
    Delivery delivery;
    delivery.send = [&clock](const InstanceChannel::Message& message) {
        return InstanceChannel::deliver(InstanceChannel::socketPath(), message, runningCopyWait, clock);
    };
    delivery.startApplication = [](const std::vector<std::string>& arguments) -> Support::Result<void, std::string> {
        const auto program = applicationBesideThisProgram();
        if (program.empty()) return Support::failure(std::string("the application is not installed beside this program"));
        return startDetached(program, arguments, currentEnvironment());
    };
    return delivery;
}

std::string OpenDriveIntent::link() const { return deepLink(DeepLinkHost::drive, drive); }

Support::Result<void, std::string> OpenDriveIntent::perform(const Delivery& delivery) const
{
    InstanceChannel::Message message;
    message.links.push_back(link());
    const auto sent = delivery.send(message);
    if (sent.ok()) return {};
    // A copy that took the connection and refused is not started over.
    if (sent.error().reachedCopy) return Support::failure(sent.error().description);
    return delivery.startApplication(message.links);
}

} // namespace Pelloran
