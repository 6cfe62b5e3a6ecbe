#include "Pelloran/rules/model/DriveReadPass.h"
#include "Platform/SimulatedMachine.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// A whole simulated machine (device tree, SMART pages, counters, free space,
// operating system) and a read pass over it: every summary must name its
// drive, come back whole from its JSON form, and the list must keep its order.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Pages named by path would read whatever file the input names.
    if (text.find("file:") != std::string_view::npos) return 0;
    const auto machine = Platform::SimulatedMachine::parse(text);
    if (!machine.ok()) return 0;
    auto services = Pelloran::DriveReadPass::Services::forMachine(Platform::Machine::simulated(machine.value()));
    if (!services.ok()) return 0;
    services.value().parallelReads = 1;
    services.value().deviceLocks = std::make_shared<Pelloran::DeviceLocks>();
    const Pelloran::DriveReadPass pass(services.value());
    std::vector<Pelloran::DriveSummary> previous;
    for (const bool live : {true, false, true}) {
        // The last round is a refresh nobody asked for: sleeping drives keep what the first one read.
        Pelloran::DriveReadPass::Options options;
        options.wakeSleepingDrives = previous.empty();
        options.previous = previous;
        const auto summaries = pass.run({}, live, options).summaries;
        if (previous.empty()) previous = summaries;
        for (std::size_t i = 0; i < summaries.size(); ++i) {
            const auto& summary = summaries[i];
            if (summary.bsdName.empty() || summary.id.empty()) std::abort();
            if (i > 0 && Pelloran::DriveSummary::sortsBefore(summary, summaries[i - 1])) std::abort();
            const auto back = Pelloran::DriveSummary::fromJson(summary.toJson());
            if (!back.ok() || !(back.value() == summary)) std::abort();
        }
    }
    return 0;
}
