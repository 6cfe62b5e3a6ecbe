#pragma once

#include "Pelloran/views/kit/ColorScheme.h"

#include <QtGui/QColor>

#include <optional>
#include <string>

namespace Pelloran {

// The two tones of a notice: orange for a warning, violet for information.
enum class NoticeTone { warning, info };

// The colours of a callout box: its accent (the symbol), the fill and the border.
struct CalloutLook {
    QColor accent;
    QColor fill;   // the accent at 0.12 in the dark scheme, 0.09 in the light one
    QColor border; // the accent at 0.35 in both
};

inline constexpr double calloutCornerRadius = 10;

CalloutLook noticeCalloutLook(NoticeTone tone, ColorScheme scheme);
// A stopped check is always shown in the warning colour.
CalloutLook problemCalloutLook(ColorScheme scheme);

// The tooltip of a stopped check: "macOS code F8DA0009", or empty without a code.
std::string problemTooltip(const std::optional<std::string>& code);

} // namespace Pelloran
