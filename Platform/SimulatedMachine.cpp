/*
 * Turns a JSON machine file into a shared, read-only SimulatedMachine. load() reads the bytes up
 * to a size limit and hands them to parse(), which checks format, version and name before it
 * builds anything. The sections stay raw JSON and are not checked here, so whoever asks section()
 * for one must check its shape.
 */
#include "Platform/SimulatedMachine.h"

#include "Support/JsonFile.h"
#include "Support/JsonReader.h"

namespace Platform {

Support::Result<std::shared_ptr<const SimulatedMachine>, SimulatedMachine::LoadFailure>
SimulatedMachine::load(const std::filesystem::path& file)
{
    auto bytes = Support::JsonFile::readBytes(file, maxFileBytes);
    if (!bytes.ok()) return Support::failure(LoadFailure{"cannot read the machine file: " + bytes.error()});
    // Success without bytes is told apart from a read error and reported as a missing file.
    if (!bytes.value()) return Support::failure(LoadFailure{"the machine file " + file.string() + " does not exist"});
    return parse(**bytes, file);
}

Support::Result<std::shared_ptr<const SimulatedMachine>, SimulatedMachine::LoadFailure>
SimulatedMachine::parse(std::string_view text, std::filesystem::path origin)
{
    // With exceptions turned off, malformed text gives a discarded value, tested below, instead of
    // a throw.
    auto document = nlohmann::json::parse(text, nullptr, false);
    const std::string where = origin.empty() ? std::string("the machine file") : origin.string();
    if (document.is_discarded()) return Support::failure(LoadFailure{where + " is not valid JSON"});
    Support::JsonReader reader(document, where);
    const auto format = reader.string("format");
    const auto version = reader.int64("version");
    const auto name = reader.string("name");
    if (!reader.ok()) return Support::failure(LoadFailure{reader.error()});
    if (format != "pelloran-machine") {
        return Support::failure(LoadFailure{where + " is not a machine description (format \"" + format + "\")"});
    }
    if (version < 1 || version > formatVersion) {
        return Support::failure(LoadFailure{where + " has version " + std::to_string(version) +
                                            "; this program reads version " + std::to_string(formatVersion)});
    }
    // Made only after the checks have passed, so no failure leaves a half-filled machine.
    auto machine = std::make_shared<SimulatedMachine>();
    machine->name_ = name;
    machine->origin_ = std::move(origin);
    machine->document_ = std::move(document);
    return std::shared_ptr<const SimulatedMachine>(std::move(machine));
}

const nlohmann::json* SimulatedMachine::section(std::string_view key) const
{
    const auto found = document_.find(key);
    // A key set to null counts as absent. The pointer returned leads into document_ and is valid
    // only while this machine lives.
    if (found == document_.end() || found->is_null()) return nullptr;
    return &*found;
}

} // namespace Platform
