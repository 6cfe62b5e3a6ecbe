/*
 * Makes a policy current and logs it, repeats included.
 */
#include "Platform/dock/RecordingDock.h"

namespace Platform {

void RecordingDock::setActivationPolicy(ActivationPolicy policy)
{
    policy_ = policy;
    policyChanges_.push_back(policy);
}

} // namespace Platform
