#pragma once

#include "Platform/smart/SMARTClients.h"

#include <atomic>
#include <memory>

namespace Pelloran {

// The SMART clients of one drive for one read: every command goes to the
// system's clients until one of them times out (or the drive stops
// responding); from then on every command to the drive fails at once with a
// time-out, without reaching it. A drive that hangs thus costs its read one
// command's time limit, not one per command, and never holds a pass longer.
// Safe to use from several threads.
class StopAfterTimeoutClients final : public Platform::SMARTClients {
public:
    // `clients` must outlive this object and every node and connection it hands out.
    explicit StopAfterTimeoutClients(const Platform::SMARTClients& clients);

    std::unique_ptr<Platform::SMARTNode> findNode(std::string_view bsdName, Platform::SMARTProtocol protocol) const override;

    // True once a command timed out.
    bool stoppedAnswering() const { return state_->stopped.load(); }

    struct State {
        std::atomic<bool> stopped{false};
    };

private:
    const Platform::SMARTClients& clients_;
    std::shared_ptr<State> state_;
};

} // namespace Pelloran
