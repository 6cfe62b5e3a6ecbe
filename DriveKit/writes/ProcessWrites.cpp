/*
 * Converts one process's write counter to a JSON object and back, refusing input that is not an
 * object, has a field the reader rejects, or has a user id too large for 32 bits.
 */
#include "DriveKit/writes/ProcessWrites.h"

#include "Support/JsonReader.h"

#include <nlohmann/json.hpp>

namespace DriveKit {

nlohmann::json ProcessWrites::toJson() const
{
    nlohmann::json json{{"pid", pid}, {"started", started}, {"path", path}, {"written", written}};
    if (user) json["user"] = *user;
    return json;
}

Support::Result<ProcessWrites, std::string> ProcessWrites::fromJson(const nlohmann::json& json)
{
    if (!json.is_object()) return Support::failure(std::string("a process entry is not an object"));
    Support::JsonReader reader(json, "process");
    ProcessWrites process;
    process.pid = reader.integer("pid");
    process.started = reader.uint64("started");
    process.path = reader.string("path");
    process.written = reader.uint64("written");
    if (json.contains("user")) {
        const auto user = reader.uint64("user");
        // Checked before the cast, which would turn 4294967296 into user 0.
        if (user > UINT32_MAX) return Support::failure(std::string("process: user is not a user id"));
        process.user = static_cast<std::uint32_t>(user);
    }
    // Errors from the reads above are collected here, before the process is returned.
    if (!reader.ok()) return Support::failure(reader.error());
    return process;
}

} // namespace DriveKit
