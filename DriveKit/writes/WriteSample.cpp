/*
 * Turns one reading of the write counters into JSON and back. Each process is converted by
 * ProcessWrites, and one bad entry makes the whole sample fail.
 */
#include "DriveKit/writes/WriteSample.h"

#include "Support/JsonReader.h"

#include <nlohmann/json.hpp>

namespace DriveKit {

nlohmann::json WriteSample::toJson() const
{
    nlohmann::json processList = nlohmann::json::array();
    for (const auto& process : processes) processList.push_back(process.toJson());
    nlohmann::json json{{"at", Support::formatIsoDate(at)}, {"processes", std::move(processList)}};
    // Left out rather than written as 0, so an unknown counter stays distinct from a drive that
    // has written nothing.
    if (driveWritten) json["driveWritten"] = *driveWritten;
    return json;
}

Support::Result<WriteSample, std::string> WriteSample::fromJson(const nlohmann::json& json)
{
    if (!json.is_object()) return Support::failure(std::string("a write sample is not an object"));
    Support::JsonReader reader(json, "write sample");
    WriteSample sample;
    sample.at = reader.date("at");
    const nlohmann::json& list = reader.value("processes");
    sample.driveWritten = reader.optionalUInt64("driveWritten");
    // One test covers the three reads above, and it comes before the list is used.
    if (!reader.ok()) return Support::failure(reader.error());
    if (!list.is_array()) return Support::failure(std::string("write sample: \"processes\" is not a list"));
    sample.processes.reserve(list.size());
    for (const auto& element : list) {
        auto process = ProcessWrites::fromJson(element);
        // Returns the first process error and drops the entries already read.
        if (!process.ok()) return Support::failure(process.error());
        sample.processes.push_back(std::move(process).value());
    }
    return sample;
}

} // namespace DriveKit
