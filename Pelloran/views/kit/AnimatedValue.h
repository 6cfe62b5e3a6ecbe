#pragma once

#include "Pelloran/views/kit/Motion.h"
#include "Support/Clock.h"

#include <functional>
#include <memory>

class QVariantAnimation;

namespace Pelloran {

// The clock every animation of the kit reads its time from: the machine's
// monotonic clock, or, while a ScopedAnimationClock lives, the clock it was
// given. Like Qt's own animation timer it is one for the process: views do
// not each take a clock, and tests (or a render run that draws one moment of
// an animation) set it once around what they check. Main thread only.
const Support::Clock& animationClock();

class ScopedAnimationClock {
public:
    explicit ScopedAnimationClock(const Support::Clock& clock);
    ~ScopedAnimationClock();
    ScopedAnimationClock(const ScopedAnimationClock&) = delete;
    ScopedAnimationClock& operator=(const ScopedAnimationClock&) = delete;

private:
    const Support::Clock* previous_;
};

// A number that a view draws from and that moves to a new target along one
// of the shared springs. Its value is worked out from the animation clock
// whenever it is read, so it is exact at any moment; while it moves, a frame
// ticker calls `changed` so the owner repaints. The ticker needs a running Qt
// event loop; reading the value does not.
class AnimatedValue {
public:
    explicit AnimatedValue(double initial, std::function<void()> changed);
    ~AnimatedValue();
    AnimatedValue(const AnimatedValue&) = delete;
    AnimatedValue& operator=(const AnimatedValue&) = delete;

    double value() const;
    double target() const { return target_; }
    // Still on its way (its delay included).
    bool isAnimating() const;

    // Jumps to the value at once, stopping any animation.
    void set(double value);
    // Moves to the target along the spring, starting after the delay; an
    // animation under way is retargeted from where it stands.
    void animateTo(double target, Motion::Spring spring, double delaySeconds = 0);
    // The same move, taken as begun at `startedAt` (an uptime of the animation
    // clock): a view rebuilt in the middle of a move carries it on from where
    // it stands instead of starting it over.
    void animateTo(double target, Motion::Spring spring, double delaySeconds, Support::Duration startedAt);

private:
    double elapsedSeconds() const;
    double totalSeconds() const { return delaySeconds_ + spring_.settleSeconds(); }

    double from_;
    double target_;
    Motion::Spring spring_;
    double delaySeconds_ = 0;
    Support::Duration start_{};
    bool running_ = false;
    std::function<void()> changed_;
    std::unique_ptr<QVariantAnimation> ticker_;
};

} // namespace Pelloran
