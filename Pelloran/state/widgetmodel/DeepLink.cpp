/*
 * Builds the widget's links through AppLink and judges from a drive's tier, read-only flag and
 * mount point whether to offer a benchmark.
 */
#include "Pelloran/state/widgetmodel/DeepLink.h"

namespace Pelloran {

std::string deepLink(DeepLinkHost host, const std::optional<std::string>& id)
{
    AppLink link;
    link.kind = host == DeepLinkHost::benchmark ? AppLink::Kind::benchmark : AppLink::Kind::drive;
    link.id = id;
    return link.text();
}

bool canBenchmark(const DriveSummary& drive)
{
    return drive.tier != Tier::failing && drive.tier != Tier::failed && drive.readOnly != true && drive.mountPoint;
}

} // namespace Pelloran
