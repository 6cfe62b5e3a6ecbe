/*
 * Wraps SMART clients so that once a drive stops answering, later commands fail at once without
 * being sent. findNode wraps the node, the node's open methods wrap the interface, and every
 * wrapper holds the same state. Opens and commands alike go through guarded, which tests and sets
 * that state's stopped flag. Nothing here clears the flag, so a new attempt needs a new
 * StopAfterTimeoutClients.
 */
#include "Pelloran/rules/model/StopAfterTimeoutClients.h"

namespace Pelloran {

namespace {

using Platform::IOReturn;
namespace Code = Platform::IOReturnCode;
using GuardState = StopAfterTimeoutClients::State;

// Runs one command unless the drive stopped answering, and notes when it does.
template <class Command>
IOReturn guarded(GuardState& state, Command&& command)
{
    // The flag is read only before the command starts, so one already running on another thread is
    // not cut short. A refused call reports timeout even if notResponding set the flag.
    if (state.stopped.load()) return Code::timeout;
    const IOReturn status = command();
    // Only these two codes set the flag. Any other error, such as a refused log read, goes back to
    // the caller and the next command is still sent. The status that sets the flag is itself
    // returned unchanged.
    if (status == Code::timeout || status == Code::notResponding) state.stopped.store(true);
    return status;
}

// Owns the real ATA interface and shares the flag. When a command is refused, the inner call never
// runs and the output arguments stay as the caller left them, so the status must be checked before
// they are used.
class GuardedATA final : public Platform::ATASMARTInterface {
public:
    GuardedATA(std::unique_ptr<Platform::ATASMARTInterface> inner, std::shared_ptr<GuardState> state)
        : inner_(std::move(inner)), state_(std::move(state))
    {
    }

    IOReturn smartReturnStatus(bool& thresholdExceeded) override
    {
        // Capturing by reference is sound because guarded runs the lambda, if at all, before it
        // returns.
        return guarded(*state_, [&] { return inner_->smartReturnStatus(thresholdExceeded); });
    }
    IOReturn smartReadData(std::span<std::uint8_t, 512> page) override
    {
        return guarded(*state_, [&] { return inner_->smartReadData(page); });
    }
    IOReturn smartReadDataThresholds(std::span<std::uint8_t, 512> page) override
    {
        return guarded(*state_, [&] { return inner_->smartReadDataThresholds(page); });
    }
    IOReturn smartExecuteOffLineImmediate(bool extendedTest) override
    {
        return guarded(*state_, [&] { return inner_->smartExecuteOffLineImmediate(extendedTest); });
    }
    IOReturn smartReadLogAtAddress(std::uint32_t address, std::span<std::uint8_t> buffer) override
    {
        return guarded(*state_, [&] { return inner_->smartReadLogAtAddress(address, buffer); });
    }
    IOReturn getATAIdentifyData(std::span<std::uint8_t> buffer, std::uint32_t& reportedSize) override
    {
        return guarded(*state_, [&] { return inner_->getATAIdentifyData(buffer, reportedSize); });
    }
    IOReturn checkPowerMode(std::uint8_t& mode) override
    {
        return guarded(*state_, [&] { return inner_->checkPowerMode(mode); });
    }

private:
    std::unique_ptr<Platform::ATASMARTInterface> inner_;
    std::shared_ptr<GuardState> state_;
};

// The NVMe counterpart of GuardedATA: after a timeout in smartReadData, getIdentifyData returns
// timeout with its buffer untouched.
class GuardedNVMe final : public Platform::NVMeSMARTInterface {
public:
    GuardedNVMe(std::unique_ptr<Platform::NVMeSMARTInterface> inner, std::shared_ptr<GuardState> state)
        : inner_(std::move(inner)), state_(std::move(state))
    {
    }

    IOReturn smartReadData(std::span<std::uint8_t, 512> log) override
    {
        return guarded(*state_, [&] { return inner_->smartReadData(log); });
    }
    IOReturn getIdentifyData(std::span<std::uint8_t, 4096> identify, std::uint32_t namespaceID) override
    {
        return guarded(*state_, [&] { return inner_->getIdentifyData(identify, namespaceID); });
    }

private:
    std::unique_ptr<Platform::NVMeSMARTInterface> inner_;
    std::shared_ptr<GuardState> state_;
};

// Guards the opening of interfaces and hands its state on to them. A timeout while opening
// therefore stops later commands, and a timeout in a command stops later opens.
class GuardedNode final : public Platform::SMARTNode {
public:
    GuardedNode(std::unique_ptr<Platform::SMARTNode> inner, std::shared_ptr<GuardState> state)
        : inner_(std::move(inner)), state_(std::move(state))
    {
    }

    // These two bypass the guard and still answer after the drive has stopped.
    Platform::SMARTProtocol protocol() const override { return inner_->protocol(); }
    std::string description() const override { return inner_->description(); }

    Support::Result<std::unique_ptr<Platform::ATASMARTInterface>, IOReturn> openATA() const override
    {
        std::unique_ptr<Platform::ATASMARTInterface> opened;
        // The open is reduced to a status so that guarded can judge it like a command; the
        // interface itself leaves through opened, which is filled only on success.
        const IOReturn status = guarded(*state_, [&] {
            auto result = inner_->openATA();
            if (!result.ok()) return result.error();
            opened = std::move(result).value();
            return Code::success;
        });
        if (status != Code::success) return Support::failure(status);
        // The wrapper takes its own share of the state, so it can outlive this node.
        return std::unique_ptr<Platform::ATASMARTInterface>(std::make_unique<GuardedATA>(std::move(opened), state_));
    }

    Support::Result<std::unique_ptr<Platform::NVMeSMARTInterface>, IOReturn> openNVMe() const override
    {
        std::unique_ptr<Platform::NVMeSMARTInterface> opened;
        // Same path as openATA: a refused open gives a timeout failure and leaves opened null,
        // which is never wrapped.
        const IOReturn status = guarded(*state_, [&] {
            auto result = inner_->openNVMe();
            if (!result.ok()) return result.error();
            opened = std::move(result).value();
            return Code::success;
        });
        if (status != Code::success) return Support::failure(status);
        return std::unique_ptr<Platform::NVMeSMARTInterface>(std::make_unique<GuardedNVMe>(std::move(opened), state_));
    }

private:
    std::unique_ptr<Platform::SMARTNode> inner_;
    std::shared_ptr<GuardState> state_;
};

} // namespace

// One state is made per object and shared by every node it finds, whatever the name or protocol,
// so a timeout on one node stops the others too.
StopAfterTimeoutClients::StopAfterTimeoutClients(const Platform::SMARTClients& clients)
    : clients_(clients), state_(std::make_shared<State>())
{
}

std::unique_ptr<Platform::SMARTNode> StopAfterTimeoutClients::findNode(std::string_view bsdName,
                                                                      Platform::SMARTProtocol protocol) const
{
    // The lookup is not guarded and runs even after a stop; the node it gives then refuses to
    // open.
    auto node = clients_.findNode(bsdName, protocol);
    if (!node) return nullptr;
    return std::make_unique<GuardedNode>(std::move(node), state_);
}

} // namespace Pelloran
