#pragma once

#include "Pelloran/rules/writesmodel/WritesRiver.h"

#include <cstddef>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace Pelloran {

// A point and a rectangle in a view's coordinates (y grows downwards), so the
// river's geometry is worked out and tested without a toolkit.
struct RiverPoint {
    double x = 0;
    double y = 0;
};

struct RiverRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midY() const { return y + height / 2; }
    bool contains(RiverPoint point) const { return point.x >= x && point.x <= maxX() && point.y >= y && point.y <= maxY(); }
    // Open intervals on both axes: rectangles that only touch do not intersect.
    bool intersects(const RiverRect& other) const
    {
        return x < other.maxX() && other.x < maxX() && y < other.maxY() && other.y < maxY();
    }
    bool operator==(const RiverRect&) const = default;
};

// The geometry of one drawing of the river: the shown slots (from the hour of
// the day's first write, at least three hours when the day is that old, up to
// the last complete slot), the streams stacked biggest in the middle and
// centred on the rectangle's middle line, and every stream's top and bottom
// edge at every shown slot, smoothed over three slots. Computed once per
// size or river and asked by every frame, the hover card and the taps.
class WritesRiverLayout {
public:
    using Kind = WritesRiver::Kind;

    WritesRiverLayout(const WritesRiver& river, RiverRect rect);

    const RiverRect& rect() const { return rect_; }
    std::size_t first() const { return first_; }
    std::size_t last() const { return last_; }
    const std::vector<Kind>& order() const { return order_; }
    const std::vector<double>* tops(const Kind& kind) const;
    const std::vector<double>* bottoms(const Kind& kind) const;

    // Where a shown slot lies across the rectangle (the last on its right edge).
    double x(std::size_t slot) const;
    // The shown slot nearest to a horizontal position.
    std::size_t slot(double atX) const;
    // A stream's (top, bottom) at a fraction of the river's width, between the slots around it.
    std::optional<std::pair<double, double>> band(const Kind& kind, double fraction) const;
    // The stream under a point, as the bands are drawn there (straight
    // between the shown slots); the upper of two touching bands takes their
    // shared margin.
    std::optional<Kind> kind(RiverPoint point) const;
    // The slot whose writes a stream's band shows at a horizontal position:
    // the nearest shown slot in which the stream wrote, among those the
    // smoothed band there is made of (the slots around the pointer and one
    // more on each side, the slot in progress beside the last shown one);
    // the nearest shown slot when it wrote in none.
    // Smoothing draws a band over a slot with no writes of its own next to a
    // busy one: the card names the busy slot, not "0 bytes".
    std::size_t slotShown(const std::vector<std::uint64_t>& slots, double atX) const;
    // A place for a stream's label of the given size, near a preferred
    // fraction of the width, clear of the labels already placed; nothing
    // when no place fits.
    std::optional<RiverRect> labelRect(const Kind& kind, double width, double height, double near,
                                       const std::vector<RiverRect>& avoiding) const;

private:
    RiverRect rect_;
    std::size_t first_ = 0;
    std::size_t last_ = 0;
    std::vector<Kind> order_;
    std::map<Kind, std::vector<double>> tops_;
    std::map<Kind, std::vector<double>> bottoms_;
};

} // namespace Pelloran
