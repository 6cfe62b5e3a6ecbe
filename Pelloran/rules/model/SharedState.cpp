/*
 * Resolves file names inside the shared folder and carries a drive snapshot to JSON and back.
 * Writing goes from toJson to an optional path; reading goes from bytes through a non-throwing
 * parse to fromJson, and a failure at any stage gives no state. Freshness is not part of reading:
 * a caller has to ask isFreshAt itself.
 */
#include "Pelloran/rules/model/SharedState.h"

#include "Pelloran/rules/model/JsonLists.h"
#include "Platform/Paths.h"
#include "Support/JsonReader.h"

#include <nlohmann/json.hpp>

namespace Pelloran {

std::optional<std::filesystem::path> appGroupFileURL(std::string_view fileName)
{
    // The name must stay a single component of the container: "a/b" or ".." would lead out of it,
    // and an embedded NUL would cut the name short in system calls.
    if (fileName.empty() || fileName == "." || fileName == ".." || fileName.find('/') != std::string_view::npos ||
        fileName.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    // The container lies in the data folder, which is kept as private as the container itself.
    const auto container = Platform::Paths::groupContainer();
    // The outer folder is ensured first because the container lies inside it; if either fails, no
    // path is given.
    if (!Platform::Paths::ensurePrivateFolder(Platform::Paths::dataFolder()).ok() ||
        !Platform::Paths::ensurePrivateFolder(container).ok()) {
        return std::nullopt;
    }
    return container / std::string(fileName);
}

bool SharedState::isAway(const DriveSummary& drive, const std::set<std::string>& awayUSBKeys)
{
    return drive.usbKey && awayUSBKeys.count(*drive.usbKey) > 0;
}

nlohmann::json SharedState::toJson() const
{
    return nlohmann::json{{"version", formatVersion},
                          {"date", Support::formatIsoDate(date)},
                          {"drives", JsonLists::encoded(drives)},
                          {"awayUSBKeys", awayUSBKeys}};
}

Support::Result<SharedState, std::string> SharedState::fromJson(const nlohmann::json& json)
{
    // Checked before any field is read, so a newer file is refused as such and not for a field
    // whose form has changed.
    if (Support::JsonFile::isNewerVersion(json, formatVersion)) {
        return Support::failure(std::string("shared state: written by a newer version"));
    }
    Support::JsonReader reader(json, "shared state");
    SharedState state;
    state.date = reader.date("date");
    state.drives = JsonLists::required<DriveSummary>(reader, "drives", &DriveSummary::fromJson);
    // One check covers both reads above, as the reader holds on to its error.
    if (!reader.ok()) return Support::failure(reader.error());
    // A missing or null key leaves the set empty; any other non-list, or one element that is not
    // text, refuses the whole state.
    if (const auto away = json.find("awayUSBKeys"); away != json.end() && !away->is_null()) {
        if (!away->is_array()) return Support::failure(std::string("shared state: \"awayUSBKeys\" is not a list"));
        for (const auto& key : *away) {
            if (!key.is_string()) return Support::failure(std::string("shared state: an away USB key is not text"));
            state.awayUSBKeys.insert(key.get<std::string>());
        }
    }
    return state;
}

Support::Result<void, Support::JsonFile::WriteFailure>
SharedState::write(const std::optional<std::filesystem::path>& path) const
{
    if (!path) return {};
    return Support::JsonFile::write(*path, toJson(), -1);
}

std::optional<SharedState> SharedState::read(const std::optional<std::filesystem::path>& path)
{
    if (!path) return std::nullopt;
    const auto bytes = Support::JsonFile::readBytes(*path, Support::JsonFile::defaultMaxBytes);
    if (!bytes.ok() || !bytes.value()) return std::nullopt;
    // With exceptions turned off, malformed text gives a discarded value, which is tested next.
    const auto document = nlohmann::json::parse(**bytes, nullptr, false);
    if (document.is_discarded()) return std::nullopt;
    auto state = fromJson(document);
    if (!state.ok()) return std::nullopt;
    return std::move(state).value();
}

bool SharedState::isFreshAt(Support::Date now) const
{
    // The two differences have opposite signs, so one of them is the real limit. A state 4199
    // seconds old counts and one of 4200 does not; one dated 60 seconds ahead counts and one of 61
    // does not.
    const double age = Support::secondsBetween(now, date);
    const double ahead = Support::secondsBetween(date, now);
    return age < freshSeconds && ahead <= aheadSeconds;
}

void removeSharedStateFile(const std::optional<std::filesystem::path>& path)
{
    if (!path) return;
    std::error_code ignored;
    // The error_code overload reports failure through its argument, so a missing file does not
    // throw.
    std::filesystem::remove(*path, ignored);
}

} // namespace Pelloran
