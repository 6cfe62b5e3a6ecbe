/*
 * Ties each share format to its extension and its save button's label, and supplies the version
 * and build that documents print. The raw strings work in both directions, since the lookup from
 * text compares against rawValue.
 */
#include "Pelloran/rules/sharemodel/ShareFormat.h"

#include "Pelloran/rules/catalog/PelloranText.h"

namespace Pelloran {

std::string_view rawValue(ShareFormat format)
{
    switch (format) {
    case ShareFormat::png: return "png";
    case ShareFormat::pdf: return "pdf";
    case ShareFormat::json: return "json";
    }
    return "png";
}

std::optional<ShareFormat> shareFormatFromRaw(std::string_view raw)
{
    // The match is exact, so "PNG" finds nothing. A new format is found only once it is in
    // allShareFormats as well.
    for (const ShareFormat format : allShareFormats) {
        if (rawValue(format) == raw) return format;
    }
    return std::nullopt;
}

std::string saveLabel(ShareFormat format)
{
    switch (format) {
    case ShareFormat::png: return text("Save image…");
    case ShareFormat::pdf: return text("Save PDF…");
    case ShareFormat::json: return text("Save JSON…");
    }
    return text("Save image…");
}

AppVersion AppVersion::fromInfo(const std::map<std::string, std::string>* info)
{
    const auto field = [info](const char* key) -> std::string {
        if (!info) return "?";
        const auto found = info->find(key);
        return found == info->end() ? std::string("?") : found->second;
    };
    return AppVersion{field("CFBundleShortVersionString"), field("CFBundleVersion")};
}

AppVersion AppVersion::current()
{
    // Built once, on the first call. The keys must match those in fromInfo; a misspelt one would
    // show as "?".
    static const std::map<std::string, std::string> info{{"CFBundleShortVersionString", "1.0"}, {"CFBundleVersion", "1"}};
    return fromInfo(&info);
}

} // namespace Pelloran
