/*
 * Moves a number along a spring, with a Qt animation serving as the clock. Starting a move records
 * the start, target, spring and delay; each tick computes the value afresh from these, and the end
 * of the animation sets it to the target exactly.
 */
#include "Pelloran/kit/AnimatedValue.h"

#include <QtCore/QVariantAnimation>

#include <cmath>

namespace Pelloran {

AnimatedValue::AnimatedValue(double initial, std::function<void()> changed)
    : value_(initial), from_(initial), target_(initial), changed_(std::move(changed))
{
}

// Defined here because the header only declares QVariantAnimation, and deleting it needs the full
// type.
AnimatedValue::~AnimatedValue() = default;

bool AnimatedValue::isAnimating() const
{
    return animation_ && animation_->state() == QAbstractAnimation::Running;
}

void AnimatedValue::set(double value)
{
    if (animation_) animation_->stop();
    const bool moved = value != value_;
    value_ = from_ = target_ = value;
    if (moved && changed_) changed_();
}

void AnimatedValue::animateTo(double target, Motion::Spring spring, double delaySeconds)
{
    // Repeating the current target changes nothing; otherwise each repeat would start the spring
    // over and put off its arrival.
    if (target == target_ && (isAnimating() || value_ == target)) return;
    if (!animation_) {
        // The animation runs linearly through time; step() turns the elapsed
        // time into spring progress, so the delay and the spring share one clock.
        animation_ = std::make_unique<QVariantAnimation>();
        animation_->setStartValue(0.0);
        animation_->setEndValue(1.0);
        QObject::connect(animation_.get(), &QVariantAnimation::valueChanged, [this] { step(); });
        QObject::connect(animation_.get(), &QAbstractAnimation::finished, [this] {
            value_ = from_ = target_;
            if (changed_) changed_();
        });
    }
    animation_->stop();
    from_ = value_;
    target_ = target;
    spring_ = spring;
    delaySeconds_ = std::max(delaySeconds, 0.0);
    const double seconds = delaySeconds_ + spring.settleSeconds();
    // Qt takes whole milliseconds: a delay of 0.1 and a settling time of 0.5 give 600. The floor
    // of 1 keeps the duration above zero.
    animation_->setDuration(std::max(1, static_cast<int>(std::lround(seconds * 1000))));
    animation_->start();
}

void AnimatedValue::step()
{
    // Negative until the delay is over: 100 ms into a delay of 0.25 gives -0.15.
    const double elapsed = animation_->currentTime() / 1000.0 - delaySeconds_;
    value_ = from_ + (target_ - from_) * spring_.progress(elapsed);
    if (changed_) changed_();
}

} // namespace Pelloran
