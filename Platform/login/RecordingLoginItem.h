#pragma once

#include "Platform/login/LoginItem.h"

#include <optional>
#include <vector>

namespace Platform {

// The login item of the simulated machine: keeps the state and every request,
// and refuses with a given reason while one is set.
class RecordingLoginItem final : public LoginItem {
public:
    bool isEnabled() const override { return enabled_; }
    Support::Result<void, std::string> setEnabled(bool enabled) override
    {
        requests_.push_back(enabled);
        if (refusal_) return Support::failure(*refusal_);
        enabled_ = enabled;
        return {};
    }

    void setRefusal(std::optional<std::string> reason) { refusal_ = std::move(reason); }
    const std::vector<bool>& requests() const { return requests_; }

private:
    bool enabled_ = false;
    std::optional<std::string> refusal_;
    std::vector<bool> requests_;
};

} // namespace Platform
