#pragma once

#include "Pelloran/views/kit/Motion.h"

#include <optional>

namespace Pelloran {

// The animation that the state changes made right now should take. A click
// that switches pages or drives opens one with the snappy spring around what
// it changes; the views that follow the change (the sidebar's rows, the
// footer's gear) read it when they apply it and move along that spring, or
// at once when no transaction asks for animation. A transaction with no
// spring makes what changes inside it change at once, whatever encloses it.
// Changes reach views synchronously (signals on the main thread), so the
// scope covers every view that follows them. Main thread only.
class Transaction {
public:
    explicit Transaction(std::optional<Motion::Spring> animation);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // The innermost open transaction's spring; none outside every transaction.
    static std::optional<Motion::Spring> animation();
    // The innermost open transaction asks for no animation at all: even views
    // that animate a change of their own accord change at once.
    static bool disablesAnimation();

private:
    bool previousOpen_;
    std::optional<Motion::Spring> previous_;
};

} // namespace Pelloran
