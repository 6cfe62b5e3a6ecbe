#pragma once

#include "Platform/processes/ProcessTable.h"

#include <nlohmann/json_fwd.hpp>

namespace Platform {

// The processes of a simulated machine, from its "processes" section
// (fixtures/machines/README.md). A counter with a rate grows by that many
// bytes for every whole second of the clock after the section's "at" time.
class SimulatedProcessTable final : public ProcessTable {
public:
    struct Entry {
        std::int32_t pid = 0;
        bool readable = true;                           // false: the usage record cannot be read
        std::optional<std::uint64_t> startMicroseconds; // nothing: the start time cannot be read
        std::optional<std::string> path;                // nothing: the path cannot be read
        std::uint64_t written = 0;
        std::uint64_t writtenPerSecond = 0;
    };

    // A missing section is a machine without processes; a section that does
    // not fit the format is refused with the reason.
    static Support::Result<std::shared_ptr<const SimulatedProcessTable>, std::string>
    fromSection(const nlohmann::json* section, const Support::Clock& clock);

    SimulatedProcessTable(std::vector<Entry> entries, std::optional<Support::Date> at, const Support::Clock& clock);

    std::vector<std::int32_t> processIdentifiers() const override;
    std::optional<std::uint64_t> bytesWritten(std::int32_t pid) const override;
    std::optional<std::uint64_t> startMicroseconds(std::int32_t pid) const override;
    std::optional<std::string> executablePath(std::int32_t pid) const override;

private:
    const Entry* find(std::int32_t pid) const;

    std::vector<Entry> entries_;
    std::optional<Support::Date> at_;
    const Support::Clock& clock_;
};

} // namespace Platform
