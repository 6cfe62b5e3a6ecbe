#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Pelloran {

// The hand-over guide's model: where the hand-over stands (the footer of
// the guide window) and a counter whose every increment makes the drawn
// menu-bar item bounce once. The guide's presenter is its only writer; the
// window redraws when it is told of a change.
class AssignGuide {
public:
    enum class Phase { waiting, received, givingBack, timedOut };

    Phase phase() const { return phase_; }
    // Setting the phase it already has changes nothing and tells no one.
    void setPhase(Phase phase);
    std::int64_t nudges() const { return nudges_; }
    void nudge();
    void onChange(std::function<void()> changed) { changed_ = std::move(changed); }

    // The phase's footer sentence.
    static std::string footer(Phase phase);

private:
    Phase phase_ = Phase::waiting;
    std::int64_t nudges_ = 0;
    std::function<void()> changed_;
};

} // namespace Pelloran
