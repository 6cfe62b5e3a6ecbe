/*
 * Derives a callout's three colours from one accent picked out of the scheme's palette, and words
 * the tooltip of a stopped check.
 */
#include "Pelloran/views/kit/CalloutLook.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/Palette.h"

namespace Pelloran {

namespace {

CalloutLook lookOf(const QColor& accent, ColorScheme scheme)
{
    return {accent, withOpacity(accent, scheme == ColorScheme::dark ? 0.12 : 0.09), withOpacity(accent, 0.35)};
}

} // namespace

CalloutLook noticeCalloutLook(NoticeTone tone, ColorScheme scheme)
{
    const Palette palette(scheme);
    return lookOf(tone == NoticeTone::warning ? palette.orange : palette.violet, scheme);
}

CalloutLook problemCalloutLook(ColorScheme scheme) { return lookOf(Palette(scheme).orange, scheme); }

std::string problemTooltip(const std::optional<std::string>& code)
{
    // Only an absent code gives an empty tooltip; a present one is inserted as it stands, even
    // when blank.
    if (!code) return {};
    return formatted("macOS code %@", {*code});
}

} // namespace Pelloran
