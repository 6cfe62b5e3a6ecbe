#pragma once

#include "Platform/SimulatedMachine.h"
#include "Support/Result.h"

#include <memory>
#include <string>

namespace Platform {

// Which machine the stand-ins answer for: this computer (the host backends) or
// a simulated one. Components receive the backends they use; this only decides
// which ones a program's entry point makes.
class Machine {
public:
    static Machine host() { return Machine(nullptr); }
    static Machine simulated(std::shared_ptr<const SimulatedMachine> machine) { return Machine(std::move(machine)); }
    // PELLORAN_MACHINE=<file> chooses a simulated machine; without it, the host.
    static Support::Result<Machine, std::string> fromEnvironment();

    bool isSimulated() const { return simulated_ != nullptr; }
    const SimulatedMachine* simulatedMachine() const { return simulated_.get(); }
    std::shared_ptr<const SimulatedMachine> sharedSimulatedMachine() const { return simulated_; }

private:
    explicit Machine(std::shared_ptr<const SimulatedMachine> simulated) : simulated_(std::move(simulated)) {}

    std::shared_ptr<const SimulatedMachine> simulated_;
};

// True when PELLORAN_UNDER_TESTS is set: real device hooks refuse to run.
bool underTests();

} // namespace Platform
