#pragma once

#include "Platform/pointer/OutsideClicks.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Platform {

// Clicks a test makes: `click()` calls every live watch's callback, on the
// caller's thread.
class ScriptedOutsideClicks final : public OutsideClicks {
public:
    std::unique_ptr<OutsideClickWatch> watch(std::function<void()> clicked) override;

    void click();
    std::size_t watches() const;

private:
    struct Shared {
        mutable std::mutex mutex;
        std::vector<std::pair<int, std::function<void()>>> watches;
        int next = 0;
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

} // namespace Platform
