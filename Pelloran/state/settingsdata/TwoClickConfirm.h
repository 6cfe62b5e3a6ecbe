#pragma once

#include <cstdint>
#include <optional>

namespace Pelloran {

// The state behind a destructive button that acts on a second click: the
// first click arms it under a new token, a second click while armed acts and
// disarms, and the timer started by an arming only ends that same arming.
struct TwoClickConfirm {
    static constexpr double armedSeconds = 4.0;

    std::optional<std::int64_t> arming; // the token of the current arming; none while unarmed
    std::int64_t made = 0;              // armings made so far

    bool armed() const { return arming.has_value(); }

    // A click acts when it finds the button armed (the second click).
    bool clickActs() const { return armed(); }
    // The state after one click: armed under the next token, or disarmed.
    TwoClickConfirm clicked() const;

    // The end of the arming with this token; any other arming is left alone.
    TwoClickConfirm disarmed(std::int64_t token) const;

    bool operator==(const TwoClickConfirm&) const = default;
};

} // namespace Pelloran
