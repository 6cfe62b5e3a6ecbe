#include "Pelloran/rules/model/KnownDrives.h"

#include "DriveKit/discovery/DriveNaming.h"
#include "Support/JsonReader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>

namespace Pelloran {

std::string DriveSummary::knownKey() const
{
    if (kind == Kind::usb && usbSignature) return "usb:" + *usbSignature;
    if (id != bsdName) return id;
    // A drive named by a placeholder ("Internal drive") keeps its key in every display language.
    return "name:" + DriveKit::languageFreeName(name) + ":" + std::to_string(capacityBytes);
}

nlohmann::json KnownDrives::Entry::toJson() const
{
    return nlohmann::json{{"drive", drive.toJson()}, {"lastSeen", Support::formatIsoDate(lastSeen)}};
}

Support::Result<KnownDrives::Entry, std::string> KnownDrives::Entry::fromJson(const nlohmann::json& json)
{
    Support::JsonReader reader(json, "known drive");
    Entry entry;
    entry.lastSeen = reader.date("lastSeen");
    const nlohmann::json& drive = reader.value("drive");
    if (!reader.ok()) return Support::failure(reader.error());
    auto summary = DriveSummary::fromJson(drive);
    if (!summary.ok()) return Support::failure("known drive: " + summary.error());
    entry.drive = std::move(summary).value();
    return entry;
}

KnownDrives KnownDrives::merging(const std::vector<DriveSummary>& drives, Support::Date now) const
{
    KnownDrives merged;
    for (const auto& [key, entry] : entries) {
        if (now - entry.lastSeen < std::chrono::seconds{keepSeconds}) merged.entries.emplace(key, entry);
    }
    for (const auto& drive : drives) merged.entries.insert_or_assign(drive.knownKey(), Entry{drive, now});
    if (merged.entries.size() <= maxEntries) return merged;

    // The most recently seen stay; among equal times, the lower keys.
    std::vector<std::map<std::string, Entry>::const_iterator> order;
    for (auto entry = merged.entries.cbegin(); entry != merged.entries.cend(); ++entry) order.push_back(entry);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a->second.lastSeen > b->second.lastSeen; });
    KnownDrives kept;
    for (std::size_t i = 0; i < maxEntries; ++i) kept.entries.emplace(order[i]->first, order[i]->second);
    return kept;
}

nlohmann::json KnownDrives::toJson() const
{
    nlohmann::json list = nlohmann::json::object();
    for (const auto& [key, entry] : entries) list[key] = entry.toJson();
    return nlohmann::json{{"version", formatVersion}, {"entries", std::move(list)}};
}

Support::Result<KnownDrives::Decoded, std::string> KnownDrives::fromJson(const nlohmann::json& json)
{
    if (Support::JsonFile::isNewerVersion(json, formatVersion)) {
        return Support::failure(std::string("known drives: written by a newer version"));
    }
    Support::JsonReader reader(json, "known drives");
    const nlohmann::json& list = reader.value("entries");
    if (!reader.ok()) return Support::failure(reader.error());
    if (!list.is_object()) return Support::failure(std::string("known drives: \"entries\" is not an object"));
    Decoded decoded;
    for (const auto& [key, value] : list.items()) {
        auto entry = Entry::fromJson(value);
        if (!entry.ok()) {
            if (decoded.skipped++ == 0) decoded.firstSkipped = "\"" + key + "\": " + entry.error();
            continue;
        }
        decoded.known.entries.emplace(key, std::move(entry).value());
    }
    return decoded;
}

Support::Result<void, Support::JsonFile::WriteFailure>
KnownDrives::write(const std::optional<std::filesystem::path>& path) const
{
    if (!path) return {};
    return Support::JsonFile::write(*path, toJson(), -1);
}

Support::JsonFile::Loaded<KnownDrives::Decoded> KnownDrives::load(const std::filesystem::path& path, Support::Date now)
{
    return Support::JsonFile::load<Decoded>(path, &KnownDrives::fromJson, now);
}

KnownDrives KnownDrives::publish(const std::optional<std::filesystem::path>& path,
                                 const std::vector<DriveSummary>& visibleDrives, Support::Date now)
{
    if (!path) return KnownDrives{}.merging(visibleDrives, now);
    const auto loaded = load(*path, now);
    KnownDrives stored;
    bool writable = loaded.safeToWrite();
    if (loaded.value) {
        stored = loaded.value->known;
        if (loaded.value->skipped > 0) {
            const std::string problem = std::to_string(loaded.value->skipped) +
                                        " entries could not be read (the first: " + loaded.value->firstSkipped + ")";
            writable = !Support::JsonFile::setAside(*path, problem, now).empty();
        }
    }
    auto merged = stored.merging(visibleDrives, now);
    if (writable) (void)merged.write(path); // a failed write is tried again at the next refresh
    return merged;
}

} // namespace Pelloran
