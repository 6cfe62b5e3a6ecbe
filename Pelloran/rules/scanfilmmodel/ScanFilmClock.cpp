/*
 * Maps film positions to scan positions through keys sorted by time. The clock sums its eased rate
 * into a table when it is constructed, so looking up a frame inside the film is a plain index; the
 * schedule interpolates its shares on each call. Both drop keys that do not have exactly two
 * numbers and hold the first and last value outside the keyed span.
 */
#include "Pelloran/rules/scanfilmmodel/ScanFilmClock.h"

#include <algorithm>
#include <cmath>

namespace Pelloran {

ScanFilmClock::ScanFilmClock(const std::vector<std::vector<double>>& keys, std::int64_t frames, double fps) : fps_(fps)
{
    for (const auto& key : keys) {
        if (key.size() != 2) continue;
        const double rate = key[1] >= 0 ? key[1] : 0; // NaN compares false: 0
        keys_.push_back(Key{key[0], rate});
    }
    std::stable_sort(keys_.begin(), keys_.end(), [](const Key& a, const Key& b) { return a.t < b.t; });
    // rate and time read the first and last key, so the list must not stay empty. A single key of
    // rate 1 makes simulated time run at film speed.
    if (keys_.empty()) keys_.push_back(Key{0, 1});
    table_.push_back(0);
    if (frames < 1) return;
    table_.reserve(static_cast<std::size_t>(frames) + 1);
    for (std::int64_t f = 0; f < frames; ++f) {
        const double middle = (static_cast<double>(f) + 0.5) / fps_;
        // Each frame adds the rate at its middle times its length, so entry f is the time at the
        // start of frame f and the table has one entry more than there are frames. Two frames at 2
        // fps and rate 1 give 0, 0.5, 1.
        table_.push_back(table_.back() + rate(middle) / fps_);
    }
}

double ScanFilmClock::rate(double t) const
{
    if (t <= keys_.front().t) return keys_.front().rate;
    if (keys_.back().t <= t) return keys_.back().rate;
    // Here t lies strictly between the first and last key, so a next key exists.
    std::size_t i = 0;
    while (i + 1 < keys_.size() && keys_[i + 1].t <= t) ++i;
    const Key& a = keys_[i];
    const Key& b = keys_[i + 1];
    const double u = (t - a.t) / std::max(b.t - a.t, 1e-9);
    // Smoothstep is flat at both keys: from rate 1 to 3, a quarter of the way gives 1.3125 and
    // halfway gives 2.
    return a.rate + (b.rate - a.rate) * u * u * (3 - 2 * u);
}

double ScanFilmClock::time(std::int64_t frame) const
{
    if (frame < 0) return static_cast<double>(frame) / fps_ * keys_.front().rate;
    const auto count = static_cast<std::int64_t>(table_.size());
    if (frame < count) return table_[static_cast<std::size_t>(frame)];
    // The last entry has index count - 1, so the frames beyond it number frame - count + 1.
    return table_.back() + static_cast<double>(frame - count + 1) / fps_ * keys_.back().rate;
}

ScanFilmSchedule::ScanFilmSchedule(const std::vector<std::vector<double>>& keys)
{
    std::vector<std::pair<double, double>> kept;
    for (const auto& key : keys) {
        if (key.size() == 2) kept.emplace_back(key[0], key[1]);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    double highest = 0;
    for (const auto& [t, value] : kept) {
        // clamp would let NaN through, so it is tested first.
        const double share = std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0);
        highest = std::max(highest, share);
        // The running maximum keeps the shares from falling: 0.2, 0.5, 0.4 are stored as 0.2, 0.5,
        // 0.5.
        keys_.push_back(Key{t, highest});
    }
}

double ScanFilmSchedule::share(double t) const
{
    if (keys_.empty()) return 0;
    if (t <= keys_.front().t) return keys_.front().share;
    if (keys_.back().t <= t) return keys_.back().share;
    std::size_t i = 0;
    while (i + 1 < keys_.size() && keys_[i + 1].t <= t) ++i;
    const Key& a = keys_[i];
    const Key& b = keys_[i + 1];
    return a.share + (t - a.t) * (b.share - a.share) / std::max(b.t - a.t, 1e-9);
}

} // namespace Pelloran
