#include "Platform/smart/HostSMARTClients.h"

#include "Platform/Machine.h"
#include "Platform/smart/HostDiskNode.h"
#include "Platform/smart/HostSMARTDevice.h"
#include "Platform/smart/ProcessCapabilities.h"
#include "Platform/smart/SMARTHelperClient.h"
#include "Support/Logger.h"

#include <mutex>
#include <set>

namespace Platform {

namespace {

const Support::Logger clientsLog{"smart"};

// Each reason a helper could not be started is logged once per process, not
// once per command of every read pass.
void noteHelperMissing(const std::string& reason)
{
    static std::mutex mutex;
    static std::set<std::string> noted;
    const std::lock_guard lock(mutex);
    if (noted.insert(reason).second) clientsLog.notice("{}; drive commands are sent without it", reason);
}

class HostSMARTNode final : public SMARTNode {
public:
    HostSMARTNode(HostDiskNode node, const HostSMARTClients::Options& options, std::shared_ptr<SMARTHelperPool> helpers)
        : node_(std::move(node)), options_(options), helpers_(std::move(helpers))
    {
    }

    SMARTProtocol protocol() const override { return node_.protocol; }
    std::string description() const override { return node_.devicePath; }

    Support::Result<std::unique_ptr<ATASMARTInterface>, IOReturn> openATA() const override
    {
        if (node_.protocol != SMARTProtocol::ata) return Support::failure(IOReturnCode::unsupported);
        const bool overUSB = node_.isOnUSB();
        return open<ATASMARTInterface>(
            [overUSB](std::unique_ptr<HostSMARTDevice::OpenNode> file) {
                return HostSMARTDevice::ataInterface(std::move(file), overUSB);
            },
            [this] { return helpers_->openATA(node_.disk); });
    }

    Support::Result<std::unique_ptr<NVMeSMARTInterface>, IOReturn> openNVMe() const override
    {
        if (node_.protocol != SMARTProtocol::nvme) return Support::failure(IOReturnCode::unsupported);
        return open<NVMeSMARTInterface>(HostSMARTDevice::nvmeInterface,
                                        [this] { return helpers_->openNVMe(node_.disk); });
    }

private:
    template <class Interface, class Direct, class ThroughHelper>
    Support::Result<std::unique_ptr<Interface>, IOReturn> open(Direct direct, ThroughHelper throughHelper) const
    {
        const bool mayCommand = options_.holdsCapability && options_.holdsCapability(node_.protocol);
        if (mayCommand) {
            auto opened = openHere();
            if (opened.ok()) return direct(std::move(opened).value());
            // The capability without access to the node (no disk group, no
            // read-search right): the helper can still open it.
            if (!ioReturnNeedsPermission(opened.error()) || !helpers_) return Support::failure(opened.error());
        }
        if (helpers_) {
            auto client = throughHelper();
            if (client.ok()) return std::move(client).value();
            if (client.error().helperStarted) return Support::failure(client.error().status);
            noteHelperMissing(client.error().reason);
        }
        if (mayCommand) return Support::failure(IOReturnCode::notPrivileged);
        // No helper: the kernel's own answer (notPrivileged, or noDevice for a disk that left).
        auto opened = openHere();
        if (!opened.ok()) return Support::failure(opened.error());
        return direct(std::move(opened).value());
    }

    Support::Result<std::unique_ptr<HostSMARTDevice::OpenNode>, IOReturn> openHere() const
    {
        if (underTests()) return Support::failure(IOReturnCode::noDevice); // no test opens a real node
        return HostSMARTDevice::openNode(node_);
    }

    HostDiskNode node_;
    HostSMARTClients::Options options_;
    std::shared_ptr<SMARTHelperPool> helpers_;
};

} // namespace

HostSMARTClients::HostSMARTClients()
    : options_{"/sys/block", "/dev",
               [](SMARTProtocol protocol) {
                   return ProcessCapabilities::holdsEffective(ProcessCapabilities::commandCapability(protocol));
               },
               std::make_shared<InstalledSMARTHelper>()}
{
    helpers_ = std::make_shared<SMARTHelperPool>(options_.helper, options_.keepHelperFor);
    thisComputer_ = true;
}

HostSMARTClients::HostSMARTClients(Options options) : options_(std::move(options))
{
    if (options_.helper) helpers_ = std::make_shared<SMARTHelperPool>(options_.helper, options_.keepHelperFor);
}

std::size_t HostSMARTClients::keptHelpers() const
{
    return helpers_ ? helpers_->keptHelpers() : 0;
}

std::unique_ptr<SMARTNode> HostSMARTClients::findNode(std::string_view bsdName, SMARTProtocol protocol) const
{
    if (thisComputer_ && underTests()) return nullptr;
    // A disk that is not attached, or (ATA) that no ATA road reaches: disks
    // behind SAS or virtual controllers offer no ATA SMART through the
    // system. A USB disk on the kernel's storage drivers is asked through its
    // bridge's SCSI / ATA translation.
    auto node = HostDiskNode::locate(bsdName, protocol, options_.sysBlockFolder, options_.devFolder);
    if (!node.ok()) return nullptr;
    return std::make_unique<HostSMARTNode>(std::move(node).value(), options_, helpers_);
}

} // namespace Platform
