#pragma once

#include "Platform/notifications/UserNotifications.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

// The notification service of the simulated machine: it keeps what was
// delivered and answers from a state a test sets, the way the system would.
class RecordingNotifications final : public UserNotifications {
public:
    // How the system's permission prompt ends.
    enum class PromptAnswer { grant, refuse, fail };

    explicit RecordingNotifications(NotificationAuthorization status = NotificationAuthorization::notDetermined);

    NotificationAuthorization authorizationStatus() override;
    // A granted prompt makes the state authorized, a refused one denied; a
    // failed prompt leaves it. Once determined, the system asks no more and
    // answers from the state.
    Support::Result<bool, std::string> requestAuthorization() override;
    Support::Result<void, std::string> add(const NotificationRequest& request) override;

    void setStatus(NotificationAuthorization status);
    void setPromptAnswer(PromptAnswer answer);
    // While set, every addition fails with this reason and shows nothing.
    void setAddFailure(std::optional<std::string> reason);

    std::vector<NotificationRequest> delivered() const;
    int prompts() const;

private:
    mutable std::mutex mutex_;
    NotificationAuthorization status_;
    PromptAnswer answer_ = PromptAnswer::grant;
    std::optional<std::string> addFailure_;
    std::vector<NotificationRequest> delivered_;
    int prompts_ = 0;
};

} // namespace Platform
