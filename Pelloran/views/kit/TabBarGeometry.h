#pragma once

#include <cstddef>
#include <optional>
#include <vector>

class QColor;

namespace Pelloran {

struct Palette;

// The layout of the page tab bar: tabs packed from the leading edge, each its
// content plus 10 pt of padding on both sides, 2 pt apart, 34 pt tall; the
// selected tab's 2-pt underline lies along its bottom edge across its full width.
namespace TabBarGeometry {

inline constexpr double tabHeight = 34;
inline constexpr double tabPadding = 10;
inline constexpr double tabSpacing = 2;
inline constexpr double iconSpacing = 6;
inline constexpr double underlineHeight = 2;
inline constexpr double underlineRadius = 1;
inline constexpr double iconPoints = 12;
inline constexpr double titlePoints = 12.5;

struct Span {
    double x = 0;
    double width = 0;

    bool operator==(const Span&) const = default;
};

// Each tab's span from the content widths (icon, spacing and title) of the tabs.
std::vector<Span> tabSpans(const std::vector<double>& contentWidths);
// The tab whose padded span holds x, if any.
std::optional<std::size_t> tabAt(const std::vector<Span>& spans, double x);
// The underline's span under the selected tab; none when the selection names no tab.
std::optional<Span> underline(const std::vector<Span>& spans, std::optional<std::size_t> selected);
// On the way from one tab's underline to another's, t from 0 to 1.
Span between(const Span& from, const Span& to, double t);

// Icon and title colour: ink when selected, else from ink3 towards ink2 as the
// pointer's hover (0…1) grows. While the selection moves, `selected` runs
// between 0 and 1 and the colour between the two.
QColor tabForeground(const Palette& palette, double selected, double hover);

// How selected each tab is during a move of the selection from `previous` to
// `current`, `t` from 0 (all at `previous`) to 1: the tab that gains it rises
// with t, the one that loses it falls, the rest stay at 0.
double selectedAmount(std::size_t index, std::optional<std::size_t> previous, std::optional<std::size_t> current,
                      double t);
// A tab's content width while its title's weight moves from regular (0) to medium (1).
double blendedWidth(double regularWidth, double mediumWidth, double selected);

// The keyboard focus ring inside a tab of the given width: 2 pt from its
// sides and top, clear of the underline at its foot.
struct FocusRing {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double radius = 0;
};
inline constexpr double focusRingLine = 2;
FocusRing focusRing(double tabWidth);

} // namespace TabBarGeometry

} // namespace Pelloran
