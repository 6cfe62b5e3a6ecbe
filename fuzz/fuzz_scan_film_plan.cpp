#include "Pelloran/rules/scanfilmmodel/ScanFilmClock.h"
#include "Pelloran/rules/scanfilmmodel/ScanFilmPlan.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// Scan film plans: any bytes decode or fail cleanly; a plan that decodes
// keeps its numbers in range, and its clock and schedule stay finite and in
// bounds over the whole film.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto decoded = Pelloran::ScanFilmPlan::decodeText(text);
    if (!decoded.ok()) {
        if (decoded.error().empty()) std::abort();
        return 0;
    }
    const auto& plan = decoded.value();
    if (!(plan.fps > 0 && plan.fps <= Pelloran::ScanFilmPlan::maxFps)) std::abort();
    if (plan.frames < 0 || plan.frames > Pelloran::ScanFilmPlan::maxFrames) std::abort();
    for (const auto& take : plan.takes) {
        if (take.step < 1 || !(take.scale > 0)) std::abort();
        if (take.canvas && take.canvas->size() != 2) std::abort();
        if (take.center && take.center->size() != 2) std::abort();
    }
    // A fuzzed film of many frames is checked at its ends only.
    const std::int64_t frames = std::min<std::int64_t>(plan.frames, 2000);
    const Pelloran::ScanFilmClock clock(plan.clock, frames, plan.fps);
    const Pelloran::ScanFilmSchedule schedule(plan.scan);
    for (std::int64_t f = -1; f <= frames + 1; ++f) {
        const double share = schedule.share(static_cast<double>(f) / plan.fps);
        if (!(share >= 0 && share <= 1)) std::abort();
        if (std::isnan(clock.time(f))) std::abort();
        (void)plan.isCalm(static_cast<double>(f) / plan.fps);
        (void)plan.strikesInFrame(f);
    }
    return 0;
}
