#pragma once

#include "Platform/SimulatedMachine.h"
#include "Support/Result.h"
#include "Support/Wording.h"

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
    // A program's start-up, called once before any text is looked up: the
    // machine `fromEnvironment` chooses, with the process's wording set to
    // that machine's (Support::Localization::setWording). Tests choose their
    // wording themselves and use `fromEnvironment`.
    static Support::Result<Machine, std::string> startUp();

    // How texts speak on this machine: a simulated machine describes a Mac and
    // keeps the texts as written; the host is this Linux computer.
    Support::Wording wording() const { return isSimulated() ? Support::Wording::mac : Support::Wording::host; }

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
