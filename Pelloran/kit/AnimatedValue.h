#pragma once

#include "Pelloran/kit/Motion.h"

#include <functional>
#include <memory>

class QVariantAnimation;

namespace Pelloran {

// A number that a view draws from and that moves to a new target along one
// of the shared springs. Every step calls `changed`, so the owner repaints.
// Needs a running Qt event loop only while it animates.
class AnimatedValue {
public:
    explicit AnimatedValue(double initial, std::function<void()> changed);
    ~AnimatedValue();
    AnimatedValue(const AnimatedValue&) = delete;
    AnimatedValue& operator=(const AnimatedValue&) = delete;

    double value() const { return value_; }
    double target() const { return target_; }
    bool isAnimating() const;

    // Jumps to the value at once, stopping any animation.
    void set(double value);
    // Moves to the target along the spring, starting after the delay; an
    // animation under way is retargeted from where it stands.
    void animateTo(double target, Motion::Spring spring, double delaySeconds = 0);

private:
    void step();

    double value_;
    double from_;
    double target_;
    Motion::Spring spring_;
    double delaySeconds_ = 0;
    std::function<void()> changed_;
    std::unique_ptr<QVariantAnimation> animation_;
};

} // namespace Pelloran
