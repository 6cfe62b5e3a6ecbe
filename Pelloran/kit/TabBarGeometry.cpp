/*
 * Lays tabs out in a row as spans starting at x = 0, and works out hits, the underline and
 * positions between two spans from them, keeping no state.
 */
#include "Pelloran/kit/TabBarGeometry.h"

#include "Pelloran/kit/ButtonLook.h"
#include "Pelloran/kit/Palette.h"

namespace Pelloran::TabBarGeometry {

std::vector<Span> tabSpans(const std::vector<double>& contentWidths)
{
    std::vector<Span> spans;
    double x = 0;
    for (double content : contentWidths) {
        const double width = content + 2 * tabPadding;
        spans.push_back({x, width});
        // With padding 10 and spacing 4, contents of 30 and 40 give {0, 50} and {54, 60}.
        x += width + tabSpacing;
    }
    return spans;
}

std::optional<std::size_t> tabAt(const std::vector<Span>& spans, double x)
{
    for (std::size_t index = 0; index < spans.size(); ++index) {
        // The right edge is excluded, and an x in the spacing between tabs hits none.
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

QColor tabForeground(const Palette& palette, bool selected, double hover)
{
    if (selected) return palette.ink;
    return mixed(palette.ink3, palette.ink2, hover);
}

} // namespace Pelloran::TabBarGeometry
