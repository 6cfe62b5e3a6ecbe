#pragma once

#include "StoreWorld.h"

#include "Pelloran/rules/eject/MachineEjector.h"
#include "Pelloran/rules/model/DeviceLocks.h"
#include "Pelloran/rules/model/DriveReadPass.h"
#include "Platform/Machine.h"
#include "Platform/SimulatedMachine.h"
#include "Platform/StandIns.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace StoreWorld {

// A simulated Mac read and ejected as the application does: the machine's
// stand-ins, the read pass over the tree that follows the arbiter, and the
// program's ejector, in the world's environment.
struct EjectingMachine {
    std::shared_ptr<const Platform::SimulatedMachine> machine;
    Platform::StandIns standIns;
    DriveStore::Environment env;
};

// `fixture`: a machine file under fixtures/ ("machines/eject.json").
inline EjectingMachine ejectingMachine(World& world, const std::string& fixture)
{
    auto loaded = Platform::SimulatedMachine::load(TestSupport::fixturePath(fixture));
    if (!loaded.ok()) throw std::runtime_error("cannot load " + fixture);
    const auto machine = Platform::Machine::simulated(loaded.value());
    auto standIns = Platform::StandIns::forMachine(machine, world.clock, world.clock);
    if (!standIns.ok()) throw std::runtime_error(standIns.error());
    auto pass = Pelloran::DriveReadPass::Services::forMachine(machine);
    if (!pass.ok()) throw std::runtime_error("no read pass for " + fixture);
    pass.value().tree = standIns.value().tree;
    pass.value().deviceLocks = std::make_shared<Pelloran::DeviceLocks>();
    auto env = world.environment();
    env.readDrives = DriveStore::readerFor(std::make_shared<const Pelloran::DriveReadPass>(std::move(pass).value()));
    env.ejectDisks = Pelloran::machineEjector(standIns.value().arbiter, standIns.value().tree,
                                              standIns.value().openFiles, world.clock);
    return {loaded.value(), std::move(standIns).value(), std::move(env)};
}

} // namespace StoreWorld
