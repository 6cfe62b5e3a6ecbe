#include "Pelloran/rules/writesmodel/WritesRiverLayout.h"

#include "Support/Numbers.h"

#include <algorithm>
#include <cmath>

namespace Pelloran {

namespace {

// The mean of a stream's slots around one slot (two at the ends, else three).
double smoothed(const std::vector<std::uint64_t>& slots, std::size_t slot)
{
    if (slot >= slots.size()) return 0;
    const std::size_t from = slot == 0 ? 0 : slot - 1;
    const std::size_t to = std::min(slot + 1, slots.size() - 1);
    double sum = 0;
    for (std::size_t i = from; i <= to; ++i) sum += static_cast<double>(slots[i]);
    return sum / static_cast<double>(to - from + 1);
}

} // namespace

WritesRiverLayout::WritesRiverLayout(const WritesRiver& river, RiverRect rect) : rect_(rect)
{
    // The slot in progress is never shown: the right edge is the last complete slot.
    const std::size_t slotCount = river.streams.empty() ? 0 : river.streams.front().slots.size();
    last_ = slotCount >= 2 ? slotCount - 2 : 0;

    std::optional<std::size_t> firstWrite;
    for (const auto& stream : river.streams) {
        const auto found = std::find_if(stream.slots.begin(), stream.slots.end(), [](std::uint64_t bytes) { return bytes != 0; });
        if (found == stream.slots.end()) continue;
        const auto index = static_cast<std::size_t>(found - stream.slots.begin());
        firstWrite = firstWrite ? std::min(*firstWrite, index) : index;
    }
    const std::size_t hour = firstWrite ? *firstWrite / 6 * 6 : 0;
    // At least three hours when the day is that old, never before midnight.
    const std::size_t threeHoursBack = last_ >= 17 ? last_ - 17 : 0;
    first_ = last_ >= 17 ? std::min(threeHoursBack, hour) : 0;
    last_ = std::max(last_, first_);

    // Biggest in the middle, the next below it, the third above it, and so on.
    std::vector<const WritesRiver::Stream*> byTotal;
    for (const auto& stream : river.streams) byTotal.push_back(&stream);
    std::stable_sort(byTotal.begin(), byTotal.end(),
                     [](const auto* one, const auto* other) { return one->total > other->total; });
    std::vector<Kind> order;
    for (std::size_t i = 0; i < byTotal.size(); ++i) {
        if (i % 2 == 0) order.insert(order.begin(), byTotal[i]->kind);
        else order.push_back(byTotal[i]->kind);
    }
    order_ = std::move(order);

    std::map<Kind, const WritesRiver::Stream*> streams;
    for (const auto& stream : river.streams) streams.emplace(stream.kind, &stream);
    const std::size_t shown = last_ - first_ + 1;
    std::map<Kind, std::vector<double>> values;
    std::vector<double> sums(shown, 0);
    for (const auto& [kind, stream] : streams) {
        auto& row = values[kind];
        row.reserve(shown);
        for (std::size_t s = first_; s <= last_; ++s) {
            row.push_back(smoothed(stream->slots, s));
            sums[s - first_] += row.back();
        }
    }
    const double largest = sums.empty() ? 0 : *std::max_element(sums.begin(), sums.end());
    const double scale = largest > 0 ? rect_.height * 0.9 / largest : 0;
    for (const auto& kind : order_) {
        tops_[kind].reserve(shown);
        bottoms_[kind].reserve(shown);
    }
    for (std::size_t i = 0; i < shown; ++i) {
        double y = rect_.midY() - scale * sums[i] / 2;
        for (const auto& kind : order_) {
            tops_[kind].push_back(y);
            y += scale * values[kind][i];
            bottoms_[kind].push_back(y);
        }
    }
}

const std::vector<double>* WritesRiverLayout::tops(const Kind& kind) const
{
    const auto found = tops_.find(kind);
    return found == tops_.end() ? nullptr : &found->second;
}

const std::vector<double>* WritesRiverLayout::bottoms(const Kind& kind) const
{
    const auto found = bottoms_.find(kind);
    return found == bottoms_.end() ? nullptr : &found->second;
}

double WritesRiverLayout::x(std::size_t slot) const
{
    const std::size_t span = last_ - first_;
    if (span == 0) return rect_.maxX();
    return rect_.minX() + rect_.width * static_cast<double>(slot - first_) / static_cast<double>(span);
}

std::size_t WritesRiverLayout::slot(double atX) const
{
    const std::size_t span = last_ - first_;
    if (span < 1 || rect_.width <= 0 || std::isnan(atX)) return last_;
    const double k = Support::Numbers::roundHalfAwayFromZero((atX - rect_.minX()) / rect_.width * static_cast<double>(span));
    return first_ + static_cast<std::size_t>(std::clamp(k, 0.0, static_cast<double>(span)));
}

std::optional<std::pair<double, double>> WritesRiverLayout::band(const Kind& kind, double fraction) const
{
    const auto* top = tops(kind);
    const auto* bottom = bottoms(kind);
    if (!top || !bottom || top->empty() || bottom->size() != top->size()) return std::nullopt;
    const std::size_t count = top->size();
    const double clamped = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
    const double p = clamped * static_cast<double>(count - 1);
    const auto i = static_cast<std::size_t>(p);
    const std::size_t j = std::min(i + 1, count - 1);
    const double f = p - static_cast<double>(i);
    return std::pair{(*top)[i] + f * ((*top)[j] - (*top)[i]), (*bottom)[i] + f * ((*bottom)[j] - (*bottom)[i])};
}

std::optional<WritesRiverLayout::Kind> WritesRiverLayout::kind(RiverPoint point) const
{
    const RiverRect grown{rect_.x - 4, rect_.y - 4, rect_.width + 8, rect_.height + 8};
    if (!grown.contains(point)) return std::nullopt;
    // The edges as they are drawn at the point: straight between the shown
    // slots, not those of the nearest slot, which on a rising or falling edge
    // lie well off the band under the pointer.
    const double fraction = rect_.width > 0 ? (point.x - rect_.minX()) / rect_.width : 1;
    for (const auto& kind : order_) {
        const auto edges = band(kind, fraction);
        if (!edges) continue;
        const auto [top, bottom] = *edges;
        if (bottom - top > 0.2 && top - 2 <= point.y && point.y <= bottom + 2) return kind;
    }
    return std::nullopt;
}

std::size_t WritesRiverLayout::slotShown(const std::vector<std::uint64_t>& slots, double atX) const
{
    const std::size_t nearest = slot(atX);
    const auto wrote = [&slots](std::size_t s) { return s < slots.size() && slots[s] > 0; };
    if (wrote(nearest) || last_ == first_ || rect_.width <= 0 || std::isnan(atX)) return nearest;
    // The shown slots left and right of the position, and one more on each
    // side; at the right edge that one more is the slot in progress, which
    // the smoothing draws into the last shown slot's band.
    const double span = static_cast<double>(last_ - first_);
    const double at = std::clamp((atX - rect_.minX()) / rect_.width * span, 0.0, span);
    const auto below = static_cast<std::size_t>(std::floor(at));
    const std::size_t from = first_ + (below == 0 ? 0 : below - 1);
    const std::size_t to = std::min(first_ + below + 2, last_ + 1);
    const auto distance = [&](std::size_t s) { return std::abs(static_cast<double>(s) - static_cast<double>(first_) - at); };
    std::optional<std::size_t> best;
    for (std::size_t s = from; s <= to; ++s) {
        if (!wrote(s)) continue;
        // The nearer slot; of two as near, the one that wrote more, which the band shows most of.
        if (!best || distance(s) < distance(*best) || (distance(s) == distance(*best) && slots[s] > slots[*best])) best = s;
    }
    return best.value_or(nearest);
}

std::optional<RiverRect> WritesRiverLayout::labelRect(const Kind& kind, double width, double height, double near,
                                                      const std::vector<RiverRect>& avoiding) const
{
    const auto* top = tops(kind);
    const auto* bottom = bottoms(kind);
    if (!top || !bottom || top->size() < 2) return std::nullopt;
    const std::size_t count = top->size();
    const auto halfThickness = [&](std::size_t i) { return Support::Numbers::roundHalfAwayFromZero(((*bottom)[i] - (*top)[i]) / 2); };
    const auto distance = [&](std::size_t i) {
        return std::abs(static_cast<double>(i) / static_cast<double>(count - 1) - near);
    };
    std::vector<std::size_t> candidates(count);
    for (std::size_t i = 0; i < count; ++i) candidates[i] = i;
    std::stable_sort(candidates.begin(), candidates.end(), [&](std::size_t one, std::size_t other) {
        const double a = halfThickness(one);
        const double b = halfThickness(other);
        if (a != b) return a > b;
        return distance(one) < distance(other);
    });
    for (const std::size_t i : candidates) {
        const double thickness = (*bottom)[i] - (*top)[i];
        if (thickness <= 0.2) return std::nullopt; // every later candidate is as thin
        const double centreX = x(first_ + i);
        // Inside the band when the text fits there, else just above it.
        const double centreY = thickness >= height + 4 ? ((*top)[i] + (*bottom)[i]) / 2 : (*top)[i] - height / 2 - 2;
        const RiverRect place{centreX - width / 2 - 3, centreY - height / 2 - 1, width + 6, height + 2};
        if (place.minX() < rect_.minX() || place.maxX() > rect_.maxX() - 26 || place.minY() < rect_.minY() - 18) continue;
        if (std::any_of(avoiding.begin(), avoiding.end(), [&](const RiverRect& other) { return other.intersects(place); })) continue;
        return place;
    }
    return std::nullopt;
}

} // namespace Pelloran
