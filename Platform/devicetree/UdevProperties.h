#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// The properties udev recorded for one device in its database
// (/run/udev/data/b<major>:<minor>, the "E:KEY=value" lines): file-system
// label and type, partition type, software RAID identity.
class UdevProperties {
public:
    // Reads a database file's text; other lines, and lines without "=", are skipped.
    static UdevProperties parse(std::string_view text);

    std::optional<std::string> value(std::string_view key) const;
    // The file-system label, from ID_FS_LABEL_ENC with its escapes undone
    // (ID_FS_LABEL has spaces replaced), else ID_FS_LABEL.
    std::optional<std::string> label() const;

    bool empty() const { return values_.empty(); }

private:
    std::map<std::string, std::string, std::less<>> values_;
};

} // namespace Platform
