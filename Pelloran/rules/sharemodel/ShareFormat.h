#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Pelloran {

// The file formats a share can be had in; the raw value is also the file's extension.
enum class ShareFormat { png, pdf, json };

inline constexpr std::array allShareFormats{ShareFormat::png, ShareFormat::pdf, ShareFormat::json};

std::string_view rawValue(ShareFormat format);
std::optional<ShareFormat> shareFormatFromRaw(std::string_view raw);
// The share panel's save button: "Save image…", "Save PDF…", "Save JSON…".
std::string saveLabel(ShareFormat format);

// The two choices made in the share panel; kept only while its view lives.
struct ShareOptions {
    ShareFormat format = ShareFormat::png;
    bool fullSerial = false; // the drive's whole serial instead of the masked one

    bool operator==(const ShareOptions&) const = default;
};

// The application's version and build as every shared document prints them.
struct AppVersion {
    std::string version;
    std::string build;

    // From an information table ("CFBundleShortVersionString", "CFBundleVersion");
    // a missing table or key gives "?" for that field.
    static AppVersion fromInfo(const std::map<std::string, std::string>* info);
    // This program's own.
    static AppVersion current();
    // "1.0 (12)".
    std::string text() const { return version + " (" + build + ")"; }

    bool operator==(const AppVersion&) const = default;
};

} // namespace Pelloran
