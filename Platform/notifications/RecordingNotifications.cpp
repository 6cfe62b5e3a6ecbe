/*
 * Answers notification calls from memory, with no system service behind them. What the setters
 * store decides how later requests and additions end, and the delivered list and the prompt count
 * tell what happened. One mutex guards all of this state, and the readers hand out copies, so
 * calls may come from several threads.
 */
#include "Platform/notifications/RecordingNotifications.h"

namespace Platform {

RecordingNotifications::RecordingNotifications(NotificationAuthorization status) : status_(status) {}

NotificationAuthorization RecordingNotifications::authorizationStatus()
{
    std::lock_guard lock(mutex_);
    return status_;
}

Support::Result<bool, std::string> RecordingNotifications::requestAuthorization()
{
    std::lock_guard lock(mutex_);
    // Only an undetermined state reaches the prompt below. With a grant set, two calls in a row
    // both give true, but the count stays at 1.
    if (status_ != NotificationAuthorization::notDetermined) {
        return status_ == NotificationAuthorization::authorized || status_ == NotificationAuthorization::provisional ||
               status_ == NotificationAuthorization::ephemeral;
    }
    ++prompts_;
    switch (answer_) {
    case PromptAnswer::grant:
        status_ = NotificationAuthorization::authorized;
        return true;
    case PromptAnswer::refuse:
        status_ = NotificationAuthorization::denied;
        return false;
    // The state stays undetermined here, so the next request prompts and counts again.
    case PromptAnswer::fail:
        break;
    }
    return Support::failure(std::string("the notification service did not answer"));
}

Support::Result<void, std::string> RecordingNotifications::add(const NotificationRequest& request)
{
    std::lock_guard lock(mutex_);
    // The authorization state plays no part in this: a request is recorded even while the state is
    // denied.
    if (addFailure_) return Support::failure(*addFailure_);
    delivered_.push_back(request);
    return {};
}

void RecordingNotifications::setStatus(NotificationAuthorization status)
{
    std::lock_guard lock(mutex_);
    status_ = status;
}

void RecordingNotifications::setPromptAnswer(PromptAnswer answer)
{
    std::lock_guard lock(mutex_);
    answer_ = answer;
}

void RecordingNotifications::setAddFailure(std::optional<std::string> reason)
{
    std::lock_guard lock(mutex_);
    addFailure_ = std::move(reason);
}

std::vector<NotificationRequest> RecordingNotifications::delivered() const
{
    std::lock_guard lock(mutex_);
    return delivered_;
}

int RecordingNotifications::prompts() const
{
    std::lock_guard lock(mutex_);
    return prompts_;
}

} // namespace Platform
