/*
 * Works out where the page tabs, their underline and focus ring lie, and how colour and width
 * blend while the selection moves, in functions that keep no state. The spans tabSpans builds
 * serve both for finding the tab at a position and for placing the underline, so the two agree.
 */
#include "Pelloran/views/kit/TabBarGeometry.h"

#include "Pelloran/views/kit/ButtonLook.h"
#include "Pelloran/views/kit/Palette.h"

#include <algorithm>

namespace Pelloran::TabBarGeometry {

std::vector<Span> tabSpans(const std::vector<double>& contentWidths)
{
    std::vector<Span> spans;
    double x = 0;
    for (double content : contentWidths) {
        const double width = content + 2 * tabPadding;
        spans.push_back({x, width});
        // Contents of 30 and 40 give the spans {0, 50} and {52, 60}.
        x += width + tabSpacing;
    }
    return spans;
}

std::optional<std::size_t> tabAt(const std::vector<Span>& spans, double x)
{
    for (std::size_t index = 0; index < spans.size(); ++index) {
        // The right edge is left out, so the 2 pt between tabs belongs to none.
        if (x >= spans[index].x && x < spans[index].x + spans[index].width) return index;
    }
    return std::nullopt;
}

std::optional<Span> underline(const std::vector<Span>& spans, std::optional<std::size_t> selected)
{
    if (!selected || *selected >= spans.size()) return std::nullopt;
    return spans[*selected];
}

Span between(const Span& from, const Span& to, double t)
{
    return {from.x + (to.x - from.x) * t, from.width + (to.width - from.width) * t};
}

QColor tabForeground(const Palette& palette, double selected, double hover)
{
    const QColor unselected = mixed(palette.ink3, palette.ink2, hover);
    if (selected <= 0) return unselected;
    if (selected >= 1) return palette.ink;
    return mixed(unselected, palette.ink, selected);
}

double selectedAmount(std::size_t index, std::optional<std::size_t> previous, std::optional<std::size_t> current,
                      double t)
{
    // When previous and current are the same tab, both parts add up to 1 and it stays fully
    // selected throughout.
    double amount = 0;
    if (current == index) amount += t;
    if (previous == index) amount += 1 - t;
    return std::clamp(amount, 0.0, 1.0);
}

double blendedWidth(double regularWidth, double mediumWidth, double selected)
{
    return regularWidth + (mediumWidth - regularWidth) * std::clamp(selected, 0.0, 1.0);
}

FocusRing focusRing(double tabWidth)
{
    // The line's centre: 3 pt in from the sides and the top, and high enough
    // at the foot that the line ends 1 pt above the underline.
    const double inset = 2 + focusRingLine / 2;
    // 2 + 1 + 1 = 4, and with an inset of 3 the ring is 34 − 3 − 4 = 27 high.
    const double bottom = underlineHeight + 1 + focusRingLine / 2;
    return {inset, inset, std::max(tabWidth - 2 * inset, 0.0), tabHeight - inset - bottom, 6};
}

} // namespace Pelloran::TabBarGeometry
