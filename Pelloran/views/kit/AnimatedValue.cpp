#include "Pelloran/views/kit/AnimatedValue.h"

#include "Pelloran/views/kit/ReducedMotion.h"

#include <QtCore/QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace Pelloran {

namespace {

const Support::Clock* currentAnimationClock = nullptr;

} // namespace

const Support::Clock& animationClock()
{
    return currentAnimationClock ? *currentAnimationClock : Support::SystemClock::shared();
}

ScopedAnimationClock::ScopedAnimationClock(const Support::Clock& clock) : previous_(currentAnimationClock)
{
    currentAnimationClock = &clock;
}

ScopedAnimationClock::~ScopedAnimationClock() { currentAnimationClock = previous_; }

AnimatedValue::AnimatedValue(double initial, std::function<void()> changed)
    : from_(initial), target_(initial), changed_(std::move(changed))
{
}

AnimatedValue::~AnimatedValue() = default;

double AnimatedValue::elapsedSeconds() const { return animationClock().secondsSince(start_); }

bool AnimatedValue::isAnimating() const { return running_ && elapsedSeconds() < totalSeconds(); }

double AnimatedValue::value() const
{
    if (!running_) return target_;
    const double elapsed = elapsedSeconds();
    if (elapsed >= totalSeconds()) return target_;
    return from_ + (target_ - from_) * spring_.progress(elapsed - delaySeconds_);
}

void AnimatedValue::set(double value)
{
    if (ticker_) ticker_->stop();
    const bool moved = value != this->value();
    running_ = false;
    from_ = target_ = value;
    if (moved && changed_) changed_();
}

void AnimatedValue::animateTo(double target, Motion::Spring spring, double delaySeconds)
{
    animateTo(target, spring, delaySeconds, animationClock().uptime());
}

void AnimatedValue::animateTo(double target, Motion::Spring spring, double delaySeconds, Support::Duration startedAt)
{
    // The person asked for less motion: the value is at its target at once.
    if (reducesMotion()) {
        set(target);
        return;
    }
    if (target == target_ && (isAnimating() || value() == target)) return;
    from_ = value();
    target_ = target;
    spring_ = spring;
    delaySeconds_ = std::max(delaySeconds, 0.0);
    start_ = startedAt;
    running_ = true;
    // What is left of the move; one that is already over ends on the next frame.
    const double remainingSeconds = std::max(totalSeconds() - elapsedSeconds(), 0.0);
    if (!ticker_) {
        // Only a frame ticker: the value itself comes from the clock.
        ticker_ = std::make_unique<QVariantAnimation>();
        ticker_->setStartValue(0.0);
        ticker_->setEndValue(1.0);
        QObject::connect(ticker_.get(), &QVariantAnimation::valueChanged, [this] {
            if (changed_) changed_();
        });
        QObject::connect(ticker_.get(), &QAbstractAnimation::finished, [this] {
            if (changed_) changed_();
        });
    }
    ticker_->stop();
    // A millisecond past the settling time, so the last frame shows the target.
    ticker_->setDuration(std::max(1, static_cast<int>(std::lround(remainingSeconds * 1000)) + 1));
    ticker_->start();
}

} // namespace Pelloran
