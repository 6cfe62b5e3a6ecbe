/*
 * Turns a simulated machine's "system" section into fixed figures, and chooses which source of
 * figures a machine gets. `forMachine` returns the host reader when the machine is not simulated;
 * otherwise it runs `parseSection` and builds the simulated object from the outcome. A refused
 * section is logged and replaced by empty figures, so the caller still receives an object. Once
 * built, only the time alive changes, as it follows the clock.
 */
#include "Platform/system/SimulatedSystemInfo.h"

#include "Platform/system/HostSystemInfo.h"
#include "Support/JsonReader.h"
#include "Support/Logger.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace Platform {

Support::Result<SimulatedSystemInfo::Figures, std::string> SimulatedSystemInfo::parseSection(const nlohmann::json* section)
{
    Figures figures;
    if (!section) return figures;
    Support::JsonReader reader(*section, "system");
    if (const auto* swap = reader.optionalValue("swap")) {
        Support::JsonReader swapReader(*swap, "system.swap");
        Swap values;
        values.totalBytes = swapReader.uint64("total");
        values.usedBytes = swapReader.uint64("used");
        if (!swapReader.ok()) return Support::failure(swapReader.error());
        // Equal values pass: swap may be completely full.
        if (values.usedBytes > values.totalBytes) return Support::failure(std::string("system.swap: used exceeds total"));
        figures.swap = values;
    }
    figures.swappedOutPages = reader.optionalUInt64("swappedOutPages");
    const auto pageSize = reader.optionalUInt64("pageSize");
    figures.pressureLevel = reader.optionalInteger("pressureLevel");
    figures.bootTime = reader.optionalDate("bootTime");
    if (const auto* process = reader.optionalValue("process")) {
        Support::JsonReader processReader(*process, "system.process");
        figures.started = processReader.optionalDate("started");
        figures.cpuSeconds = processReader.optionalNumber("cpuSeconds");
        figures.written = processReader.optionalUInt64("written");
        if (!processReader.ok()) return Support::failure(processReader.error());
        // Zero passes; infinity and NaN are refused along with negative numbers.
        if (figures.cpuSeconds && !(std::isfinite(*figures.cpuSeconds) && *figures.cpuSeconds >= 0)) {
            return Support::failure(std::string("system.process: cpuSeconds must not be negative"));
        }
        // Both or neither, because `ownTimes` needs the two together and answers nothing without
        // them.
        if (figures.cpuSeconds.has_value() != figures.started.has_value()) {
            return Support::failure(std::string("system.process: cpuSeconds and started go together"));
        }
    }
    if (!reader.ok()) return Support::failure(reader.error());
    // Without a page size in the section, the default in `Figures` stays.
    if (pageSize) {
        // A power of two has a single bit set, so 16384 & 16383 is 0, while 12288 & 12287 is 8192
        // and is refused. Zero would pass the bit test, hence its own check.
        if (*pageSize == 0 || (*pageSize & (*pageSize - 1)) != 0) {
            return Support::failure(std::string("system: pageSize must be a power of two"));
        }
        figures.pageSize = *pageSize;
    }
    return figures;
}

SimulatedSystemInfo::SimulatedSystemInfo(Figures figures, const Support::Clock& clock)
    : figures_(std::move(figures)), clock_(clock)
{
}

std::optional<SystemInfo::ProcessTimes> SimulatedSystemInfo::ownTimes() const
{
    if (!figures_.started || !figures_.cpuSeconds) return std::nullopt;
    const double alive = std::chrono::duration<double>(clock_.now() - *figures_.started).count();
    // A start date later than the clock's now counts as zero seconds alive.
    return ProcessTimes{*figures_.cpuSeconds, std::max(0.0, alive)};
}

std::shared_ptr<const SystemInfo> SystemInfo::forMachine(const Machine& machine, const Support::Clock& clock)
{
    const auto* simulated = machine.simulatedMachine();
    if (!simulated) return std::make_shared<HostSystemInfo>();
    auto figures = SimulatedSystemInfo::parseSection(simulated->section("system"));
    if (!figures.ok()) {
        Support::Logger{"system"}.error("simulated machine {}: {}", simulated->name(), figures.error());
        return std::make_shared<SimulatedSystemInfo>(SimulatedSystemInfo::Figures{}, clock);
    }
    return std::make_shared<SimulatedSystemInfo>(std::move(figures).value(), clock);
}

} // namespace Platform
