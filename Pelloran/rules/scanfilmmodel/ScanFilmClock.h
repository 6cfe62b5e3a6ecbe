#pragma once

#include <cstdint>
#include <vector>

namespace Pelloran {

// Which simulated scan time each frame of a film shows: rate keys [film
// time, simulated seconds per film second] eased along a smoothstep, summed
// frame by frame.
class ScanFilmClock {
public:
    struct Key {
        double t = 0;
        double rate = 0;
    };

    ScanFilmClock(const std::vector<std::vector<double>>& keys, std::int64_t frames, double fps);

    // Simulated time at the start of any frame; before 0 and past the end at the first and last rate.
    double time(std::int64_t frame) const;
    // The rate at film time `t`.
    double rate(double t) const;

    const std::vector<Key>& keys() const { return keys_; }
    const std::vector<double>& table() const { return table_; }

private:
    double fps_;
    std::vector<Key> keys_;
    std::vector<double> table_;
};

// Which share of the scan is done at a film time: keys [film time, share],
// shares clamped to 0…1 and never falling, read piecewise linearly.
class ScanFilmSchedule {
public:
    struct Key {
        double t = 0;
        double share = 0;
    };

    explicit ScanFilmSchedule(const std::vector<std::vector<double>>& keys);

    double share(double t) const;
    const std::vector<Key>& keys() const { return keys_; }

private:
    std::vector<Key> keys_;
};

} // namespace Pelloran
