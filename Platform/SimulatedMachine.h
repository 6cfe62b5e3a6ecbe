#pragma once

#include "Support/Result.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace Platform {

// A whole machine described in a JSON file (fixtures/machines/README.md): the
// simulated backend of every stand-in answers from its own section of it.
class SimulatedMachine {
public:
    static constexpr std::int64_t formatVersion = 1;
    static constexpr std::uintmax_t maxFileBytes = 16u * 1024u * 1024u;

    struct LoadFailure {
        std::string description;
    };

    static Support::Result<std::shared_ptr<const SimulatedMachine>, LoadFailure> load(const std::filesystem::path& file);
    static Support::Result<std::shared_ptr<const SimulatedMachine>, LoadFailure> parse(std::string_view text,
                                                                                     std::filesystem::path origin = {});

    const std::string& name() const { return name_; }
    const std::filesystem::path& origin() const { return origin_; }
    // A stand-in's section, or nothing when the machine has none.
    const nlohmann::json* section(std::string_view key) const;
    const nlohmann::json& document() const { return document_; }

private:
    std::string name_;
    std::filesystem::path origin_;
    nlohmann::json document_;
};

} // namespace Platform
