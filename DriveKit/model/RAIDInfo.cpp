/*
 * Turns the stored words of a RAID set into display texts, and converts the set to and from JSON.
 * The four text methods share one lookup: the field is lower-cased, matched against that method's
 * own table, and the key found there is passed to text(). JSON and hashing work on the stored
 * fields instead, so the system's own spelling survives a round trip and two sets that differ only
 * in letter case remain different values.
 */
#include "DriveKit/model/RAIDInfo.h"

#include "DriveKit/text/DriveKitText.h"
#include "Support/JsonReader.h"
#include "Support/Hash.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace DriveKit {

namespace {

// Changes only A to Z and leaves other bytes alone, so UTF-8 text stays intact and the result does
// not depend on the process's locale.
std::string lowercased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

// Looks the lower-cased field up; a field outside the table comes back as stored.
std::string wordFor(const std::string& field, std::initializer_list<std::pair<const char*, const char*>> table)
{
    // Only the field is lower-cased, so the table words must be written in lower case or they
    // can't match. "Mirror" becomes "mirror" and is found; an unlisted "RAID5" is returned with
    // its capitals.
    const std::string lower = lowercased(field);
    for (const auto& [word, key] : table) {
        if (lower == word) return text(key);
    }
    return field;
}

} // namespace

std::string RAIDInfo::levelText() const
{
    // "concatenated" and "concat" are two spellings of one level and share a key; levelLabel()
    // pairs them the same way, so change both tables together.
    return wordFor(level, {{"mirror", "RAID 1 mirror"},
                           {"stripe", "RAID 0 stripe"},
                           {"concatenated", "concatenated set"},
                           {"concat", "concatenated set"}});
}

std::string RAIDInfo::levelLabel() const
{
    return wordFor(level, {{"mirror", "raid.level.mirror"},
                           {"stripe", "raid.level.stripe"},
                           {"concatenated", "raid.level.concatenated"},
                           {"concat", "raid.level.concatenated"}});
}

std::string RAIDInfo::statusLabel() const
{
    return wordFor(status, {{"online", "raid.set.online"},
                            {"degraded", "raid.set.degraded"},
                            {"offline", "raid.set.offline"},
                            {"failed", "raid.set.failed"},
                            {"unknown", "raid.set.unknown"}});
}

std::string RAIDInfo::memberStatusLabel() const
{
    return wordFor(memberStatus, {{"online", "raid.member.online"},
                                  {"rebuilding", "raid.member.rebuilding"},
                                  {"failed", "raid.member.failed"},
                                  {"spare", "raid.member.spare"},
                                  {"offline", "raid.member.offline"},
                                  {"unknown", "raid.member.unknown"}});
}

nlohmann::json RAIDInfo::toJson() const
{
    nlohmann::json json{{"setName", setName},
                        {"level", level},
                        {"status", status},
                        {"memberStatus", memberStatus},
                        {"memberCount", memberCount}};
    // The key is left out when there is no set disk, which matches the optional read in
    // fromJson().
    if (setBSDName) json["setBSDName"] = *setBSDName;
    return json;
}

Support::Result<RAIDInfo, std::string> RAIDInfo::fromJson(const nlohmann::json& json)
{
    Support::JsonReader reader(json, "RAID set");
    RAIDInfo info;
    info.setName = reader.string("setName");
    info.level = reader.string("level");
    info.status = reader.string("status");
    info.memberStatus = reader.string("memberStatus");
    info.memberCount = reader.int64("memberCount");
    info.setBSDName = reader.optionalString("setBSDName");
    // One check after all the reads covers every field, and a partly filled `info` is never
    // returned.
    if (!reader.ok()) return Support::failure(reader.error());
    return info;
}

} // namespace DriveKit

std::size_t std::hash<DriveKit::RAIDInfo>::operator()(const DriveKit::RAIDInfo& info) const noexcept
{
    // Covers the same six fields as the defaulted equality, so equal sets hash alike; a new field
    // belongs here too.
    return Support::hashValues(info.setName, info.level, info.status, info.memberStatus, info.memberCount,
                               info.setBSDName);
}
